#pragma once

#include "platform/Palette.h"

#include <cstdint>
#include <memory>
#include <vector>

// Chooses a palette for one or more true-colour pictures in a perceptual colour space: median cut
// refined by k-means iterations, each colour weighted by how visible an error in it would be. The
// pictures added together get one palette that serves them all (the frames of a scene).
//
// Pixels are red, green, blue byte triples, rows from the top without padding. An importance
// byte per pixel (optional) weighs pixels: 0 leaves a pixel out of the choice altogether (a
// transparent one, or one that a later frame does not redraw), 255 counts it fully.
class TPerceptualQuantizer {
public:
    // maxColors: 2..256. speed: 1 (slowest, best) .. 10 (fastest).
    TPerceptualQuantizer(int maxColors, int speed);
    ~TPerceptualQuantizer();
    TPerceptualQuantizer(const TPerceptualQuantizer&) = delete;
    TPerceptualQuantizer& operator=(const TPerceptualQuantizer&) = delete;

    void AddPicture(const uint8_t* rgb, int width, int height, const uint8_t* importance = nullptr);
    bool Empty() const { return pictures_ == 0; }

    // The palette for everything added so far: at most maxColors entries, fewer when the pictures
    // have fewer colours (then exactly their colours). Empty when nothing was added. Fails with
    // EOutOfMemory when the quantiser cannot have its memory, EPlatformError on other failures.
    std::vector<TPaletteEntry> Palette() { return Palette(maxColors_); }
    // The same with at most `colors` entries (2..the quantiser's maxColors).
    std::vector<TPaletteEntry> Palette(int colors);

private:
    struct TState;
    std::unique_ptr<TState> state_;
    int maxColors_;
    int pictures_ = 0;
};
