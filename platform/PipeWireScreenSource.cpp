/*
 * Records a Wayland desktop by joining the stream that the desktop portal started for the user's
 * choice. PipeWire runs its own thread loop. On that thread the stream's callbacks take the
 * negotiated format, fix the recorded area at the first usable picture, copy it into incoming_ and
 * swap it into latest_ under the mutex. The recording thread's Grab takes latest_ when it is new
 * and differs from the last picture given. Failures reported on PipeWire's thread are stored in
 * failure_; the constructor's wait and every later Grab rethrow them.
 */
#include "platform/PipeWireScreenSource.h"

#include "platform/Exceptions.h"
#include "platform/PipeWireLibrary.h"
#include "platform/PortalScreenCast.h"
#include "platform/RawPicture.h"

#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

// The desktop sends its first picture as soon as the stream runs; far longer means it will not.
constexpr auto kFirstPictureWait = std::chrono::seconds(15);

// What the stream accepts: pictures in any size and at any rate (a compositor sends one when the
// screen changed, which it announces as rate 0), in the byte orders RawPixelLayoutOf reads.
constexpr spa_rectangle kDefaultSize{1920, 1080};
constexpr spa_rectangle kMinSize{1, 1};
constexpr spa_rectangle kMaxSize{16384, 16384};
constexpr spa_fraction kDefaultRate{30, 1};
// A minimum rate of 0 lets a compositor that sends pictures only on change, announcing rate 0,
// match the format.
constexpr spa_fraction kMinRate{0, 1};
constexpr spa_fraction kMaxRate{1000, 1};

// Pictures in ordinary or shared memory that this process can map, never GPU buffers.
constexpr int kMappableBuffers = (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd);

// Stack bytes for building the format pod in Connect and the buffer and meta pods in TakeFormat.
constexpr size_t kPodSpace = 1024;

// PipeWire() aborts unless LoadPipeWire succeeded, so this runs only from a source's constructor;
// call_once makes pw_init happen once per process even when sources open on several threads.
void InitPipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { PipeWire().pw_init(nullptr, nullptr); });
}

// Formats a region as "x,y,width,height", for example 10,20,300,200, for the message when it does
// not fit.
std::string AreaText(const TCaptureTarget& target)
{
    return std::to_string(target.X) + "," + std::to_string(target.Y) + "," + std::to_string(target.Width) + "," +
           std::to_string(target.Height);
}

// The members are grouped by which thread may touch them: PipeWire's loop thread, both threads
// under mutex_, or the recording thread alone.
class TPipeWireScreenSource : public TScreenSource {
public:
    TPipeWireScreenSource(std::unique_ptr<TPortalScreenCast> cast, const TCaptureTarget& target);
    ~TPipeWireScreenSource() override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Grab(TScreenPicture& picture) override;

private:
    static void OnStateChanged(void* self, pw_stream_state old, pw_stream_state state, const char* error);
    static void OnParamChanged(void* self, uint32_t id, const spa_pod* param);
    static void OnProcess(void* self);
    static void OnGlobalRemoved(void* self, uint32_t id);
    static void OnCoreError(void* self, uint32_t id, int seq, int result, const char* message);

    void Connect();
    void WaitForFirstPicture();
    void Release();
    void Fail(const std::string& message);
    void TakeFormat(const spa_pod* param);
    // Decides, at the first picture, which part of the stream's visible pictures is recorded.
    bool ChooseArea(int visibleWidth, int visibleHeight);
    void Take(const spa_buffer& buffer);

    // Declared first to go last: the desktop casts until it goes.
    std::unique_ptr<TPortalScreenCast> cast_;
    // The user's target; only its Kind and, for a region, its rectangle are read here, at the
    // first picture.
    TCaptureTarget target_;

    // Created in Connect and destroyed in Release; each is nullptr while absent, which is what
    // Release tests.
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    pw_registry* registry_ = nullptr;
    // PipeWire keeps pointers to these hooks and event tables, so they are members living as long
    // as the objects they listen on.
    spa_hook streamListener_{};
    spa_hook registryListener_{};
    spa_hook coreListener_{};
    pw_stream_events streamEvents_{};
    pw_registry_events registryEvents_{};
    pw_core_events coreEvents_{};

