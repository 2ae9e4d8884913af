#pragma once

// Shared between the parts of the video reader; FFmpeg's headers stay behind this file. FFmpeg is
// called through the table of FFmpegLibrary.h, loaded when the first file is opened.

#include "platform/AviHeaders.h"
#include "platform/FFmpegLibrary.h"
#include "platform/VideoFileReader.h"

#include <memory>
#include <optional>
#include <string>

namespace video_detail {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { FFmpeg().avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { FFmpeg().avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { FFmpeg().av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { FFmpeg().av_frame_free(&frame); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { FFmpeg().sws_freeContext(context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

// Opens a file for demuxing and reads its streams' parameters; nullptr when that fails (also when
// FFmpeg cannot be loaded). Only local files and only the container formats the import offers are
// read.
FormatPtr OpenDemuxer(const std::string& path);

// The first stream of a file that is a video (cover pictures are not), or -1.
int FirstVideoStream(const AVFormatContext& format);

struct TFileState {
    std::string path;
    FormatPtr format;       // kept open until the file is released
    uint64_t fileSize = 0;
    bool isAvi = false;
    bool hasAviHeaders = false;
    TAviHeaders aviHeaders;
};

struct TStreamState {
    std::shared_ptr<TFileState> file;
    int index = -1;                               // FFmpeg's stream index
    const TAviStreamHeaders* aviStream = nullptr;  // its entry in the AVI header list, if found
    int width = 0;
    int height = 0;
    std::optional<TAviStreamInfo> info;           // worked out by the first Info()

    const AVStream& Stream() const { return *file->format->streams[index]; }
    const TAviStreamInfo& EnsureInfo();
    bool UsableSize() const;
};

// Scans the stream's packets without decoding: how many there are and the time they span.
struct TPacketScan {
    int64_t count = 0;
    int64_t first = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;  // largest timestamp plus duration
};
bool ScanPackets(const std::string& path, int index, TPacketScan& scan);

} // namespace video_detail
