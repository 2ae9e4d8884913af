// A ScreenCast desktop portal for the recording tests, on the test's own session bus: it answers
// the portal's calls the way a desktop does once the user has chosen in its dialog (or cancelled
// it), and plays the screen itself: a PipeWire stream that sends the known test pictures.
// It also links the recorder's stream to its own, which a desktop's session manager would do.
//
//   fake-screencast-portal --width W --height H --format BGRx|RGBx|xBGR|RGB|... [--crop X,Y,W,H] [--cancel]
//
// --crop: the pictures carry a crop region, as a compositor's do for a window inside a larger
// buffer; --cancel: the user cancels the dialog; --vanish: the portal leaves the bus while its
// dialog is open; --hold: the dialog stays open until the test says "answer".
//
// Talks to the test on its standard streams, one line each:
//   out "ready"                       the portal is on the bus and its stream waits for a reader
//   out "selected types=T cursor_mode=C"   what SelectSources asked for (C is "none" when absent)
//   out "closed"                      the recorder closed its session
//   in  "show N"                      the screen shows test picture N from now on
//   in  "answer"                      the (held) dialog is done

#include "tests/platform/wayland/TestPictures.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The picture pixels' bytes as their format names them: "BGRx" is blue at byte 0. The unused or
// alpha byte gets a value a reader must ignore.
struct PixelFormat {
    const char* Name;
    spa_video_format Spa;
};
constexpr PixelFormat kFormats[] = {
    {"BGRx", SPA_VIDEO_FORMAT_BGRx}, {"BGRA", SPA_VIDEO_FORMAT_BGRA}, {"RGBx", SPA_VIDEO_FORMAT_RGBx},
    {"RGBA", SPA_VIDEO_FORMAT_RGBA}, {"xRGB", SPA_VIDEO_FORMAT_xRGB}, {"ARGB", SPA_VIDEO_FORMAT_ARGB},
    {"xBGR", SPA_VIDEO_FORMAT_xBGR}, {"ABGR", SPA_VIDEO_FORMAT_ABGR}, {"RGB", SPA_VIDEO_FORMAT_RGB},
    {"BGR", SPA_VIDEO_FORMAT_BGR},
};
constexpr uint8_t kIgnoredByte = 0x5A;
// Rows padded beyond their pixels, as a GPU's buffers often are.
constexpr int kRowPadding = 12;
constexpr int kPictureIntervalMs = 20;
constexpr size_t kPodSpace = 1024;

struct Settings {
    int Width = 64;
    int Height = 48;
    std::string Format = "BGRx";
    bool Cancel = false;
    bool Vanish = false;
    bool Hold = false;
    bool Crop = false;
    spa_region CropRegion{};
};

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The test's screen: a PipeWire stream that sends the current test picture on a timer, and
// links any video reader that appears to itself.
class Screen {
public:
    explicit Screen(const Settings& settings);
    uint32_t Node() const { return node_; }
    void Show(int picture) { picture_ = picture; }

private:
    static void OnStateChanged(void* self, pw_stream_state, pw_stream_state state, const char*);
    static void OnParamChanged(void* self, uint32_t id, const spa_pod* param);
    static void OnProcess(void* self);
    static void OnTimer(void* self, uint64_t);
    static void OnGlobal(void* self, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props);
    void Fill(uint8_t* pixels) const;

    Settings settings_;
    int bytesPerPixel_ = 4;
    int stride_ = 0;
    spa_video_format format_ = SPA_VIDEO_FORMAT_BGRx;
    std::atomic<int> picture_{0};
    pw_thread_loop* loop_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook streamListener_{};
    spa_hook registryListener_{};
    pw_stream_events streamEvents_{};
    pw_registry_events registryEvents_{};
    uint32_t node_ = SPA_ID_INVALID;
    bool streaming_ = false;
    // Reader nodes by id, for linking when their input port appears.
    std::vector<uint32_t> readers_;
};

