#pragma once

#include "imaging/VideoImportOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TGIFImage;
class TPackedDib;

// True for the names of the video files the import reads: ".avi", ".mp4", ".mov", ".webm" and
// ".mkv", in any letter case.
bool HasVideoExtension(const std::string& fileName);

// Called as each picture is decoded with how far the decoding is, as a step from 0 to count - 1 of
// the stretch taken (StretchPictureCount), by the picture's time; returning false stops the
// decoding, and the frames made until then are kept.
using TVideoImportStep = std::function<bool(int index, int count)>;

// Turns the first video stream of a video file (AVI, or MP4, MOV, MKV and WebM) into GIF frames.
//
// Opening the file examines its stream and prepares the decoder; it fails with the video reader's
// message for the step that went wrong ("Failed to open AVI file", "Failed to open AVI stream",
// ...). The file stays open, with its decoder, until the object goes, so that whoever imports can
// keep it until the frames have found their place; it is released in the reverse order of
// opening: decoder, format, stream, file.
class TVideoImport {
public:
    explicit TVideoImport(const std::string& path);
    ~TVideoImport();
    TVideoImport(const TVideoImport&) = delete;
    TVideoImport& operator=(const TVideoImport&) = delete;

    // The number of pictures the stream holds, each one frame.
    int FrameCount() const;

    // From now on ReadFrames encodes the pictures with the "Best quality" reduction at this
    // quality (1..100) as one animation (TBestAnimationEncoder): scenes share palettes, pixels that
    // hardly change keep their index and frames that repeat the one before are merged with it.
    void UseBestQuality(int quality);

    // The size of the stream's pictures.
    int Width() const;
    int Height() const;
    // How long the video plays, in hundredths of a second.
    int64_t DurationHundredths() const;

    // From now on ReadFrames and StreamBestFrames take only the stretch, rate and size the
    // options ask for (TVideoImportOptions); the defaults take the whole video as it is.
    void SetOptions(const TVideoImportOptions& options);
    const TVideoImportOptions& Options() const { return options_; }
    // The size of the frames the options make.
    int FrameWidth() const;
    int FrameHeight() const;
    // How many frames the options make at most: the pictures of the stretch (in proportion to
    // the whole video's), with the one on show at its start, at most the rate cap's; every
    // picture without options.
    int EstimatedFrameCount() const;
    // The pictures decoded for the options' stretch (in proportion to the whole video's, with the
    // one on show at its start): what the progress of ReadFrames and StreamBestFrames counts, so
    // that it runs from the stretch's start to its end.
    int StretchPictureCount() const;

    // The memory the import takes until its frames have joined an animation (EstimatedFrameCount
    // frames of FrameWidth x FrameHeight, and the stream's pictures as decoded): each frame's pixels,
    // held by the document ReadFrames makes and again by the animation they join (whose
    // optimisation and saving copy them once more), and the pictures the decoding and the
    // reduction work on beside them (with the "Best quality" reduction, the encoder's scenes). A
    // declared frame rate decides the count, so a small file can ask for any amount.
    uint64_t EstimatedBytes() const;
    // Fails with EOutOfMemory, naming the frames and their size, when EstimatedBytes is more than
    // the memory budget (MemoryBudget). ReadFrames checks it before it decodes anything.
    void CheckMemory() const;

    // Decodes the pictures of the stream in order (every one, or those the options pick, scaled
    // as they ask) into a new document of as many frames, each reduced to the 216-colour cube with Floyd-Steinberg dithering unless it is a palette
    // picture, which keeps its colours. Each picture starts at its time in the video rounded to
    // the hundredth (counted from the stretch's start) and shows until the next one starts
    // (TFrameTimer: pictures less than 2 hundredths after the frame before are merged into it),
    // so the frames last as long as the video or the stretch taken, evenly paced or not. Every frame carries a graphic control extension with its
    // delay; the first also carries a looping extension that loops for ever. A picture
    // that cannot be decoded fails with "Failed to decompress AVI frame", and an import that
    // would need more memory than the budget allows fails before the first picture (CheckMemory).
    std::unique_ptr<TGIFImage> ReadFrames(const TVideoImportStep& step = {});
    // ReadFrames with the "Best quality" reduction for a video of any length: the frames are handed
    // to takePart in parts, each a document of its own as ReadFrames makes it (without the looping
    // extension), as soon as its frames hold about partBytes of pixels (a scene ends there). The
    // import holds a part or two and the encoder's scenes at a time: StreamedBytes.
    // keptEveryColour: every scene so far fitted its palette (KeptEveryColour).
    using TTakePart = std::function<void(std::unique_ptr<TGIFImage> part, bool keptEveryColour)>;
    void StreamBestFrames(size_t partBytes, const TTakePart& takePart, const TVideoImportStep& step = {});
    // What StreamBestFrames holds at most beside the parts handed over, whatever the video's length.
    uint64_t StreamedBytes(size_t partBytes) const;

    // After ReadFrames with the "Best quality" reduction: every scene's colours fitted its palette
    // and show exactly (TBestAnimationEncoder::KeptEveryColour).
    bool KeptEveryColour() const { return everyColourKept_; }

private:
    struct TOpenVideo;

    using TFrameShow = std::function<void(const TPackedDib& picture, uint16_t delay)>;
    // Decodes the pictures in order and hands each frame's picture, its colours in place, to
    // `show` with its delay (several delays for a frame longer than a GIF delay holds).
    void ShowFrames(const TVideoImportStep& step, const TFrameShow& show);
    // Where a picture starting `start` hundredths into the video stands in the progress of
    // `count` steps over the stretch (before it: 0).
    int ProgressIndex(int64_t start, int count) const;
    void AppendFrame(TGIFImage& document, const TPackedDib& picture, uint16_t delay);
    std::unique_ptr<TGIFImage> ReadBestFrames(const TVideoImportStep& step);

    std::unique_ptr<TOpenVideo> video_;
    TVideoImportOptions options_;
    int bestQuality_ = 0;  // 0: the classic fixed reduction
    bool everyColourKept_ = false;
};
