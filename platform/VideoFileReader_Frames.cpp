#include "platform/VideoFileReader.h"

#include "platform/AviError.h"
#include "platform/VideoFileReader_Internal.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace video_detail {

namespace {

constexpr int64_t kNoPosition = INT64_MIN;
// A decoder that keeps failing without taking new input is given up on after this many errors.
constexpr int kMaxErrorsInARow = 64;

struct ImageBuffer {
    uint8_t* planes[4] = {};
    int lineSizes[4] = {};
    ~ImageBuffer() { FFmpeg().av_freep(&planes[0]); }
};

} // namespace

// One decoded picture and the position and time it shows from.
struct TPicture {
    FramePtr frame;
    int64_t position = kNoPosition;
    int64_t hundredths = 0;
    bool Has() const { return frame != nullptr; }
};

struct TDecoderState {
    std::shared_ptr<TStreamState> stream;
    TAviStreamInfo info;
    AVRational timeBase{0, 1};
    int64_t startTime = AV_NOPTS_VALUE;  // timestamp of position Start (other containers)
    bool truncated = false;              // an AVI file shorter than its RIFF header says

    FormatPtr demuxer;
    CodecPtr decoder;
    PacketPtr packet;
    ScalerPtr scaler;
    bool inputDone = false;    // the demuxer has nothing more
    bool flushed = false;      // the decoder has been told so
    bool outputDone = false;   // ... and has given its last picture
    bool readError = false;    // the demuxer stopped on an error rather than at the end
    std::multiset<int64_t> pendingPositions;  // AVI: positions of samples sent, not yet decoded
    int64_t lastPosition = kNoPosition;
    int64_t lastHundredths = 0;
    int delivered = 0;         // pictures NextPicture has given
    bool sought = false;       // NextPicture starts past the stream's first picture

    TPicture current;          // the picture on show
    TPicture next;             // the one after it, once decoded
    int64_t lastRequest = kNoPosition;
    TPackedDib dib;            // current, converted
    bool dibValid = false;
    // The scaler's output, kept from picture to picture (a stream's pictures share their size).
    ImageBuffer converted;
    int convertedWidth = 0;
    int convertedHeight = 0;
    int outputWidth = 0;       // the size NextPicture converts to: the stream's unless scaled
    int outputHeight = 0;

    void Start(TAviError streamFailure, TAviError decoderFailure);
    bool DecodeNext(TPicture& picture);
    int64_t PositionOf(const AVFrame& frame);
    int64_t HundredthsOf(const AVFrame& frame, int64_t position) const;
    int64_t HundredthsOfPosition(int64_t position) const;
    // Converts to dib at width x height (a palette picture of that size keeps its colours).
    void Convert(const AVFrame& frame, int width, int height);
    const TPackedDib& GetFrame(int64_t position);
    bool NextPicture(TTimedPicture& picture);
    void StartNear(int64_t hundredths);
};

