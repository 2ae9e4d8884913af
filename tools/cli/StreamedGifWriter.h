#pragma once

#include "gif/GIFImage.h"
#include "platform/ReplaceFileContents.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A GIF written part by part as an animation is made: each part (frames the best reduction made,
// ending where a scene ends) is optimised and written before the next is made, so memory holds one
// part however long the animation. Parts after the first get no global table (another part's
// frames do not share it); the first frame of a part shows its whole picture, so the file plays as
// one made whole would.

// How many bytes of frame pixels a part may gather: up to 64 MiB, or an eighth of the memory budget.
size_t StreamedPartBytes();

// Standard output ("-") or a file that takes OUT's place only once everything is written.
class StreamedOutput {
public:
    explicit StreamedOutput(const std::string& fileName);
    void Write(const uint8_t* data, size_t size);
    void Commit();

private:
    std::optional<TFileContentsReplacement> file_;
};

struct StreamedGifSettings {
    int Quality = 0;  // the best reduction's
    int Delay = 0;    // for frames made without one
    int Loop = 0;
};

// Optimises each part and writes it; a part waits for the next, so that the last one is known
// (a still, a single frame, is stored exactly as quantised, as make stores it).
class PartWriter {
public:
    PartWriter(const StreamedGifSettings& settings, StreamedOutput& output, int width, int height);

    void Take(std::unique_ptr<TGIFImage> part, bool keptEveryColour);
    // Writes the last part and the trailer; fails (EInvalidGraphic `noFrames`) when no part came.
    void Finish(const std::string& noFrames);

private:
    void WritePending(bool last);

    StreamedGifSettings settings_;
    StreamedOutput& output_;
    int width_;
    int height_;
    bool first_ = true;
    std::unique_ptr<TGIFImage> pending_;
    bool pendingKeptEveryColour_ = false;
};
