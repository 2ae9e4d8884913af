#pragma once

#include "platform/AviFormat.h"
#include "platform/TPackedDib.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reading the pictures of a video file (AVI, and MP4, MOV, MKV and WebM files) through FFmpeg,
// in the shape of the classic AVI file interface that the import is written against: a file, its
// first video stream with the stream's header and format, and a frame getter that hands out the
// picture at each position as a packed device-independent bitmap. Each step fails with its own
// message (EAviError); objects release what they hold when they go, so declaring them in the
// order of the steps releases them in the reverse order on every path:
//
//   TAviFile file(path);                              // "Failed to open AVI file"
//   TAviStream stream = file.GetVideoStream();        // "Failed to open AVI stream"
//   TAviStreamInfo info = stream.Info();              // "Failed to get AVI stream info"
//   std::vector<uint8_t> format = stream.ReadFormat();// "Failed to get AVI stream format size"
//                                                     //   / "Failed to get AVI stream format"
//   TAviFrameGetter frames = stream.GetFrameOpen();   // "Failed to start AVI stream"
//                                                     //   / "Failed to start AVI decompression"
//   const TPackedDib& dib = frames.GetFrame(p);       // "Failed to decompress AVI frame"
//
// Positions: a sample lasts Scale / Rate seconds, and the stream's pictures occupy the positions
// Start to Start + Length - 1. For AVI files scale, rate, start and length are the stream
// header's own. For other files the rate and scale come from the stream's average frame rate
// and the length from its duration. Frame i of the video is at the position of its time, so
// GetFrame(p) gives the picture showing at position p: the last picture whose position is p or
// before (a gap left by a dropped frame or a variable frame rate repeats the picture before it).

namespace video_detail {
struct TFileState;
struct TStreamState;
struct TDecoderState;
} // namespace video_detail

class TAviStream;
class TAviFrameGetter;

class TAviFile {
public:
    // Opens and examines the file; fails when it is no video file we read (AVI, MP4/MOV,
    // Matroska/WebM) or cannot be read at all.
    explicit TAviFile(const std::string& path);
    ~TAviFile();
    TAviFile(TAviFile&&) noexcept;
    TAviFile& operator=(TAviFile&&) noexcept;

    // The first video stream; fails when the file has none (sound only, say). In AVI files that
    // is the first stream whose header says 'vids'.
    TAviStream GetVideoStream() const;

private:
    std::shared_ptr<video_detail::TFileState> state_;
};

class TAviStream {
public:
    ~TAviStream();
    TAviStream(TAviStream&&) noexcept;
    TAviStream& operator=(TAviStream&&) noexcept;

    // The stream's header; fails when an AVI file's header for the stream is missing or short.
    TAviStreamInfo Info() const;
    // Width and height of the pictures GetFrame delivers.
    int Width() const;
    int Height() const;

    // The stream's format: a 40-byte bitmap information header, for AVI files followed by what
    // the file stores after it (the colour table of a palette video). FormatSize fails when the
    // file holds no format for the stream, ReadFormat also when the stored format is cut short.
    size_t FormatSize() const;
    std::vector<uint8_t> ReadFormat() const;

    // Starts reading the stream from its beginning ("Failed to start AVI stream" when the file
    // cannot be read again) and opens its decoder ("Failed to start AVI decompression" when
    // there is none for the codec, or the picture size is unknown or too large for a bitmap).
    TAviFrameGetter GetFrameOpen() const;

private:
    friend class TAviFile;
    explicit TAviStream(std::shared_ptr<video_detail::TStreamState> state);
    std::shared_ptr<video_detail::TStreamState> state_;
};

// A picture of the stream with the time it starts, in hundredths of a second from the video's
// start: the presentation time rounded to the nearest hundredth (a half rounds up).
struct TTimedPicture {
    const TPackedDib* Picture = nullptr;  // valid until the getter's next call
    int64_t StartHundredths = 0;
};

class TAviFrameGetter {
public:
    ~TAviFrameGetter();
    TAviFrameGetter(TAviFrameGetter&&) noexcept;
    TAviFrameGetter& operator=(TAviFrameGetter&&) noexcept;

    // The picture at position p (Start <= p < Start + Length), decoded and converted: palette
    // pictures as 8 bits per pixel with their 256-entry colour table, all others as 24 bits per
    // pixel, always at the stream's width and height. The reference stays valid until the next
    // call. Reading forwards decodes each picture once; going back starts over from the
    // beginning. Fails when no picture can be had for p: outside the stream, nothing decodable up
    // to it, or the file ends early (cut short or unreadable) before p.
    const TPackedDib& GetFrame(int64_t position);

    // The pictures one after another, each once, in the order they show and with the time each
    // starts: for a video whose pictures are not evenly spaced (a variable frame rate, dropped
    // frames), where positions would repeat some pictures and skip others. The first picture
    // starts at 0 (a video opens with it however late its time); later ones never start before
    // the one before, and pictures past the stream's length are not given. False after the last
    // picture; fails as GetFrame does when no picture can be decoded at all, or when the file
    // breaks off (cut short or unreadable) before its length. Use either this or GetFrame on one
    // getter.
    bool NextPicture(TTimedPicture& picture);
    // Before the first NextPicture: start at the key picture on show at `hundredths` (counted from
    // the stream's start) instead of the first, so that a stretch late in a long video does not
    // decode everything before it. The pictures keep their times in the whole video, the first
    // one too. A file that cannot seek, or whose seek lands after that time, is read from its
    // beginning as without the call.
    void StartNear(int64_t hundredths);
    // When the stream ends (the position after its last), in hundredths from its start.
    int64_t EndHundredths() const;
    // From now on NextPicture gives its pictures scaled to width x height (both at least 1), all
    // as 24 bits per pixel: a scaled palette picture blends its colours.
    void ScaleTo(int width, int height);

private:
    friend class TAviStream;
    explicit TAviFrameGetter(std::unique_ptr<video_detail::TDecoderState> state);
    std::unique_ptr<video_detail::TDecoderState> state_;
};
