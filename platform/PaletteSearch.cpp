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
    : cells_(static_cast<size_t>(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis), kUnbuilt),
      cacheColors_(size_t(1) << kCacheBits, 0xFFFFFFFFu),
      cacheIndices_(size_t(1) << kCacheBits, 0)
{
    const size_t count = std::min<size_t>(entries.size(), 256);
    entries_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        entries_.push_back(Entry{entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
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

    // Any colour of the cell is at most `bound` away from some entry, so an entry whose nearest
    // possible distance exceeds it can never win (nor tie) for a colour in this cell.
    int bound = std::numeric_limits<int>::max();
    std::vector<Candidate> found;
    found.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const int near = NearDistance(e.red, r0, r1) + NearDistance(e.green, g0, g1) + NearDistance(e.blue, b0, b1);
        const int far = FarDistance(e.red, r0, r1) + FarDistance(e.green, g0, g1) + FarDistance(e.blue, b0, b1);
        bound = std::min(bound, far);
        if (near <= bound) {
            found.push_back(Candidate{e.red, e.green, e.blue, static_cast<int32_t>(i), near});
        }
    }
    const uint32_t offset = static_cast<uint32_t>(candidates_.size());
    for (const Candidate& c : found) {
        if (c.nearDistance <= bound) {
            candidates_.push_back(c);
        }
    }
    // Nearest-possible first (index order among equals), so the search can stop early.
    std::stable_sort(candidates_.begin() + offset, candidates_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.nearDistance < b.nearDistance; });
    const uint32_t length = static_cast<uint32_t>(candidates_.size()) - offset;
    const uint32_t span = (offset << 9) | length;
    cells_[static_cast<size_t>(cell)] = span;
    return span;
}

int TPaletteSearch::SearchCandidates(uint32_t span, uint8_t r, uint8_t g, uint8_t b) const
{
    const Candidate* candidate = candidates_.data() + (span >> 9);
    const Candidate* end = candidate + (span & 0x1FF);
    int best = candidate->index;
    int bestDistance = std::numeric_limits<int>::max();
    for (; candidate != end; ++candidate) {
        // No later candidate can come closer than its nearest possible distance; equal distances
        // still have to be looked at, for the first-entry rule.
        if (candidate->nearDistance > bestDistance) {
            break;
        }
        const int dr = candidate->red - r;
        const int dg = candidate->green - g;
        const int db = candidate->blue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance || (distance == bestDistance && candidate->index < best)) {
            bestDistance = distance;
            best = candidate->index;
        }
    }
    return best;
}
