#include "platform/PaletteSearch.h"

#include <algorithm>
#include <limits>

namespace {

// Squared distance from a channel value to the nearest and to the farthest value of [low, high].
inline int NearDistance(int value, int low, int high)
{
    const int d = value < low ? low - value : (value > high ? value - high : 0);
    return d * d;
}

inline int FarDistance(int value, int low, int high)
{
    const int d = std::max(value - low, high - value);
    return d * d;
}

} // namespace

TPaletteSearch::TPaletteSearch(const std::vector<TPaletteEntry>& entries)
    : cells_(static_cast<size_t>(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis), kUnbuilt)
{
    const size_t count = std::min<size_t>(entries.size(), 256);
    red_.reserve(count);
    green_.reserve(count);
    blue_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        red_.push_back(entries[i].peRed);
        green_.push_back(entries[i].peGreen);
        blue_.push_back(entries[i].peBlue);
    }
}

TPaletteSearch::TPaletteSearch(const HPALETTE& palette)
    : TPaletteSearch(palette ? palette->Entries() : std::vector<TPaletteEntry>{})
{
}

uint32_t TPaletteSearch::BuildCell(int cell)
{
    const int step = 1 << kCellShift;
    const int r0 = ((cell >> (2 * kCellBits)) & (kCellsPerAxis - 1)) * step;
    const int g0 = ((cell >> kCellBits) & (kCellsPerAxis - 1)) * step;
    const int b0 = (cell & (kCellsPerAxis - 1)) * step;
    const int r1 = r0 + step - 1;
    const int g1 = g0 + step - 1;
    const int b1 = b0 + step - 1;

    const size_t count = red_.size();
    // Any colour of the cell is at most `bound` away from some entry, so an entry whose nearest
    // possible distance exceeds it can never win (nor tie) for a colour in this cell.
    int bound = std::numeric_limits<int>::max();
    std::vector<int> near(count);
    for (size_t i = 0; i < count; ++i) {
        near[i] = NearDistance(red_[i], r0, r1) + NearDistance(green_[i], g0, g1) + NearDistance(blue_[i], b0, b1);
        const int far = FarDistance(red_[i], r0, r1) + FarDistance(green_[i], g0, g1) + FarDistance(blue_[i], b0, b1);
        bound = std::min(bound, far);
    }
    const uint32_t offset = static_cast<uint32_t>(candidates_.size());
    for (size_t i = 0; i < count; ++i) {
        if (near[i] <= bound) {
            candidates_.push_back(static_cast<uint8_t>(i));
        }
    }
    const uint32_t length = static_cast<uint32_t>(candidates_.size()) - offset;
    const uint32_t span = (offset << 9) | length;
    cells_[static_cast<size_t>(cell)] = span;
    return span;
}

int TPaletteSearch::SearchCandidates(uint32_t span, uint8_t r, uint8_t g, uint8_t b) const
{
    const uint8_t* candidate = candidates_.data() + (span >> 9);
    const uint8_t* end = candidate + (span & 0x1FF);
    int best = *candidate;
    int bestDistance = std::numeric_limits<int>::max();
    for (; candidate != end; ++candidate) {
        const int i = *candidate;
        const int dr = red_[static_cast<size_t>(i)] - r;
        const int dg = green_[static_cast<size_t>(i)] - g;
        const int db = blue_[static_cast<size_t>(i)] - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