    // Only on PipeWire's thread: the stream's picture format and the picture being filled.
    TRawPixelLayout layout_;
    int streamWidth_ = 0;
    int streamHeight_ = 0;
    // Set once the stream reached streaming, so that a later unconnected state means the desktop
    // stopped rather than the state before connecting.
    bool streaming_ = false;
    TScreenPicture incoming_;

    // Shared between the threads.
    std::mutex mutex_;
    std::condition_variable arrived_;
    // Once set, left_, top_, width_ and height_ never change, and later pictures are cut to that
    // same area.
    bool areaChosen_ = false;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TScreenPicture latest_;
    // Counts pictures swapped into latest_; Grab compares it with taken_ to tell whether a new one
    // came.
    uint64_t pictures_ = 0;
    // Holds the first failure only; empty means none.
    std::string failure_;

    // Only on the recording thread: what Grab gave last.
    uint64_t taken_ = 0;
    // A copy of the pixels Grab handed out last, compared with each newer picture.
    std::vector<uint8_t> given_;
};

// The destructor does not run when a constructor throws, so a failure in Connect or the wait
// releases here before rethrowing.
TPipeWireScreenSource::TPipeWireScreenSource(std::unique_ptr<TPortalScreenCast> cast, const TCaptureTarget& target)
    : cast_(std::move(cast)), target_(target)
{
    InitPipeWire();
    try {
        Connect();
        WaitForFirstPicture();
    } catch (...) {
        Release();
        throw;
    }
}

TPipeWireScreenSource::~TPipeWireScreenSource()
{
    Release();
}

// The thread loop starts before anything is attached to it, so from the lock on every PipeWire
// call here has to hold the loop's lock.
void TPipeWireScreenSource::Connect()
{
    const int remote = cast_->OpenPipeWireRemote();
    loop_ = PipeWire().pw_thread_loop_new("flipvane-screen", nullptr);
    context_ =
        loop_ != nullptr ? PipeWire().pw_context_new(PipeWire().pw_thread_loop_get_loop(loop_), nullptr, 0) : nullptr;
    // Until pw_context_connect_fd takes it, the descriptor is still ours and is closed here.
    if (context_ == nullptr || PipeWire().pw_thread_loop_start(loop_) < 0) {
        close(remote);
        throw EPlatformError("Can not start PipeWire for the screen recording");
    }
    PipeWire().pw_thread_loop_lock(loop_);
    // The connection takes the descriptor, and closes it when it fails too.
    core_ = PipeWire().pw_context_connect_fd(context_, remote, nullptr, 0);
    if (core_ != nullptr) {
        // The desktop ends a cast by removing its node (the user stopped sharing, the window
        // closed); the connection breaks when PipeWire itself goes.
        coreEvents_.version = PW_VERSION_CORE_EVENTS;
        coreEvents_.error = &OnCoreError;
        pw_core_add_listener(core_, &coreListener_, &coreEvents_, this);
        registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        registryEvents_.version = PW_VERSION_REGISTRY_EVENTS;
        registryEvents_.global_remove = &OnGlobalRemoved;
        pw_registry_add_listener(registry_, &registryListener_, &registryEvents_, this);
        pw_properties* properties = PipeWire().pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                                 "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr);
        stream_ = PipeWire().pw_stream_new(core_, "Flipvane screen recording", properties);
    }
    // Starts as a failure so that a missing core or stream also ends in the throw below.
    int result = -1;
    if (stream_ != nullptr) {
        streamEvents_.version = PW_VERSION_STREAM_EVENTS;
        streamEvents_.state_changed = &OnStateChanged;
        streamEvents_.param_changed = &OnParamChanged;
        streamEvents_.process = &OnProcess;
        PipeWire().pw_stream_add_listener(stream_, &streamListener_, &streamEvents_, this);

        uint8_t space[kPodSpace];
        spa_pod_builder builder;
        spa_pod_builder_init(&builder, space, sizeof space);
        // The enum choice holds 11 ids: the first, BGRx, is the preferred value and the 10 after
        // it are the alternatives offered.
        const spa_pod* formats = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(11, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB,
                                   SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR, SPA_VIDEO_FORMAT_RGB, SPA_VIDEO_FORMAT_BGR),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&kDefaultSize, &kMinSize, &kMaxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&kDefaultRate, &kMinRate, &kMaxRate)));
        // The stream links to the node the portal named, and mapping buffers gives data.data a
        // pointer this process can read.
        result = PipeWire().pw_stream_connect(
            stream_, PW_DIRECTION_INPUT, cast_->Stream().Node,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), &formats, 1);
    }
    PipeWire().pw_thread_loop_unlock(loop_);
    // Thrown after unlocking; the constructor's Release tears down whatever was created.
    if (result < 0) {
        throw EPlatformError("Can not connect to the desktop's PipeWire stream of the screen");
    }
}

