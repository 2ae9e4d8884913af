#include "platform/VideoAnimationWriter.h"

#include "platform/Exceptions.h"
#include "platform/FFmpegLibrary.h"
#include "platform/MemoryClaim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// What the encoders hold beside the screen: x264's look-ahead and reference pictures, libvpx's
// alternate references, each a 4:2:0 picture of 1.5 bytes a pixel.
constexpr uint64_t kEncoderPictures = 80;
constexpr int kLargestSide = 16384;

constexpr int kHighestH264Crf = 51;
constexpr int kHighestVp9Crf = 63;
constexpr int kHighestQuality = 100;
constexpr int kLowestCrf = 1;

struct TCodecChoice {
    const char* Encoder;
    const char* Muxer;
    const char* Shown;
    int HighestCrf;
};

TCodecChoice CodecFor(TAnimationFileFormat format)
{
    if (format == TAnimationFileFormat::MP4) {
        return {"libx264", "mp4", "MP4", kHighestH264Crf};
    }
    return {"libvpx-vp9", "webm", "WebM", kHighestVp9Crf};
}

// The file being written, in memory: the muxers go back to fill in sizes, so it must seek (and,
// for the formats that read back what they wrote, read) as a file does.
class TMemoryFile {
public:
    std::vector<uint8_t> Bytes;

    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* file = static_cast<TMemoryFile*>(opaque);
        const int64_t left = static_cast<int64_t>(file->Bytes.size()) - file->position_;
        const int count = static_cast<int>(std::min<int64_t>(size, std::max<int64_t>(0, left)));
        if (count == 0) {
            return AVERROR_EOF;
        }
        std::memcpy(buffer, file->Bytes.data() + file->position_, static_cast<size_t>(count));
        file->position_ += count;
        return count;
    }
    static int Write(void* opaque, uint8_t* buffer, int size)
    {
        auto* file = static_cast<TMemoryFile*>(opaque);
        const size_t end = static_cast<size_t>(file->position_) + static_cast<size_t>(size);
        if (end > file->Bytes.size()) {
            file->Bytes.resize(end);
        }
        std::memcpy(file->Bytes.data() + file->position_, buffer, static_cast<size_t>(size));
        file->position_ = static_cast<int64_t>(end);
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* file = static_cast<TMemoryFile*>(opaque);
        const int64_t size = static_cast<int64_t>(file->Bytes.size());
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += file->position_;
            break;
        case SEEK_END:
            offset += size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < 0) {
            return AVERROR(EINVAL);
        }
        file->position_ = offset;
        return offset;
    }

private:
    int64_t position_ = 0;
};

// FFmpeg's objects of one video, freed with it: also when making the writer fails half-way, as
// its members are.
struct TVideoObjects {
    const TFFmpeg* ff = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* muxer = nullptr;

    TVideoObjects() = default;
    TVideoObjects(const TVideoObjects&) = delete;
    TVideoObjects& operator=(const TVideoObjects&) = delete;
    ~TVideoObjects()
    {
        if (ff == nullptr) {
            return;
        }
        ff->sws_freeContext(scaler);
        ff->av_frame_free(&frame);
        ff->av_packet_free(&packet);
        ff->avcodec_free_context(&encoder);
        if (muxer != nullptr) {
            ff->avformat_free_context(muxer);
        }
        if (io != nullptr) {
            ff->av_freep(&io->buffer);
            ff->avio_context_free(&io);
        }
    }
};

class TVideoAnimationWriter final : public TAnimationFileWriter {
public:
    TVideoAnimationWriter(TAnimationFileFormat format, const TAnimationFileSettings& settings)
        : settings_(settings), choice_(CodecFor(format)),
          width_(settings.Width + (settings.Width & 1)), height_(settings.Height + (settings.Height & 1))
    {
        if (settings.TicksPerSecond <= 0) {
            throw EInvalidGraphicOperation("A video's times need a unit");
        }
        if (settings.Width <= 0 || settings.Height <= 0 || width_ > kLargestSide || height_ > kLargestSide) {
            throw EInvalidGraphicOperation(std::string("A video of ") + std::to_string(settings.Width) + " x " +
                                           std::to_string(settings.Height) + " pixels cannot be made");
        }
        const uint64_t pixels = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
        claim_ = MemoryClaim(pixels * sizeof(uint32_t) * 2 + kEncoderPictures * pixels * 3 / 2,
                             std::string("Encoding ") + choice_.Shown + " video of " + std::to_string(width_) +
                                 " x " + std::to_string(height_) + " pixels");
        if (LoadFFmpeg() == nullptr) {
            throw EPlatformError("The FFmpeg libraries cannot be loaded, so no video can be written");
        }
        objects_.ff = &FFmpeg();
        ff_ = objects_.ff;
        ff_->av_log_set_level(AV_LOG_ERROR);
        OpenEncoder();
        OpenMuxer();
        flattened_.resize(static_cast<size_t>(pixels));
        pending_.resize(static_cast<size_t>(settings.Width) * static_cast<size_t>(settings.Height));
    }

