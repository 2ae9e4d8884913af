#include "platform/VideoFileReader.h"

#include "platform/AviError.h"
#include "platform/VideoFileReader_Internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace video_detail {

namespace {

// The containers the import offers: AVI, MP4/MOV and Matroska/WebM. Other demuxers are not
// tried, so a file cannot steer FFmpeg into playlist or concatenation formats that open further
// files or addresses.
constexpr const char* kContainers = "avi,mov,matroska";

void QuietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { FFmpeg().av_log_set_level(AV_LOG_ERROR); });
}

bool IsRegularFile(const std::string& path, uint64_t* size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (size != nullptr) {
        *size = static_cast<uint64_t>(info.st_size);
    }
    return true;
}

} // namespace

FormatPtr OpenDemuxer(const std::string& path)
{
    if (LoadFFmpeg() == nullptr) {
        return nullptr;
    }
    QuietLibrary();
    // Named files only: not a device, a pipe or a folder, and never anything the name might
    // mean to FFmpeg's protocols.
    if (!IsRegularFile(path, nullptr)) {
        return nullptr;
    }
    AVDictionary* options = nullptr;
    FFmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
    FFmpeg().av_dict_set(&options, "format_whitelist", kContainers, 0);
    AVFormatContext* raw = nullptr;
    const std::string url = "file:" + path;
    const int opened = FFmpeg().avformat_open_input(&raw, url.c_str(), nullptr, &options);
    FFmpeg().av_dict_free(&options);
    if (opened < 0) {
        return nullptr;
    }
    FormatPtr format(raw);
    if (FFmpeg().avformat_find_stream_info(format.get(), nullptr) < 0) {
        return nullptr;
    }
    return format;
}

int FirstVideoStream(const AVFormatContext& format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ScanPackets(const std::string& path, int index, TPacketScan& scan)
{
    FormatPtr format = OpenDemuxer(path);
    if (!format || index >= static_cast<int>(format->nb_streams)) {
        return false;
    }
    PacketPtr packet(FFmpeg().av_packet_alloc());
    if (!packet) {
        return false;
    }
    while (FFmpeg().av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            ++scan.count;
            const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (time != AV_NOPTS_VALUE) {
                if (scan.first == AV_NOPTS_VALUE || time < scan.first) {
                    scan.first = time;
                }
                const int64_t end = time + std::max<int64_t>(packet->duration, 0);
                if (scan.end == AV_NOPTS_VALUE || end > scan.end) {
                    scan.end = end;
                }
            }
        }
        FFmpeg().av_packet_unref(packet.get());
    }
    return true;
}

namespace {

// Scale and rate of a frame rate, both within 32 bits; false for no usable rate.
bool RateToScale(AVRational rate, uint32_t& scale, uint32_t& perSecond)
{
    if (rate.num <= 0 || rate.den <= 0) {
        return false;
    }
    int num = 0;
    int den = 0;
    FFmpeg().av_reduce(&num, &den, rate.num, rate.den, std::numeric_limits<int32_t>::max());
    if (num <= 0 || den <= 0) {
        return false;
    }
    perSecond = static_cast<uint32_t>(num);
    scale = static_cast<uint32_t>(den);
    return true;
}

// Positions covered by a span of timestamps at the stream's scale and rate.
int64_t SpanToPositions(int64_t span, AVRational timeBase, uint32_t scale, uint32_t rate)
{
    if (span <= 0 || rate == 0 || scale == 0) {
        return 0;
    }
    // span × timeBase × rate / scale, rounded to the nearest position.
    const AVRational sample{static_cast<int>(std::min<uint32_t>(scale, INT32_MAX)),
                            static_cast<int>(std::min<uint32_t>(rate, INT32_MAX))};
    return FFmpeg().av_rescale_q_rnd(span, timeBase, sample, static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

TAviStreamInfo InfoFromContainer(TStreamState& state)
{
    const AVStream& stream = state.Stream();
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = stream.codecpar->codec_tag;
    info.rcFrame = Rect(0, 0, state.width, state.height);
    info.dwScale = 1;
    info.dwRate = 0;  // an unknown rate, as an AVI header would say it
    bool known = RateToScale(stream.avg_frame_rate, info.dwScale, info.dwRate) ||
                 RateToScale(stream.r_frame_rate, info.dwScale, info.dwRate);

    int64_t length = stream.nb_frames > 0 ? stream.nb_frames : 0;
    if (length == 0 || !known) {
        // Matroska and WebM files count neither frames nor the video's own duration: go through
        // the packets once to see how many there are and how long they last.
        int64_t span = stream.duration != AV_NOPTS_VALUE ? stream.duration : 0;
        TPacketScan scan;
        bool scanned = false;
        if (span <= 0 || !known) {
            scanned = ScanPackets(state.file->path, state.index, scan);
            if (scanned && scan.first != AV_NOPTS_VALUE && scan.end != AV_NOPTS_VALUE) {
                span = scan.end - scan.first;
            }
        }
        if (!known && scanned && scan.count > 0 && span > 0 && stream.time_base.num > 0) {
            // count frames in span × time base seconds
            int num = 0;
            int den = 0;
            FFmpeg().av_reduce(&num, &den, scan.count * stream.time_base.den, span * stream.time_base.num,
                      std::numeric_limits<int32_t>::max());
            known = RateToScale(AVRational{num, den}, info.dwScale, info.dwRate);
        }
        if (length == 0 && known) {
            length = SpanToPositions(span, stream.time_base, info.dwScale, info.dwRate);
        }
        if (length == 0 && scanned) {
            length = scan.count;
        }
    }
    info.dwLength = static_cast<uint32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<uint32_t>::max()));
    return info;
}

TAviStreamInfo InfoFromAviHeader(const TStreamState& state)
{
    TAviStreamInfo info = state.aviStream->info;
    // Every sample takes at least an 8-byte chunk header in the file; a length beyond that is
    // a damaged header, and believing it would have the import wait for pictures that are not there.
    const uint64_t mostSamples = state.file->fileSize / 8;
    if (info.dwLength > mostSamples) {
        info.dwLength = static_cast<uint32_t>(mostSamples);
    }
    return info;
}

} // namespace