// Waits up to 15 seconds for a picture or a failure. A failure is checked after the wait, so a
// region that does not fit, or a stream error, is reported with its own message even if it came
// with a picture.
void TPipeWireScreenSource::WaitForFirstPicture()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, kFirstPictureWait, [this] { return pictures_ > 0 || !failure_.empty(); })) {
        throw EPlatformError("The desktop sent no picture of the screen");
    }
    if (!failure_.empty()) {
        throw EPlatformError(failure_);
    }
}

// The loop is stopped first so that no callback runs while the objects it uses are destroyed; the
// rest go in the reverse order of creation. Nulling the pointers lets a second call do nothing.
void TPipeWireScreenSource::Release()
{
    if (loop_ != nullptr) {
        PipeWire().pw_thread_loop_stop(loop_);
    }
    if (stream_ != nullptr) {
        PipeWire().pw_stream_destroy(stream_);
    }
    if (registry_ != nullptr) {
        PipeWire().pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
    if (core_ != nullptr) {
        PipeWire().pw_core_disconnect(core_);
    }
    if (context_ != nullptr) {
        PipeWire().pw_context_destroy(context_);
    }
    if (loop_ != nullptr) {
        PipeWire().pw_thread_loop_destroy(loop_);
    }
    stream_ = nullptr;
    registry_ = nullptr;
    core_ = nullptr;
    context_ = nullptr;
    loop_ = nullptr;
}

// Keeps the first message and wakes the constructor's wait; Grab reports it on the next call.
void TPipeWireScreenSource::Fail(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.empty()) {
        failure_ = message;
    }
    arrived_.notify_all();
}

// Every callback below runs on PipeWire's loop thread.
void TPipeWireScreenSource::OnStateChanged(void* self, pw_stream_state, pw_stream_state state, const char* error)
{
    auto* source = static_cast<TPipeWireScreenSource*>(self);
    if (state == PW_STREAM_STATE_ERROR) {
        source->Fail(std::string("The screen recording stream failed: ") + (error != nullptr ? error : "no reason given"));
    } else if (state == PW_STREAM_STATE_STREAMING) {
        source->streaming_ = true;
    } else if (state == PW_STREAM_STATE_UNCONNECTED && source->streaming_) {
        // The user stopped sharing from the desktop's own controls, or the compositor went.
        source->Fail("The desktop stopped the screen recording");
    }
}

// The registry tells of removed globals by id; only the removal of the portal's node ends the
// recording.
void TPipeWireScreenSource::OnGlobalRemoved(void* self, uint32_t id)
{
    auto* source = static_cast<TPipeWireScreenSource*>(self);
    if (id == source->cast_->Stream().Node) {
        source->Fail("The desktop stopped the screen recording");
    }
}

void TPipeWireScreenSource::OnCoreError(void* self, uint32_t id, int, int result, const char* message)
{
    // Errors of single objects come to their own listeners; this one is the connection's.
    if (id == PW_ID_CORE) {
        static_cast<TPipeWireScreenSource*>(self)->Fail(std::string("The connection to PipeWire failed: ") +
                                                         (message != nullptr ? message : spa_strerror(result)));
    }
}