void TDecoderState::Start(TAviError streamFailure, TAviError decoderFailure)
{
    decoder.reset();
    scaler.reset();
    demuxer = OpenDemuxer(stream->file->path);
    if (!demuxer || stream->index >= static_cast<int>(demuxer->nb_streams)) {
        throw EAviError(streamFailure);
    }
    if (demuxer->streams[stream->index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        throw EAviError(decoderFailure);
    }
    // Only the video stream's packets are wanted.
    for (unsigned i = 0; i < demuxer->nb_streams; ++i) {
        demuxer->streams[i]->discard = static_cast<int>(i) == stream->index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream& video = *demuxer->streams[stream->index];
    timeBase = video.time_base;
    startTime = video.start_time;

    const AVCodec* codec = FFmpeg().avcodec_find_decoder(video.codecpar->codec_id);
    decoder.reset(codec != nullptr ? FFmpeg().avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || FFmpeg().avcodec_parameters_to_context(decoder.get(), video.codecpar) < 0) {
        throw EAviError(decoderFailure);
    }
    decoder->pkt_timebase = video.time_base;
    decoder->thread_count = 0;  // as many as the machine has
    if (FFmpeg().avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        throw EAviError(decoderFailure);
    }
    packet.reset(FFmpeg().av_packet_alloc());
    if (!packet) {
        throw EAviError(decoderFailure);
    }
    inputDone = flushed = outputDone = readError = false;
    pendingPositions.clear();
    lastPosition = kNoPosition;
    lastHundredths = 0;
    delivered = 0;
    sought = false;
    current = TPicture{};
    next = TPicture{};
    lastRequest = kNoPosition;
    dibValid = false;
}

int64_t TDecoderState::PositionOf(const AVFrame& frame)
{
    const int64_t following = lastPosition == kNoPosition ? static_cast<int64_t>(info.dwStart) : lastPosition + 1;
    int64_t position = following;
    if (stream->file->isAvi) {
        // AVI samples carry their position and no presentation time; a decoder that reorders
        // pictures hands them out in display order, so each picture takes the earliest position
        // still waiting.
        if (!pendingPositions.empty()) {
            position = *pendingPositions.begin();
            pendingPositions.erase(pendingPositions.begin());
        }
    } else if (frame.best_effort_timestamp != AV_NOPTS_VALUE && info.dwRate != 0 && info.dwScale != 0) {
        if (startTime == AV_NOPTS_VALUE) {
            startTime = frame.best_effort_timestamp;
        }
        const AVRational sample{static_cast<int>(std::min<uint32_t>(info.dwScale, INT32_MAX)),
                                static_cast<int>(std::min<uint32_t>(info.dwRate, INT32_MAX))};
        position = static_cast<int64_t>(info.dwStart) +
                   FFmpeg().av_rescale_q_rnd(frame.best_effort_timestamp - startTime, timeBase, sample,
                                    static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        // Pictures whose time goes back are damaged; show them after the one before. Equal
        // times are allowed: the later picture replaces the earlier one.
        if (lastPosition != kNoPosition && position < lastPosition) {
            position = following;
        }
    }
    lastPosition = position;
    return position;
}

int64_t TDecoderState::HundredthsOfPosition(int64_t position) const
{
    constexpr uint32_t kTicksWithoutRate = 10000;  // an AVI header without a rate counts ten-thousandths
    const int64_t from = std::max<int64_t>(position - static_cast<int64_t>(info.dwStart), 0);
    const uint32_t rate = info.dwRate > 0 ? info.dwRate : kTicksWithoutRate;
    const AVRational sample{static_cast<int>(std::min<uint32_t>(info.dwScale, INT32_MAX)),
                            static_cast<int>(std::min<uint32_t>(rate, INT32_MAX))};
    return FFmpeg().av_rescale_q_rnd(from, sample, AVRational{1, 100},
                                     static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

int64_t TDecoderState::HundredthsOf(const AVFrame& frame, int64_t position) const
{
    int64_t hundredths = HundredthsOfPosition(position);
    // AVI samples have only their position; other containers time each picture, however unevenly.
    if (!stream->file->isAvi && frame.best_effort_timestamp != AV_NOPTS_VALUE && startTime != AV_NOPTS_VALUE) {
        hundredths = FFmpeg().av_rescale_q_rnd(frame.best_effort_timestamp - startTime, timeBase, AVRational{1, 100},
                                               static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    }
    return std::max<int64_t>(hundredths, 0);
}

bool TDecoderState::DecodeNext(TPicture& picture)
{
    FramePtr frame(FFmpeg().av_frame_alloc());
    if (!frame) {
        throw EAviError(TAviError::aeDecompressFrame);
    }
    int errors = 0;
    while (!outputDone) {
        const int received = FFmpeg().avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            picture.position = PositionOf(*frame);
            picture.hundredths = HundredthsOf(*frame, picture.position);
            picture.frame = std::move(frame);
            return true;
        }
        if (received == AVERROR_EOF) {
            outputDone = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            // A picture that cannot be decoded is skipped like a dropped one; a decoder that
            // does nothing else is given up on, and the pictures it still owed are lost.
            if (++errors > kMaxErrorsInARow) {
                outputDone = true;
                readError = true;
                break;
            }
            continue;
        }
        if (inputDone) {
            if (flushed) {
                outputDone = true;  // a drained decoder should say EOF; do not wait for it
                break;
            }
            FFmpeg().avcodec_send_packet(decoder.get(), nullptr);
            flushed = true;
            continue;
        }
        const int read = FFmpeg().av_read_frame(demuxer.get(), packet.get());
        if (read < 0) {
            inputDone = true;
            readError = read != AVERROR_EOF;
            continue;
        }
        if (packet->stream_index == stream->index) {
            const int64_t position = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            std::multiset<int64_t>::iterator queued = pendingPositions.end();
            if (stream->file->isAvi) {
                const int64_t last = pendingPositions.empty() ? lastPosition : *pendingPositions.rbegin();
                queued = pendingPositions.insert(position != AV_NOPTS_VALUE ? position
                                                 : last == kNoPosition ? static_cast<int64_t>(info.dwStart)
                                                                       : last + 1);
            }
            if (FFmpeg().avcodec_send_packet(decoder.get(), packet.get()) < 0 && queued != pendingPositions.end()) {
                // A refused sample gives no picture; its position shows the picture before.
                pendingPositions.erase(queued);
            }
            errors = 0;
        }
        FFmpeg().av_packet_unref(packet.get());
    }
    return false;
}

void TDecoderState::Convert(const AVFrame& frame, int width, int height)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0) {
        throw EAviError(TAviError::aeDecompressFrame);
    }
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (format == AV_PIX_FMT_PAL8 && frame.width == width && frame.height == height) {
        // Palette pictures keep their indices and colour table.
        TPackedDib palette(width, height, 8);
        const auto* colors = reinterpret_cast<const uint32_t*>(frame.data[1]);
        for (int i = 0; i < 256; ++i) {
            const uint32_t argb = colors[i];
            palette.SetColor(i, static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb));
        }
        for (int y = 0; y < height; ++y) {
            std::memcpy(palette.Row(y), frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0], static_cast<size_t>(width));
        }
        dib = std::move(palette);
        return;
    }
    // Everything else becomes 24-bit at the size asked (a stream may change size midway).
    scaler.reset(FFmpeg().sws_getCachedContext(scaler.release(), frame.width, frame.height, format, width, height,
                                      AV_PIX_FMT_BGR24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                      nullptr, nullptr, nullptr));
    if (!scaler) {
        throw EAviError(TAviError::aeDecompressFrame);
    }
    const AVPixFmtDescriptor* descriptor = FFmpeg().av_pix_fmt_desc_get(format);
    if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
        // YUV pictures: the matrix and range they were made with.
        const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                               format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
                               format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
        int* inverse = nullptr;
        int* table = nullptr;
        int sourceRange = 0;
        int targetRange = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        if (FFmpeg().sws_getColorspaceDetails(scaler.get(), &inverse, &sourceRange, &table, &targetRange, &brightness,
                                     &contrast, &saturation) >= 0) {
            const int* coefficients = FFmpeg().sws_getCoefficients(frame.colorspace);
            FFmpeg().sws_setColorspaceDetails(scaler.get(), coefficients, fullRange ? 1 : 0, table, 1, brightness, contrast,
                                     saturation);
        }
    }
    if (converted.planes[0] == nullptr || convertedWidth != width || convertedHeight != height) {
        FFmpeg().av_freep(&converted.planes[0]);
        convertedWidth = convertedHeight = 0;
        if (FFmpeg().av_image_alloc(converted.planes, converted.lineSizes, width, height, AV_PIX_FMT_BGR24, 32) < 0) {
            throw EAviError(TAviError::aeDecompressFrame);
        }
        convertedWidth = width;
        convertedHeight = height;
    }
    if (FFmpeg().sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, converted.planes, converted.lineSizes) !=
        height) {
        throw EAviError(TAviError::aeDecompressFrame);
    }
    // Every byte of the rows is written below but their padding, which a new bitmap has zero: the
    // bitmap of the picture before is written over when it has the same form.
    if (dib.Empty() || dib.BitCount() != 24 || dib.Width() != width || dib.Height() != height) {
        dib = TPackedDib(width, height, 24);
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(dib.Row(y), converted.planes[0] + static_cast<ptrdiff_t>(y) * converted.lineSizes[0],
                    static_cast<size_t>(width) * 3);
    }
}