Screen::Screen(const Settings& settings) : settings_(settings)
{
    for (const PixelFormat& format : kFormats) {
        if (settings.Format == format.Name) {
            format_ = format.Spa;
        }
    }
    bytesPerPixel_ = int(settings.Format.size());
    stride_ = settings.Width * bytesPerPixel_ + kRowPadding;

    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("fake-screen", nullptr);
    pw_context* context = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    pw_thread_loop_start(loop_);
    pw_thread_loop_lock(loop_);
    core_ = pw_context_connect(context, nullptr, 0);
    if (core_ == nullptr) {
        std::fprintf(stderr, "fake portal: no PipeWire server\n");
        std::exit(1);
    }
    registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    registryEvents_.version = PW_VERSION_REGISTRY_EVENTS;
    registryEvents_.global = &OnGlobal;
    pw_registry_add_listener(registry_, &registryListener_, &registryEvents_, this);

    stream_ = pw_stream_new(core_, "fake screen",
                            pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video",
                                              PW_KEY_MEDIA_CATEGORY, "Source", nullptr));
    streamEvents_.version = PW_VERSION_STREAM_EVENTS;
    streamEvents_.state_changed = &OnStateChanged;
    streamEvents_.param_changed = &OnParamChanged;
    streamEvents_.process = &OnProcess;
    pw_stream_add_listener(stream_, &streamListener_, &streamEvents_, this);

    spa_video_info_raw info{};
    info.format = format_;
    info.size = SPA_RECTANGLE(uint32_t(settings.Width), uint32_t(settings.Height));
    info.framerate = SPA_FRACTION(0, 1);
    uint8_t space[kPodSpace];
    spa_pod_builder builder;
    spa_pod_builder_init(&builder, space, sizeof space);
    const spa_pod* format = spa_format_video_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
    pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1);

    timespec interval{0, kPictureIntervalMs * 1000000L};
    spa_source* timer = pw_loop_add_timer(pw_thread_loop_get_loop(loop_), &OnTimer, this);
    pw_loop_update_timer(pw_thread_loop_get_loop(loop_), timer, &interval, &interval, false);
    while (node_ == SPA_ID_INVALID) {
        pw_thread_loop_wait(loop_);
    }
    pw_thread_loop_unlock(loop_);
}

void Screen::OnStateChanged(void* self, pw_stream_state, pw_stream_state state, const char*)
{
    auto* screen = static_cast<Screen*>(self);
    screen->streaming_ = state == PW_STREAM_STATE_STREAMING;
    if (state == PW_STREAM_STATE_PAUSED && screen->node_ == SPA_ID_INVALID) {
        screen->node_ = pw_stream_get_node_id(screen->stream_);
        pw_thread_loop_signal(screen->loop_, false);
    }
}

void Screen::OnParamChanged(void* self, uint32_t id, const spa_pod* param)
{
    auto* screen = static_cast<Screen*>(self);
    if (param == nullptr || id != SPA_PARAM_Format) {
        return;
    }
    uint8_t space[kPodSpace];
    spa_pod_builder builder;
    spa_pod_builder_init(&builder, space, sizeof space);
    const spa_pod* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(screen->stride_ * screen->settings_.Height),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(screen->stride_), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)));
    const spa_pod* crop = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
    const spa_pod* params[] = {buffers, crop};
    pw_stream_update_params(screen->stream_, params, screen->settings_.Crop ? 2 : 1);
}

void Screen::OnTimer(void* self, uint64_t)
{
    auto* screen = static_cast<Screen*>(self);
    if (screen->streaming_) {
        pw_stream_trigger_process(screen->stream_);
    }
}

