/*
 * Feeds every added picture to two collectors at once: an exact set of distinct colours kept in
 * order of first appearance, and the perceptual quantiser. Build returns the exact colours while
 * they still fit maxExactColors_, and asks the quantiser otherwise. Once the exact set overflows
 * it is dropped for good, so later pictures only feed the quantiser.
 */
#include "imaging/TBestPalette.h"

#include "platform/PerceptualQuantizer.h"

#include <algorithm>

namespace {

// libimagequant's default, the one pngquant uses: the slower settings buy little on photographs.
constexpr int QuantizerSpeed = 4;

// Red goes in the low byte; Build unpacks in the same order, so a colour round-trips unchanged.
uint32_t PackRGB(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

}  // namespace

// The quantiser is built with the clamped maxColors_, so a request of 300 colours becomes 256 and
// one of 0 becomes 2.
TBestPalette::TBestPalette(int maxColors, int maxExactColors)
    : maxColors_(std::clamp(maxColors, 2, 256)), maxExactColors_(std::clamp(maxExactColors, 1, 256)), quantizer_(std::make_unique<TPerceptualQuantizer>(maxColors_, QuantizerSpeed))
{
}

TBestPalette::~TBestPalette() = default;

void TBestPalette::AddPicture(const uint8_t* rgb, int width, int height, const uint8_t* importance)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    CountColors(rgb, static_cast<size_t>(width) * static_cast<size_t>(height), importance);
    quantizer_->AddPicture(rgb, width, height, importance);
}

void TBestPalette::AddPictureSample(const uint8_t* rgb, int width, int height, const uint8_t* importance)
{
    // Narrower than SampleStep would give a sampled width of 0, so the whole picture is added
    // instead.
    if (width < SampleStep || height <= 0) {
        AddPicture(rgb, width, height, importance);
        return;
    }
    CountColors(rgb, static_cast<size_t>(width) * static_cast<size_t>(height), importance);
    const int sampledWidth = width / SampleStep;
    const size_t sampledCount = static_cast<size_t>(sampledWidth) * static_cast<size_t>(height);
    std::vector<uint8_t> sampledRgb(3 * sampledCount);
    std::vector<uint8_t> sampledImportance(importance != nullptr ? sampledCount : 0);
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        const size_t sampledRow = static_cast<size_t>(y) * static_cast<size_t>(sampledWidth);
        // With SampleStep 2 and phase 1, row 0 starts at column 1 and row 1 at column 0. The next
        // picture, at phase 2, starts row 0 at column 0. The last index stays below width even for
        // odd widths.
        const size_t first = row + static_cast<size_t>((y + samplePhase_) % SampleStep);
        for (int j = 0; j < sampledWidth; ++j) {
            const size_t i = first + SampleStep * static_cast<size_t>(j);
            std::copy_n(rgb + 3 * i, 3, sampledRgb.data() + 3 * (sampledRow + j));
            if (importance != nullptr) {
                sampledImportance[sampledRow + j] = importance[i];
            }
        }
    }
    ++samplePhase_;
    quantizer_->AddPicture(sampledRgb.data(), sampledWidth, height, importance != nullptr ? sampledImportance.data() : nullptr);
}

void TBestPalette::CountColors(const uint8_t* rgb, size_t count, const uint8_t* importance)
{
    // Counting stops as soon as the set has overflowed.
    for (size_t i = 0; i < count && !tooMany_; ++i) {
        if (importance != nullptr && importance[i] == 0) {
            continue;
        }
        const uint32_t color = PackRGB(rgb + 3 * i);
        if (seen_.insert(color).second) {
            order_.push_back(color);
            // One colour over the limit frees the set; tooMany_ is never reset.
            if (static_cast<int>(order_.size()) > maxExactColors_) {
                tooMany_ = true;
                seen_.clear();
                order_.clear();
            }
        }
    }
}

std::vector<TPaletteEntry> TBestPalette::Build(int colors)
{
    if (!tooMany_) {
        // Few colours: every one kept exactly (the quantiser would move them by its rounding).
        std::vector<TPaletteEntry> exact;
        exact.reserve(order_.size());
        for (const uint32_t color : order_) {
            exact.push_back(TPaletteEntry{uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), 0});
        }
        return exact;
    }
    return quantizer_->Palette(colors);
}
