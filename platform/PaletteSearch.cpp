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
    : coarseCells_(size_t(1) << (3 * kCoarseBits)),
      fineCells_(size_t(1) << (3 * kFineBits)),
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

TPaletteSearch::Box TPaletteSearch::CellBox(int cell, int bits)
{
    const int perAxis = 1 << bits;
    const int step = 1 << (8 - bits);
    const int r0 = ((cell >> (2 * bits)) & (perAxis - 1)) * step;
    const int g0 = ((cell >> bits) & (perAxis - 1)) * step;
    const int b0 = (cell & (perAxis - 1)) * step;
    return Box{r0, g0, b0, r0 + step - 1, g0 + step - 1, b0 + step - 1};
}

template <typename EntryAt>
TPaletteSearch::CellList TPaletteSearch::ListCandidates(const Box& box, size_t count, EntryAt entryAt)
{
    // Any colour of the box is at most `bound` away from some entry, so an entry whose nearest
    // possible distance exceeds it can never win (nor tie) for a colour in the box.
    int bound = std::numeric_limits<int>::max();
    scratch_.clear();
    for (size_t i = 0; i < count; ++i) {
        const Candidate& e = entryAt(i);
        const int near = NearDistance(e.red, box.r0, box.r1) + NearDistance(e.green, box.g0, box.g1) +
                         NearDistance(e.blue, box.b0, box.b1);
        const int far = FarDistance(e.red, box.r0, box.r1) + FarDistance(e.green, box.g0, box.g1) +
                        FarDistance(e.blue, box.b0, box.b1);
        bound = std::min(bound, far);
        if (near <= bound) {
            scratch_.push_back(Candidate{e.red, e.green, e.blue, e.index, near});
        }
    }
    const size_t offset = candidates_.size();
    for (const Candidate& c : scratch_) {
        if (c.nearDistance <= bound) {
            candidates_.push_back(c);
        }
    }
    // Nearest-possible first (index order among equals), so the search can stop early.
    std::stable_sort(candidates_.begin() + static_cast<std::ptrdiff_t>(offset), candidates_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.nearDistance < b.nearDistance; });
    return CellList{static_cast<uint32_t>(offset), static_cast<uint32_t>(candidates_.size() - offset)};
}

const TPaletteSearch::CellList& TPaletteSearch::CoarseCell(int cell)
{
    CellList& list = coarseCells_[static_cast<size_t>(cell)];
    if (list.start == kUnbuilt) {
        Candidate candidate{};
        list = ListCandidates(CellBox(cell, kCoarseBits), entries_.size(), [&](size_t i) -> const Candidate& {
            const Entry& e = entries_[i];
            candidate = Candidate{e.red, e.green, e.blue, static_cast<int32_t>(i), 0};
            return candidate;
        });
    }
    return list;
}

void TPaletteSearch::BuildFineCell(int cell)
{
    // The fine cell's coarse cell: the top bits of each channel index.
    constexpr int drop = kFineBits - kCoarseBits;
    constexpr int fineMask = (1 << kFineBits) - 1;
    const int r = (cell >> (2 * kFineBits)) & fineMask;
    const int g = (cell >> kFineBits) & fineMask;
    const int b = cell & fineMask;
    const int coarse = ((r >> drop) << (2 * kCoarseBits)) | ((g >> drop) << kCoarseBits) | (b >> drop);
    const CellList parent = CoarseCell(coarse);
    // Copied out: listing the fine candidates appends to candidates_, which may move it.
    std::vector<Candidate> parentCandidates(candidates_.begin() + parent.start,
                                            candidates_.begin() + parent.start + parent.length);
    // The coarse list is sorted by distance, not by index; restore index order so that the
    // fine list's order among equal distances is still the palette's.
    std::sort(parentCandidates.begin(), parentCandidates.end(),
              [](const Candidate& x, const Candidate& y) { return x.index < y.index; });
    fineCells_[static_cast<size_t>(cell)] = ListCandidates(
        CellBox(cell, kFineBits), parentCandidates.size(), [&](size_t i) -> const Candidate& { return parentCandidates[i]; });
}

int TPaletteSearch::SearchCandidates(const CellList& list, uint8_t r, uint8_t g, uint8_t b) const
{
    const Candidate* candidate = candidates_.data() + list.start;
    const Candidate* end = candidate + list.length;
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