    TVideoAnimationWriter(const TVideoAnimationWriter&) = delete;
    TVideoAnimationWriter& operator=(const TVideoAnimationWriter&) = delete;

    // A screen's length is known when the next one starts: it waits until then.
    void Add(const uint32_t* screen, int64_t start) override
    {
        if (hasPending_ && start > pendingStart_) {
            Encode(pendingStart_, start - pendingStart_);
        }
        std::copy(screen, screen + pending_.size(), pending_.begin());
        pendingStart_ = start;
        hasPending_ = true;
    }

    std::vector<uint8_t> Finish(int64_t end) override
    {
        if (hasPending_) {
            Encode(pendingStart_, std::max<int64_t>(1, end - pendingStart_));
            hasPending_ = false;
        }
        Check(ff_->avcodec_send_frame(objects_.encoder, nullptr), "ending the encoding");
        Drain();
        Check(ff_->av_write_trailer(objects_.muxer), "finishing the file");
        return std::move(file_.Bytes);
    }

private:
    void Check(int status, const char* doing) const
    {
        if (status >= 0) {
            return;
        }
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        ff_->av_strerror(status, reason, sizeof reason);
        throw EWriteError(std::string("The ") + choice_.Shown + " video failed while " + doing + ": " + reason);
    }

    void OpenEncoder()
    {
        const AVCodec* codec = ff_->avcodec_find_encoder_by_name(choice_.Encoder);
        if (codec == nullptr) {
            throw EPlatformError(std::string("FFmpeg has no ") + choice_.Encoder + " encoder, so no " + choice_.Shown +
                                 " video can be written");
        }
        objects_.encoder = ff_->avcodec_alloc_context3(codec);
        if (objects_.encoder == nullptr) {
            throw EOutOfMemory("The video encoder could not be made");
        }
        objects_.encoder->width = width_;
        objects_.encoder->height = height_;
        objects_.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        objects_.encoder->time_base = TimeBase();
        if (settings_.ScreenCount > 0 && settings_.Ticks > 0) {
            // The average rate, since the frames' own times vary: x264 and libvpx share the
            // bits by it.
            ff_->av_reduce(&objects_.encoder->framerate.num, &objects_.encoder->framerate.den,
                           settings_.ScreenCount * settings_.TicksPerSecond, settings_.Ticks, INT32_MAX);
        }
        objects_.encoder->bit_rate = 0;  // constant quality: the rate factor decides
        // The container's index holds the codec's set-up (both MP4 and WebM want it there).
        objects_.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // A rate factor of 0 is lossless, which H.264 stores in a profile few players play.
        const int crf = std::max(kLowestCrf, static_cast<int>(std::lround(static_cast<double>(choice_.HighestCrf) *
                                                                          (kHighestQuality - settings_.Quality) /
                                                                          kHighestQuality)));
        AVDictionary* options = nullptr;
        ff_->av_dict_set(&options, "crf", std::to_string(crf).c_str(), 0);
        if (std::strcmp(choice_.Encoder, "libvpx-vp9") == 0) {
            // libvpx's defaults take minutes for a short clip; this is its "good" speed that
            // browsers' own encoders use.
            ff_->av_dict_set(&options, "deadline", "good", 0);
            ff_->av_dict_set(&options, "cpu-used", "4", 0);
            ff_->av_dict_set(&options, "row-mt", "1", 0);
        }
        const int opened = ff_->avcodec_open2(objects_.encoder, codec, &options);
        ff_->av_dict_free(&options);
        Check(opened, "opening the encoder");
        objects_.frame = ff_->av_frame_alloc();
        objects_.packet = ff_->av_packet_alloc();
        if (objects_.frame == nullptr || objects_.packet == nullptr) {
            throw EOutOfMemory("The video encoder could not be made");
        }
        objects_.frame->format = AV_PIX_FMT_YUV420P;
        objects_.frame->width = width_;
        objects_.frame->height = height_;
        Check(ff_->av_frame_get_buffer(objects_.frame, 0), "making a picture");
        // Screens are 0xAARRGGBB words: blue, green, red, alpha in memory on little-endian machines.
        objects_.scaler = ff_->sws_getCachedContext(nullptr, width_, height_, AV_PIX_FMT_BGRA, width_, height_,
                                            AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (objects_.scaler == nullptr) {
            throw EPlatformError("The video's colour conversion could not be made");
        }
    }

    void OpenMuxer()
    {
        Check(ff_->avformat_alloc_output_context2(&objects_.muxer, nullptr, choice_.Muxer, nullptr), "making the file");
        auto* buffer = static_cast<unsigned char*>(ff_->av_malloc(kIoBufferBytes));
        if (buffer == nullptr) {
            throw EOutOfMemory("The video file could not be made");
        }
        objects_.io = ff_->avio_alloc_context(buffer, kIoBufferBytes, 1, &file_, &TMemoryFile::Read, &TMemoryFile::Write,
                                      &TMemoryFile::Seek);
        if (objects_.io == nullptr) {
            ff_->av_free(buffer);
            throw EOutOfMemory("The video file could not be made");
        }
        objects_.muxer->pb = objects_.io;
        objects_.muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
        stream_ = ff_->avformat_new_stream(objects_.muxer, nullptr);
        if (stream_ == nullptr) {
            throw EOutOfMemory("The video file could not be made");
        }
        stream_->time_base = TimeBase();
        Check(ff_->avcodec_parameters_from_context(stream_->codecpar, objects_.encoder), "describing the video");
        // MP4's index stays behind the pictures: the muxer can move it to the front only in a file
        // it opens again by name, and this one is made in memory to be written whole.
        const int written = ff_->avformat_write_header(objects_.muxer, nullptr);
        Check(written, "starting the file");
    }

    // The pending screen over the background, padded to the even size by repeating its last
    // column and row: 4:2:0 shares one colour between 2 × 2 pixels, and a padding of another
    // colour would bleed into the screen's edge.
    void Flatten()
    {
        const uint32_t background = settings_.Background & 0xFFFFFFu;
        const auto row = [this](int y) { return flattened_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); };
        for (int y = 0; y < settings_.Height; ++y) {
            const uint32_t* from = pending_.data() + static_cast<size_t>(y) * static_cast<size_t>(settings_.Width);
            uint32_t* to = row(y);
            for (int x = 0; x < settings_.Width; ++x) {
                to[x] = Over(from[x], background);
            }
            if (width_ > settings_.Width) {
                to[settings_.Width] = to[settings_.Width - 1];
            }
        }
        if (height_ > settings_.Height) {
            std::copy(row(settings_.Height - 1), row(settings_.Height - 1) + width_, row(settings_.Height));
        }
    }

