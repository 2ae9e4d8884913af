#include "imaging/TBestRemapper.h"

#include <algorithm>
#include <cstring>

namespace {

// The most error per channel a pixel passes on, in levels.
constexpr int32_t MaxError = 24;
// Errors are carried in sixteenths of a level: Floyd-Steinberg's weights are sixteenths.
constexpr int ErrorShift = 4;

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// How many pixels from x on, going by step (1 or -1) within [0, width), keep[] marks as kept:
// most of a frame of a screen recording is. Eight at a time where they all are.
int KeptRun(const uint8_t* keep, int x, int step, int width)
{
    constexpr uint64_t Ones = 0x0101010101010101u;
    constexpr uint64_t Highs = 0x8080808080808080u;
    const auto noneZero = [&](int from) {
        uint64_t word;
        std::memcpy(&word, keep + from, sizeof word);
        return ((word - Ones) & ~word & Highs) == 0;
    };
    int end = x;
    if (step > 0) {
        while (end + 8 <= width && noneZero(end)) {
            end += 8;
        }
        while (end < width && keep[end] != 0) {
            ++end;
        }
        return end - x;
    }
    while (end - 7 >= 0 && noneZero(end - 7)) {
        end -= 8;
    }
    while (end >= 0 && keep[end] != 0) {
        --end;
    }
    return x - end;
}

}  // namespace

TBestRemapper::TBestRemapper(const std::vector<TPaletteEntry>& palette, int width, int32_t closeEnough, int32_t diffusion)
    : palette_(palette), packed_(256), search_(palette), width_(width), closeEnough_(closeEnough), diffusion_(diffusion),
      thisRow_(3 * (static_cast<size_t>(width) + 2)), nextRow_(3 * (static_cast<size_t>(width) + 2))
{
    for (size_t i = 0; i < palette_.size() && i < packed_.size(); ++i) {
        const TPaletteEntry& e = palette_[i];
        packed_[i] = uint32_t(e.peRed) | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16 | uint32_t(i) << 24;
    }
}

void TBestRemapper::Remap(const uint8_t* rgb, int height, uint8_t* out, const uint8_t* keep, const uint8_t* nearest)
{
    StartPicture();
    for (int y = 0; y < height; ++y) {
        RemapNextRow(rgb, out, keep, nearest);
    }
}

void TBestRemapper::StartPicture()
{
    row_ = 0;
    std::fill(thisRow_.begin(), thisRow_.end(), 0);
    std::fill(nextRow_.begin(), nextRow_.end(), 0);
}

void TBestRemapper::RemapNextRow(const uint8_t* rgb, uint8_t* out, const uint8_t* keep, const uint8_t* nearest)
{
    const size_t offset = static_cast<size_t>(row_) * static_cast<size_t>(width_);
    if (palette_.empty()) {
        std::memset(out + offset, 0, static_cast<size_t>(width_));
    } else {
        RemapRow(rgb + 3 * offset, out + offset, keep != nullptr ? keep + offset : nullptr,
                 nearest != nullptr ? nearest + offset : nullptr, (row_ & 1) == 0);
        thisRow_.swap(nextRow_);
        std::fill(nextRow_.begin(), nextRow_.end(), 0);
    }
    ++row_;
}

void TBestRemapper::RemapRow(const uint8_t* rgb, uint8_t* out, const uint8_t* keep, const uint8_t* nearest,
                             bool leftToRight)
{
    const int step = leftToRight ? 1 : -1;
    int x = leftToRight ? 0 : width_ - 1;
    for (int n = 0; n < width_; ++n, x += step) {
        if (keep != nullptr && keep[x] != 0) {
            const int kept = KeptRun(keep, x, step, width_);
            n += kept - 1;
            x += step * (kept - 1);
            continue;
        }
        const uint8_t* pixel = rgb + 3 * x;
        // Error slots are offset by the guard pixel.
        int32_t* carried = thisRow_.data() + 3 * (x + 1);
        const uint32_t plain = nearest != nullptr ? PackedEntry(nearest[x]) : search_.NearestPacked(pixel[0], pixel[1], pixel[2]);
        const int32_t pr = static_cast<int32_t>(plain & 0xFF) - pixel[0];
        const int32_t pg = static_cast<int32_t>((plain >> 8) & 0xFF) - pixel[1];
        const int32_t pb = static_cast<int32_t>((plain >> 16) & 0xFF) - pixel[2];
        // Dithering so small an error would only add noise the eye does not miss.
        if (pr * pr + pg * pg + pb * pb <= closeEnough_) {
            out[x] = static_cast<uint8_t>(plain >> 24);
            continue;
        }
        const int32_t r = Clamp255(pixel[0] + (carried[0] >> ErrorShift));
        const int32_t g = Clamp255(pixel[1] + (carried[1] >> ErrorShift));
        const int32_t b = Clamp255(pixel[2] + (carried[2] >> ErrorShift));
        const uint32_t chosen = search_.NearestPacked(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        out[x] = static_cast<uint8_t>(chosen >> 24);
        const int32_t error[3] = {
            std::clamp(r - static_cast<int32_t>(chosen & 0xFF), -MaxError, MaxError) * diffusion_,
            std::clamp(g - static_cast<int32_t>((chosen >> 8) & 0xFF), -MaxError, MaxError) * diffusion_,
            std::clamp(b - static_cast<int32_t>((chosen >> 16) & 0xFF), -MaxError, MaxError) * diffusion_,
        };
        // Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below; the
        // result is in sixteenths of sixteenths, brought back to sixteenths.
        int32_t* ahead = carried + 3 * step;
        int32_t* below = nextRow_.data() + 3 * (x + 1);
        int32_t* belowBehind = below - 3 * step;
        int32_t* belowAhead = below + 3 * step;
        for (int c = 0; c < 3; ++c) {
            ahead[c] += error[c] * 7 >> ErrorShift;
            belowBehind[c] += error[c] * 3 >> ErrorShift;
            below[c] += error[c] * 5 >> ErrorShift;
            belowAhead[c] += error[c] >> ErrorShift;
        }
    }
}