const TAviStreamInfo& TStreamState::EnsureInfo()
{
    if (!info) {
        if (aviStream == nullptr) {
            info = InfoFromContainer(*this);
        } else if (aviStream->hasHeader) {
            info = InfoFromAviHeader(*this);
        } else {
            throw EAviError(TAviError::aeStreamInfo);
        }
    }
    return *info;
}

bool TStreamState::UsableSize() const
{
    // The import works on whole pictures in memory, their rows laid out as a bitmap's: the size
    // must be known and small enough for 32-bit image sizes.
    return width > 0 && height > 0 &&
           FFmpeg().av_image_check_size2(static_cast<unsigned>(width), static_cast<unsigned>(height), INT64_MAX,
                                AV_PIX_FMT_BGR24, 0, nullptr) >= 0 &&
           DibRowBytes(width, 24) * height <= std::numeric_limits<int32_t>::max();
}

} // namespace video_detail

using namespace video_detail;

// ---- TAviFile ----

TAviFile::TAviFile(const std::string& path) : state_(std::make_shared<TFileState>())
{
    state_->path = path;
    state_->format = OpenDemuxer(path);
    if (!state_->format || !IsRegularFile(path, &state_->fileSize)) {
        throw EAviError(TAviError::aeOpenFile);
    }
    state_->isAvi = std::strcmp(state_->format->iformat->name, "avi") == 0;
    if (state_->isAvi) {
        state_->hasAviHeaders = ReadAviHeaders(path, state_->aviHeaders);
    }
}

TAviFile::~TAviFile() = default;
TAviFile::TAviFile(TAviFile&&) noexcept = default;
TAviFile& TAviFile::operator=(TAviFile&&) noexcept = default;

TAviStream TAviFile::GetVideoStream() const
{
    auto stream = std::make_shared<TStreamState>();
    stream->file = state_;
    if (state_->hasAviHeaders) {
        // The stream lists of an AVI file say which stream is the first video, even when its
        // format is missing; FFmpeg makes one stream of each list, in file order.
        const auto& streams = state_->aviHeaders.streams;
        for (size_t i = 0; i < streams.size() && stream->aviStream == nullptr; ++i) {
            if (streams[i].info.fccType == streamtypeVIDEO && i < state_->format->nb_streams &&
                state_->format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
                stream->index = static_cast<int>(i);
                stream->aviStream = &streams[i];
            }
        }
    }
    if (stream->index < 0) {
        stream->index = FirstVideoStream(*state_->format);
    }
    if (stream->index < 0) {
        throw EAviError(TAviError::aeOpenStream);
    }
    stream->width = state_->format->streams[stream->index]->codecpar->width;
    stream->height = state_->format->streams[stream->index]->codecpar->height;
    return TAviStream(stream);
}

// ---- TAviStream ----

TAviStream::TAviStream(std::shared_ptr<TStreamState> state) : state_(std::move(state)) {}
TAviStream::~TAviStream() = default;
TAviStream::TAviStream(TAviStream&&) noexcept = default;
TAviStream& TAviStream::operator=(TAviStream&&) noexcept = default;

TAviStreamInfo TAviStream::Info() const { return state_->EnsureInfo(); }
int TAviStream::Width() const { return state_->width; }
int TAviStream::Height() const { return state_->height; }

size_t TAviStream::FormatSize() const
{
    const TAviStreamHeaders* avi = state_->aviStream;
    if (avi == nullptr) {
        return kBitmapInfoHeaderSize;
    }
    if (!avi->hasFormat) {
        throw EAviError(TAviError::aeFormatSize);
    }
    return avi->format.size();
}

std::vector<uint8_t> TAviStream::ReadFormat() const
{
    const size_t size = FormatSize();
    const TAviStreamHeaders* avi = state_->aviStream;
    if (avi != nullptr) {
        if (!avi->formatComplete) {
            throw EAviError(TAviError::aeFormat);
        }
        return std::vector<uint8_t>(avi->format.begin(), avi->format.begin() + static_cast<std::ptrdiff_t>(size));
    }
    // Other containers keep no bitmap header: describe the stream the way one would.
    const AVCodecParameters& codec = *state_->Stream().codecpar;
    std::vector<uint8_t> format(kBitmapInfoHeaderSize, 0);
    PutLE32(format.data() + BitmapInfoHeader::biSize, kBitmapInfoHeaderSize);
    PutLE32(format.data() + BitmapInfoHeader::biWidth, static_cast<uint32_t>(state_->width));
    PutLE32(format.data() + BitmapInfoHeader::biHeight, static_cast<uint32_t>(state_->height));
    PutLE16(format.data() + BitmapInfoHeader::biPlanes, 1);
    PutLE16(format.data() + BitmapInfoHeader::biBitCount,
            static_cast<uint16_t>(codec.bits_per_coded_sample > 0 ? codec.bits_per_coded_sample : 24));
    PutLE32(format.data() + BitmapInfoHeader::biCompression, codec.codec_tag);
    return format;
}
