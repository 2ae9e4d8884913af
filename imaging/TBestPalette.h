#pragma once

#include "platform/Palette.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class TPerceptualQuantizer;

// The palette of the "Best quality" reduction for one picture or for the frames of one scene.
// Pictures with no more colours than the palette may hold keep exactly their colours; others get a
// palette chosen in a perceptual colour space (TPerceptualQuantizer).
//
// Pixels are red, green, blue triples without row padding; an importance byte per pixel
// (optional) of 0 leaves the pixel out (transparent, or not redrawn).
class TBestPalette {
public:
    // At most 255 chosen colours by default: the last index stays free for a transparent colour,
    // which a mask or the optimiser's merge pass may need later. A picture of exactly 256 colours
    // keeps them all unless told otherwise: approximating it would cost more than that room is worth.
    static constexpr int DefaultColors = 255;
    static constexpr int DefaultExactColors = 256;

    explicit TBestPalette(int maxColors = DefaultColors, int maxExactColors = DefaultExactColors);
    ~TBestPalette();
    TBestPalette(const TBestPalette&) = delete;
    TBestPalette& operator=(const TBestPalette&) = delete;

    void AddPicture(const uint8_t* rgb, int width, int height, const uint8_t* importance = nullptr);
    // The same, for a picture whose colours are mostly known already (a later one of a scene):
    // the quantiser, the costly part, takes every SampleStep-th pixel of each row only, starting a
    // column further on every row and every picture, so that the pixels left out change. Exact
    // colours are all counted still.
    void AddPictureSample(const uint8_t* rgb, int width, int height, const uint8_t* importance = nullptr);
    // The palette of everything added: its exact colours in order of first appearance when there
    // are no more than maxExactColors, otherwise at most maxColors chosen ones. Empty when no
    // pixel counted.
    std::vector<TPaletteEntry> Build() { return Build(maxColors_); }
    // The same with at most `colors` chosen ones (2..maxColors); exact colours stay as they are.
    std::vector<TPaletteEntry> Build(int colors);
    // True while everything added has no more colours than maxExactColors: Build then gives
    // every one of them exactly.
    bool KeepsEveryColour() const { return !tooMany_; }

    static constexpr int SampleStep = 2;

private:
    void CountColors(const uint8_t* rgb, size_t count, const uint8_t* importance);

    int maxColors_;
    int maxExactColors_;
    std::unique_ptr<TPerceptualQuantizer> quantizer_;
    // The distinct colours seen, as long as they fit; cleared once there are too many.
    std::unordered_set<uint32_t> seen_;
    std::vector<uint32_t> order_;
    bool tooMany_ = false;
    // The first sample starts on the second pixel of the first row. Either start would do; this
    // one measured a little smaller at the same PSNR on ten of the bench's twelve clip runs (the
    // other start put one clip's size 1.6 % higher, along the same size and PSNR curve).
    int samplePhase_ = 1;
};