const TPackedDib& TDecoderState::GetFrame(int64_t position)
{
    const int64_t start = info.dwStart;
    if (position < start || position >= start + static_cast<int64_t>(info.dwLength)) {
        throw EAviError(TAviError::aeDecompressFrame);
    }
    if (position == lastRequest && dibValid) {
        return dib;
    }
    if (lastRequest != kNoPosition && position < lastRequest) {
        Start(TAviError::aeDecompressFrame, TAviError::aeDecompressFrame);  // back to the beginning
    }
    lastRequest = position;
    // Take pictures until the next one belongs to a later position.
    for (;;) {
        if (!next.Has() && !DecodeNext(next)) {
            break;
        }
        if (current.Has() && next.position > position) {
            break;
        }
        if (!current.Has() && next.position > position) {
            // Before the first picture's time: the video opens with that picture.
            current.frame.reset(FFmpeg().av_frame_clone(next.frame.get()));
            current.position = position;
            if (!current.frame) {
                throw EAviError(TAviError::aeDecompressFrame);
            }
            dibValid = false;
            break;
        }
        current = std::move(next);
        next = TPicture{};
        dibValid = false;
    }
    if (!current.Has()) {
        throw EAviError(TAviError::aeDecompressFrame);
    }
    // Past the last picture: a complete file shows it on to the end, but a file that broke off
    // or could not be read to its end has lost the pictures of these positions.
    if (!next.Has() && outputDone && position > current.position && (readError || truncated)) {
        throw EAviError(TAviError::aeDecompressFrame);
    }
    if (!dibValid) {
        Convert(*current.frame, stream->width, stream->height);
        dibValid = true;
    }
    return dib;
}