void Screen::OnProcess(void* self)
{
    auto* screen = static_cast<Screen*>(self);
    pw_buffer* buffer = pw_stream_dequeue_buffer(screen->stream_);
    if (buffer == nullptr) {
        return;
    }
    spa_data& data = buffer->buffer->datas[0];
    if (data.data != nullptr) {
        screen->Fill(static_cast<uint8_t*>(data.data));
        data.chunk->offset = 0;
        data.chunk->stride = screen->stride_;
        data.chunk->size = uint32_t(screen->stride_ * screen->settings_.Height);
    }
    auto* crop = static_cast<spa_meta_region*>(spa_buffer_find_meta_data(buffer->buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (crop != nullptr) {
        crop->region = screen->settings_.CropRegion;
    }
    pw_stream_queue_buffer(screen->stream_, buffer);
}

void Screen::Fill(uint8_t* pixels) const
{
    const std::string& order = settings_.Format;
    const int picture = picture_;
    for (int y = 0; y < settings_.Height; ++y) {
        uint8_t* row = pixels + size_t(y) * stride_;
        std::memset(row, kIgnoredByte, size_t(stride_));
        for (int x = 0; x < settings_.Width; ++x) {
            const uint32_t rgb = TestPixel(picture, x, y);
            for (int i = 0; i < bytesPerPixel_; ++i) {
                const char channel = order[size_t(i)];
                const uint8_t value = channel == 'R' ? uint8_t(rgb >> 16) : channel == 'G' ? uint8_t(rgb >> 8)
                                                      : channel == 'B'               ? uint8_t(rgb)
                                                                                     : kIgnoredByte;
                row[x * bytesPerPixel_ + i] = value;
            }
        }
    }
}

void Screen::OnGlobal(void* self, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props)
{
    auto* screen = static_cast<Screen*>(self);
    if (props == nullptr) {
        return;
    }
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (mediaClass != nullptr && std::strcmp(mediaClass, "Stream/Input/Video") == 0) {
            screen->readers_.push_back(id);
        }
        return;
    }
    if (std::strcmp(type, PW_TYPE_INTERFACE_Port) != 0) {
        return;
    }
    const char* node = spa_dict_lookup(props, PW_KEY_NODE_ID);
    const char* direction = spa_dict_lookup(props, PW_KEY_PORT_DIRECTION);
    if (node == nullptr || direction == nullptr || std::strcmp(direction, "in") != 0) {
        return;
    }
    const uint32_t reader = uint32_t(std::strtoul(node, nullptr, 10));
    if (std::find(screen->readers_.begin(), screen->readers_.end(), reader) == screen->readers_.end()) {
        return;
    }
    pw_properties* link = pw_properties_new(PW_KEY_LINK_INPUT_NODE, node, PW_KEY_OBJECT_LINGER, "false", nullptr);
    pw_properties_setf(link, PW_KEY_LINK_OUTPUT_NODE, "%u", screen->node_);
    pw_properties_setf(link, PW_KEY_LINK_INPUT_PORT, "%u", id);
    pw_core_create_object(screen->core_, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &link->dict, 0);
    pw_properties_free(link);
}

// The size entry of a stream's properties, (ii) on the bus.
struct StreamSize {
    int Width = 0;
    int Height = 0;
};

// One entry of Start's "streams", (ua{sv}) on the bus.
struct CastStream {
    uint Node = 0;
    QVariantMap Properties;
};

}  // namespace

Q_DECLARE_METATYPE(StreamSize)
Q_DECLARE_METATYPE(CastStream)

QDBusArgument& operator<<(QDBusArgument& argument, const StreamSize& size)
{
    argument.beginStructure();
    argument << size.Width << size.Height;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, StreamSize& size)
{
    argument.beginStructure();
    argument >> size.Width >> size.Height;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const CastStream& stream)
{
    argument.beginStructure();
    argument << stream.Node << stream.Properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, CastStream& stream)
{
    argument.beginStructure();
    argument >> stream.Node >> stream.Properties;
    argument.endStructure();
    return argument;
}

// A session object: the recorder closes it when it is done.
class PortalSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public slots:
    void Close() { Say("closed"); }
};

class ScreenCastPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint AvailableSourceTypes READ AvailableSourceTypes)
    Q_PROPERTY(uint AvailableCursorModes READ AvailableCursorModes)
    Q_PROPERTY(uint version READ Version)