    static uint32_t Over(uint32_t pixel, uint32_t background)
    {
        const uint32_t alpha = pixel >> 24;
        if (alpha == 0xFF) {
            return pixel;
        }
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t front = (pixel >> shift) & 0xFF;
            const uint32_t back = (background >> shift) & 0xFF;
            result |= ((front * alpha + back * (0xFF - alpha) + 127) / 0xFF) << shift;
        }
        return result;
    }

    // The screens' times count ticks, which both containers can keep as they are.
    AVRational TimeBase() const { return AVRational{1, settings_.TicksPerSecond}; }

    void Encode(int64_t start, int64_t length)
    {
        Flatten();
        Check(ff_->av_frame_make_writable(objects_.frame), "making a picture");
        const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(flattened_.data())};
        const int sourceStride[1] = {width_ * static_cast<int>(sizeof(uint32_t))};
        ff_->sws_scale(objects_.scaler, source, sourceStride, 0, height_, objects_.frame->data, objects_.frame->linesize);
        objects_.frame->pts = start;
        lengths_[start] = length;
        Check(ff_->avcodec_send_frame(objects_.encoder, objects_.frame), "encoding a picture");
        Drain();
    }

    void Drain()
    {
        for (;;) {
            const int received = ff_->avcodec_receive_packet(objects_.encoder, objects_.packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return;
            }
            Check(received, "encoding a picture");
            const auto length = lengths_.find(objects_.packet->pts);
            if (length != lengths_.end()) {
                objects_.packet->duration = length->second;
                lengths_.erase(length);
            }
            objects_.packet->stream_index = stream_->index;
            ff_->av_packet_rescale_ts(objects_.packet, TimeBase(), stream_->time_base);
            Check(ff_->av_interleaved_write_frame(objects_.muxer, objects_.packet), "writing a picture");
        }
    }

    TAnimationFileSettings settings_;
    TCodecChoice choice_;
    int width_;
    int height_;
    MemoryClaim claim_;
    const TFFmpeg* ff_ = nullptr;
    // The file before the objects, which write into it as they go.
    TMemoryFile file_;
    TVideoObjects objects_;
    AVStream* stream_ = nullptr;
    std::vector<uint32_t> flattened_;
    std::vector<uint32_t> pending_;
    int64_t pendingStart_ = 0;
    bool hasPending_ = false;
    // Each picture's length by its start, until its packet comes out of the encoder.
    std::map<int64_t, int64_t> lengths_;
};

}  // namespace

std::unique_ptr<TAnimationFileWriter> MakeVideoAnimationWriter(TAnimationFileFormat format,
                                                               const TAnimationFileSettings& settings)
{
    return std::make_unique<TVideoAnimationWriter>(format, settings);
}
