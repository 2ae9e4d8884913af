#include "imaging/TBestPalette.h"

#include "platform/PerceptualQuantizer.h"

#include <algorithm>

namespace {

// libimagequant's default, the one pngquant uses: the slower settings buy little on photographs.
constexpr int QuantizerSpeed = 4;

uint32_t PackRGB(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

}  // namespace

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

void TBestPalette::CountColors(const uint8_t* rgb, size_t count, const uint8_t* importance)
{
    for (size_t i = 0; i < count && !tooMany_; ++i) {
        if (importance != nullptr && importance[i] == 0) {
            continue;
        }
        const uint32_t color = PackRGB(rgb + 3 * i);
        if (seen_.insert(color).second) {
            order_.push_back(color);
            if (static_cast<int>(order_.size()) > maxExactColors_) {
                tooMany_ = true;
                seen_.clear();
                order_.clear();
            }
        }
    }
}

std::vector<TPaletteEntry> TBestPalette::Build()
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
    return quantizer_->Palette();
}