public:
    ScreenCastPortal(const Settings& settings, Screen& screen) : settings_(settings), screen_(screen) {}

    uint AvailableSourceTypes() const { return 1 | 2; }
    uint AvailableCursorModes() const { return 1 | 2 | 4; }
    uint Version() const { return 4; }

    // The user is done with the dialog.
    void Release()
    {
        if (held_) {
            held_();
            held_ = nullptr;
        } else {
            ++earlyAnswers_;
        }
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options)
    {
        const QString session = "/org/freedesktop/portal/desktop/session/" + Sender() + "/" +
                                options.value("session_handle_token").toString();
        QDBusConnection::sessionBus().registerObject(session, &session_, QDBusConnection::ExportAllSlots);
        return Answer(options, 0, {{"session_handle", session}});
    }

    QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options)
    {
        const QString cursor = options.contains("cursor_mode") ? QString::number(options.value("cursor_mode").toUInt()) : "none";
        Say("selected types=" + std::to_string(options.value("types").toUInt()) + " cursor_mode=" + cursor.toStdString());
        return Answer(options, 0, {});
    }

    QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options)
    {
        if (settings_.Cancel) {
            return Answer(options, 1, {});
        }
        if (settings_.Vanish) {
            // Leaves the bus after the reply, which goes first on this connection.
            QTimer::singleShot(0, [] { QDBusConnection::sessionBus().unregisterService("org.freedesktop.portal.Desktop"); });
            return QDBusObjectPath("/org/freedesktop/portal/desktop/request/" + Sender() + "/" +
                                   options.value("handle_token").toString());
        }
        CastStream stream;
        stream.Node = screen_.Node();
        stream.Properties.insert("size", QVariant::fromValue(StreamSize{settings_.Width, settings_.Height}));
        stream.Properties.insert("source_type", 1u);
        return Answer(options, 0, {{"streams", QVariant::fromValue(QList<CastStream>{stream})}}, settings_.Hold);
    }

    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&)
    {
        // A new connection to the test's PipeWire server, as the real portal makes one.
        const int remote = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::connect(remote, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            sendErrorReply(QDBusError::Failed, "no PipeWire server");
        }
        QDBusUnixFileDescriptor descriptor(remote);
        close(remote);
        return descriptor;
    }

private:
    QString Sender() const { return message().service().mid(1).replace('.', '_'); }

    // Answers a request the way the portal does: the request's path at once, its Response
    // signal when the (pretended) user has acted, after the reply.
    QDBusObjectPath Answer(const QVariantMap& options, uint code, const QVariantMap& results, bool hold = false)
    {
        const QString request = "/org/freedesktop/portal/desktop/request/" + Sender() + "/" + options.value("handle_token").toString();
        const auto send = [request, code, results] {
            QDBusMessage response = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
            response << code << results;
            QDBusConnection::sessionBus().send(response);
        };
        if (hold && earlyAnswers_ == 0) {
            held_ = send;
        } else {
            earlyAnswers_ -= hold ? 1 : 0;
            QTimer::singleShot(0, this, send);
        }
        return QDBusObjectPath(request);
    }

    Settings settings_;
    Screen& screen_;
    PortalSession session_;
    // The answer to a held request, until the test says "answer"; how many times it said so
    // before the request came.
    std::function<void()> held_;
    int earlyAnswers_ = 0;
};

namespace {

Settings ReadSettings(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (word == "--width") {
            settings.Width = std::atoi(value);
            ++i;
        } else if (word == "--height") {
            settings.Height = std::atoi(value);
            ++i;
        } else if (word == "--format") {
            settings.Format = value;
            ++i;
        } else if (word == "--crop") {
            settings.Crop = std::sscanf(value, "%d,%d,%u,%u", &settings.CropRegion.position.x, &settings.CropRegion.position.y,
                                        &settings.CropRegion.size.width, &settings.CropRegion.size.height) == 4;
            ++i;
        } else if (word == "--cancel") {
            settings.Cancel = true;
        } else if (word == "--vanish") {
            settings.Vanish = true;
        } else if (word == "--hold") {
            settings.Hold = true;
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const Settings settings = ReadSettings(argc, argv);
    qDBusRegisterMetaType<StreamSize>();
    qDBusRegisterMetaType<CastStream>();
    qDBusRegisterMetaType<QList<CastStream>>();

    Screen screen(settings);
    ScreenCastPortal portal(settings, screen);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService("org.freedesktop.portal.Desktop")) {
        std::fprintf(stderr, "fake portal: can not register on the session bus\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&screen, &portal, &pending] {
        char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            // The test went: so does its portal, at once, PipeWire's thread and all.
            std::_Exit(0);
        }
        pending.append(bytes, size_t(count));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            int picture = 0;
            if (std::sscanf(pending.substr(0, end).c_str(), "show %d", &picture) == 1 && picture >= 0 &&
                picture < kTestPictureCount) {
                screen.Show(picture);
            } else if (pending.compare(0, end, "answer") == 0) {
                portal.Release();
            }
            pending.erase(0, end + 1);
        }
    });
    Say("ready");
    return application.exec();
}

#include "FakeScreenCastPortal.moc"
