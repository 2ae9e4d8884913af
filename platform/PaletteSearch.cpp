#include "platform/PaletteSearch.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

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

// Smallest value over [low, high] of (c - rival)^2 - (c - owner)^2, which is linear in c: taken at
// one end of the range.
inline int SmallestAdvantage(int owner, int rival, int low, int high)
{
    const auto advantage = [&](int c) { return (c - rival) * (c - rival) - (c - owner) * (c - owner); };
    return std::min(advantage(low), advantage(high));
}

} // namespace

TPaletteSearch::TPaletteSearch(const std::vector<TPaletteEntry>& entries)
    : cells_(static_cast<size_t>(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis), kUnbuilt),
      blocks_(static_cast<uint32_t*>(std::calloc(kBlockCount, sizeof(uint32_t))))
{
    if (blocks_ == nullptr) {
        throw std::bad_alloc();
    }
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

TPaletteSearch::~TPaletteSearch() { std::free(blocks_); }

int TPaletteSearch::NearestInBlock(uint32_t block, uint32_t known, uint8_t r, uint8_t g, uint8_t b)
{
    if (entries_.empty()) {
        return 0;
    }
    if (known == 0) {
        known = ClassifyBlock(block);
        blocks_[block] = known;
        if (known - 1 < 256) {
            return static_cast<int>(known - 1);
        }
    }
    if (known == kSearchCell) {
        const int cell = ((r >> kCellShift) << (2 * kCellBits)) | ((g >> kCellShift) << kCellBits) | (b >> kCellShift);
        return SearchCandidates(CellSpan(cell), r, g, b);
    }
    return SearchShortList(known, r, g, b);
}

uint32_t TPaletteSearch::ClassifyBlock(uint32_t block)
{
    constexpr int kMask = (1 << kBlockBits) - 1;
    constexpr int kStep = 1 << kBlockShift;
    const int r0 = static_cast<int>((block >> (2 * kBlockBits)) & kMask) * kStep;
    const int g0 = static_cast<int>((block >> kBlockBits) & kMask) * kStep;
    const int b0 = static_cast<int>(block & kMask) * kStep;
    const int r1 = r0 + kStep - 1, g1 = g0 + kStep - 1, b1 = b0 + kStep - 1;
    const int cell = ((r0 >> kCellShift) << (2 * kCellBits)) | ((g0 >> kCellShift) << kCellBits) | (b0 >> kCellShift);
    const uint32_t span = CellSpan(cell);

    // Any entry may own the block; the one nearest to its middle leaves the fewest rivals.
    const int owner = SearchCandidates(span, static_cast<uint8_t>(r0 + kStep / 2), static_cast<uint8_t>(g0 + kStep / 2),
                                       static_cast<uint8_t>(b0 + kStep / 2));
    const Entry& o = entries_[static_cast<size_t>(owner)];
    const uint32_t offset = static_cast<uint32_t>(shortLists_.size());
    if (offset > kMaxShortListOffset) {
        return kSearchCell;
    }
    shortLists_.push_back(ShortListEntry{static_cast<uint8_t>(o.red), static_cast<uint8_t>(o.green), static_cast<uint8_t>(o.blue),
                                         static_cast<uint8_t>(owner)});
    // A candidate that the owner beats (or ties with a lower index) at every colour of the block
    // can never be the answer there. The distance difference is a sum of one function per channel,
    // so its smallest value over the block is the sum of the smallest values per channel.
    const Candidate* candidate = candidates_.data() + (span >> 9);
    const Candidate* end = candidate + (span & 0x1FF);
    for (; candidate != end; ++candidate) {
        if (candidate->index == owner) {
            continue;
        }
        const int advantage = SmallestAdvantage(o.red, candidate->red, r0, r1) + SmallestAdvantage(o.green, candidate->green, g0, g1) +
                              SmallestAdvantage(o.blue, candidate->blue, b0, b1);
        if (advantage > 0 || (advantage == 0 && owner < candidate->index)) {
            continue;
        }
        shortLists_.push_back(ShortListEntry{static_cast<uint8_t>(candidate->red), static_cast<uint8_t>(candidate->green),
                                             static_cast<uint8_t>(candidate->blue), static_cast<uint8_t>(candidate->index)});
    }
    const uint32_t length = static_cast<uint32_t>(shortLists_.size()) - offset;
    if (length == 1) {
        shortLists_.pop_back();
        return static_cast<uint32_t>(owner) + 1;
    }
    return kShortListFlag | (offset << 9) | length;
}

uint32_t TPaletteSearch::CellSpan(int cell)
{
    const uint32_t span = cells_[static_cast<size_t>(cell)];
    return span == kUnbuilt ? BuildCell(cell) : span;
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