// A null param means the format was cleared, which leaves the last format in place.
void TPipeWireScreenSource::OnParamChanged(void* self, uint32_t id, const spa_pod* param)
{
    if (param != nullptr && id == SPA_PARAM_Format) {
        static_cast<TPipeWireScreenSource*>(self)->TakeFormat(param);
    }
}

// Ignores formats that are not raw video, fails on a byte order RawPixelLayoutOf cannot read, and
// answers a usable one by asking for mappable buffers and for the crop metadata.
void TPipeWireScreenSource::TakeFormat(const spa_pod* param)
{
    uint32_t mediaType = 0;
    uint32_t mediaSubtype = 0;
    spa_video_info_raw info{};
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0) {
        return;
    }
    const std::optional<TRawPixelLayout> layout = RawPixelLayoutOf(info.format);
    if (!layout) {
        Fail("The desktop sends pictures of the screen in a format this program can not read");
        return;
    }
    layout_ = *layout;
    streamWidth_ = int(info.size.width);
    streamHeight_ = int(info.size.height);

    uint8_t space[kPodSpace];
    spa_pod_builder builder;
    spa_pod_builder_init(&builder, space, sizeof space);
    const spa_pod* params[] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
                                                               SPA_PARAM_BUFFERS_dataType,
                                                               SPA_POD_CHOICE_FLAGS_Int(kMappableBuffers))),
        // A window's pictures may come inside larger buffers, with the window's part named here.
        static_cast<const spa_pod*>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                                               SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
                                                               SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region)))),
    };
    PipeWire().pw_stream_update_params(stream_, params, 2);
}

// Buffers are dequeued until none is left; each one is queued back as soon as a newer one follows,
// so only the last is copied.
void TPipeWireScreenSource::OnProcess(void* self)
{
    auto* source = static_cast<TPipeWireScreenSource*>(self);
    // Only the newest picture matters; older ones still queued go back at once.
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = PipeWire().pw_stream_dequeue_buffer(source->stream_)) {
        if (newest != nullptr) {
            PipeWire().pw_stream_queue_buffer(source->stream_, newest);
        }
        newest = buffer;
    }
    if (newest != nullptr) {
        source->Take(*newest->buffer);
        PipeWire().pw_stream_queue_buffer(source->stream_, newest);
    }
}

// Runs under the mutex because width_, height_ and failure_ are shared. A region must lie wholly
// inside the first picture: with a 1920x1080 picture, a region at 1800,0 that is 200 wide reaches
// 2000 and fails. Other targets keep left_ and top_ at 0 and take the whole visible size.
bool TPipeWireScreenSource::ChooseArea(int visibleWidth, int visibleHeight)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (areaChosen_) {
        return true;
    }
    if (target_.Kind == TCaptureTarget::TKind::Region) {
        if (target_.Width <= 0 || target_.Height <= 0 || target_.X < 0 || target_.Y < 0 ||
            target_.X + target_.Width > visibleWidth || target_.Y + target_.Height > visibleHeight) {
            failure_ = "The region " + AreaText(target_) + " is not within the shared picture of " +
                       std::to_string(visibleWidth) + "x" + std::to_string(visibleHeight) + " pixels";
            arrived_.notify_all();
            return false;
        }
        left_ = target_.X;
        top_ = target_.Y;
        width_ = target_.Width;
        height_ = target_.Height;
    } else {
        // A window or monitor that changes size later keeps its first size: the recording's
        // pictures all have one size.
        width_ = visibleWidth;
        height_ = visibleHeight;
    }
    areaChosen_ = true;
    return true;
}