bool TDecoderState::NextPicture(TTimedPicture& picture)
{
    const int64_t end = static_cast<int64_t>(info.dwStart) + static_cast<int64_t>(info.dwLength);
    if (info.dwLength == 0) {
        return false;
    }
    if (!next.Has() && !DecodeNext(next)) {
        // A stream that broke off before its length has lost its last pictures, as GetFrame says.
        if (delivered == 0 ? info.dwLength > 0 : (readError || truncated) && current.position < end - 1) {
            throw EAviError(TAviError::aeDecompressFrame);
        }
        return false;
    }
    if (next.position >= end) {
        if (delivered == 0) {
            throw EAviError(TAviError::aeDecompressFrame);
        }
        return false;
    }
    current = std::move(next);
    next = TPicture{};
    // The video opens with its first picture, and a picture whose time goes back shows with the
    // one before.
    current.hundredths = delivered == 0 && !sought ? 0 : std::max(current.hundredths, lastHundredths);
    lastHundredths = current.hundredths;
    ++delivered;
    lastRequest = kNoPosition;
    Convert(*current.frame, outputWidth, outputHeight);
    dibValid = false;  // GetFrame converts again for the position it is asked
    picture.Picture = &dib;
    picture.StartHundredths = current.hundredths;
    return true;
}

void TDecoderState::StartNear(int64_t hundredths)
{
    if (hundredths <= 0 || delivered > 0 || startTime == AV_NOPTS_VALUE) {
        return;
    }
    const int64_t target =
        startTime + FFmpeg().av_rescale_q_rnd(hundredths, AVRational{1, 100}, timeBase, AV_ROUND_DOWN);
    if (FFmpeg().av_seek_frame(demuxer.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) < 0) {
        return;
    }
    FFmpeg().avcodec_flush_buffers(decoder.get());
    inputDone = flushed = outputDone = readError = false;
    pendingPositions.clear();
    lastPosition = kNoPosition;
    current = TPicture{};
    next = TPicture{};
    // Demuxers without an index may land past the time; the picture on show there would be lost.
    if (!DecodeNext(next) || next.hundredths > hundredths) {
        Start(TAviError::aeStartStream, TAviError::aeStartDecompression);
        return;
    }
    sought = true;
}

} // namespace video_detail

using namespace video_detail;

TAviFrameGetter TAviStream::GetFrameOpen() const
{
    auto state = std::make_unique<TDecoderState>();
    state->stream = state_;
    state->info = state_->EnsureInfo();
    if (!state_->UsableSize()) {
        throw EAviError(TAviError::aeStartDecompression);
    }
    const TFileState& file = *state_->file;
    state->truncated = file.isAvi && file.hasAviHeaders && static_cast<uint64_t>(file.aviHeaders.riffSize) + 8 > file.fileSize;
    state->outputWidth = state_->width;
    state->outputHeight = state_->height;
    state->Start(TAviError::aeStartStream, TAviError::aeStartDecompression);
    return TAviFrameGetter(std::move(state));
}

TAviFrameGetter::TAviFrameGetter(std::unique_ptr<TDecoderState> state) : state_(std::move(state)) {}
TAviFrameGetter::~TAviFrameGetter() = default;
TAviFrameGetter::TAviFrameGetter(TAviFrameGetter&&) noexcept = default;
TAviFrameGetter& TAviFrameGetter::operator=(TAviFrameGetter&&) noexcept = default;

const TPackedDib& TAviFrameGetter::GetFrame(int64_t position) { return state_->GetFrame(position); }

bool TAviFrameGetter::NextPicture(TTimedPicture& picture) { return state_->NextPicture(picture); }

void TAviFrameGetter::StartNear(int64_t hundredths) { state_->StartNear(hundredths); }

void TAviFrameGetter::ScaleTo(int width, int height)
{
    state_->outputWidth = std::max(width, 1);
    state_->outputHeight = std::max(height, 1);
}

int64_t TAviFrameGetter::EndHundredths() const
{
    return state_->HundredthsOfPosition(static_cast<int64_t>(state_->info.dwStart) + static_cast<int64_t>(state_->info.dwLength));
}
