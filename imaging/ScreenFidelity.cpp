/*
 * Adds one peak signal-to-noise ratio per compared screen, over the red, green and blue bytes, so
 * MeanDecibels can average them.
 */
#include "imaging/ScreenFidelity.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kChannels = 3;
constexpr double kPeakSquared = 255.0 * 255.0;

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

}  // namespace

void ScreenFidelity::Compare(const uint32_t* shown, const uint32_t* source, size_t pixels)
{
    uint64_t squared = 0;
    for (size_t i = 0; i < pixels; ++i) {
        // Pixels whose low 24 bits match add no error and are skipped; the alpha byte never
        // counts.
        if (((shown[i] ^ source[i]) & 0xFFFFFFu) == 0) {
            continue;
        }
        for (const int shift : {16, 8, 0}) {
            const int difference = Channel(shown[i], shift) - Channel(source[i], shift);
            squared += static_cast<uint64_t>(difference * difference);
        }
    }
    // A screen without error, or with no pixels, counts as ExactDecibels.
    double decibels = ExactDecibels;
    if (squared > 0 && pixels > 0) {
        const double meanSquared = static_cast<double>(squared) / static_cast<double>(kChannels * pixels);
        // Mean over three channels a pixel, capped: one channel off by 1 in 1000 pixels gives
        // 10·log10(65025 × 3000) ≈ 82.9 dB.
        decibels = std::min(ExactDecibels, 10.0 * std::log10(kPeakSquared / meanSquared));
    }
    decibels_ += decibels;
    ++screens_;
}