// Reads only the first data plane. Without a stride in the chunk, rows are taken as packed: a
// 1920-wide BGRx picture has stride 1920*4 = 7680.
void TPipeWireScreenSource::Take(const spa_buffer& buffer)
{
    if (buffer.n_datas < 1 || streamWidth_ <= 0) {
        return;
    }
    const spa_data& data = buffer.datas[0];
    // An empty or damaged chunk carries no picture (a compositor sends one when only the pointer
    // moved, for instance).
    if (data.data == nullptr || data.chunk->size == 0 || (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) {
        return;
    }
    const int stride = data.chunk->stride > 0 ? data.chunk->stride : streamWidth_ * layout_.BytesPerPixel;
    // The modulo keeps the offset inside the mapped buffer.
    const uint32_t offset = data.chunk->offset % data.maxsize;
    TRawPicture raw;
    raw.Pixels = static_cast<const uint8_t*>(data.data) + offset;
    // Width is limited by what one row of the stride holds, and height by the whole rows left
    // after the offset, so reads stay inside maxsize.
    raw.Width = std::min(streamWidth_, stride / layout_.BytesPerPixel);
    raw.Height = std::min<int>(streamHeight_, int((data.maxsize - offset) / uint32_t(stride)));
    raw.Stride = stride;
    raw.Layout = layout_;
    const auto* crop =
        static_cast<const spa_meta_region*>(spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (crop != nullptr && spa_meta_region_is_valid(crop)) {
        // The crop's corner is clamped into the picture and its size to what remains past that
        // corner, so a crop reaching past the buffer is cut down.
        const int left = std::clamp(crop->region.position.x, 0, raw.Width);
        const int top = std::clamp(crop->region.position.y, 0, raw.Height);
        raw.Pixels += size_t(top) * stride + size_t(left) * layout_.BytesPerPixel;
        raw.Width = std::min(int(crop->region.size.width), raw.Width - left);
        raw.Height = std::min(int(crop->region.size.height), raw.Height - top);
    }
    // A picture that leaves nothing, or whose region failed to fit, is dropped; after such a
    // failure nothing further is recorded.
    if (raw.Width <= 0 || raw.Height <= 0 || !ChooseArea(raw.Width, raw.Height)) {
        return;
    }
    // incoming_ takes the chosen size, and the copy reads from left_, top_ of the visible picture.
    incoming_.Width = width_;
    incoming_.Height = height_;
    CopyRawArea(raw, left_, top_, incoming_);

    // The copy happens outside the lock; the swap hands the new picture to latest_ and leaves the
    // previous one in incoming_ to be overwritten next time.
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(incoming_, latest_);
    ++pictures_;
    arrived_.notify_all();
}

// Throws a stored failure even when pictures are waiting. Returns false when no picture came since
// the last call, or when the newest has the same pixels as the last one given.
bool TPipeWireScreenSource::Grab(TScreenPicture& picture)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_.empty()) {
        throw EPlatformError(failure_);
    }
    // The first call always gives a picture, because the constructor waited until pictures_ was
    // above 0.
    const bool first = taken_ == 0;
    if (pictures_ == taken_) {
        return false;
    }
    taken_ = pictures_;
    // A compositor sends a picture for any drawing on the monitor; the recorded part may not
    // have changed.
    if (!first && latest_.Rgb == given_) {
        return false;
    }
    given_ = latest_.Rgb;
    picture = latest_;
    return true;
}

}  // namespace

// PipeWire is checked before the portal is asked, so a missing library fails before the user sees
// the sharing dialog. A region is cut from a shared monitor, hence Monitor for every kind but
// Window.
std::unique_ptr<TScreenSource> OpenPipeWireScreenSource(const TCaptureTarget& target, TPointerDrawing pointer)
{
    if (LoadPipeWire() == nullptr) {
        throw EPlatformError("Recording a Wayland desktop needs PipeWire (libpipewire-0.3), which is not installed");
    }
    const TPortalSourceKind kind =
        target.Kind == TCaptureTarget::TKind::Window ? TPortalSourceKind::Window : TPortalSourceKind::Monitor;
    auto cast = std::make_unique<TPortalScreenCast>(
        kind, pointer == TPointerDrawing::Drawn ? TPortalCursor::Embedded : TPortalCursor::Hidden);
    return std::make_unique<TPipeWireScreenSource>(std::move(cast), target);
}
