#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Formats other than GIF that an animation can be written as.
enum class TAnimationFileFormat { WebP, APNG, MP4, WebM };

// How an animation file is to be made. Screens come as 0xAARRGGBB words (alpha not premultiplied),
// rows from the top, Width × Height of them.
struct TAnimationFileSettings {
    int Width = 0;
    int Height = 0;
    // Passes the player makes, 0 for ever (what a GIF's loop count means to this program's player).
    int PlayCount = 0;
    // Every pixel exactly as given; otherwise Quality decides.
    bool Lossless = true;
    // 1 to 100: the higher, the closer to the screens and the larger the file.
    int Quality = 75;
    // Videos have no transparency: what shows through transparent pixels (0xRRGGBB).
    uint32_t Background = 0xFFFFFF;
    // The unit of every time given to the writer, as ticks a second: 100 for a GIF's hundredths,
    // 1000 for the milliseconds of WebP and of APNG as read.
    int TicksPerSecond = 100;
    // Screens a second on average, as a fraction (0 / 0 when unknown): video encoders share their
    // bits out by it, so a rate far from the screens' own makes each picture worse or larger.
    int64_t ScreenCount = 0;
    int64_t Ticks = 0;
};

// Writes one animation file in memory, screen after screen, each with the time it starts. Times
// are ticks (TicksPerSecond) from the start and never go back. Failures raise Exception
// subclasses with a message for the user; a writer dropped before Finish leaves nothing behind.
class TAnimationFileWriter {
public:
    virtual ~TAnimationFileWriter() = default;
    // Shows screen (Width × Height pixels) from `start` until the next screen or the end.
    virtual void Add(const uint32_t* screen, int64_t start) = 0;
    // The last screen ends at `end`; the whole file's bytes.
    virtual std::vector<uint8_t> Finish(int64_t end) = 0;
};

// A writer for the format; fails (EInvalidGraphicOperation) when the settings do not suit it.
std::unique_ptr<TAnimationFileWriter> MakeAnimationFileWriter(TAnimationFileFormat format,
                                                              const TAnimationFileSettings& settings);
