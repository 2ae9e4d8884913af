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

// Smallest value over [low, high] of (c - rival)^2 - (c - owner)^2 = (owner - rival)(2c - owner -
// rival), which is linear in c: taken at the low end when it rises, else at the high end.
inline int SmallestAdvantage(int owner, int rival, int low, int high)
{
    const int slope = owner - rival;
    return slope * (2 * (slope > 0 ? low : high) - owner - rival);
}

uint32_t PackedEntry(int red, int green, int blue, int index)
{
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16) |
           (static_cast<uint32_t>(index) << 24);
}

int RedOf(uint32_t packed) { return static_cast<int>(packed & 0xFF); }
int GreenOf(uint32_t packed) { return static_cast<int>((packed >> 8) & 0xFF); }
int BlueOf(uint32_t packed) { return static_cast<int>((packed >> 16) & 0xFF); }

} // namespace

TPaletteSearch::TPaletteSearch(const std::vector<TPaletteEntry>& entries)
    : cells_(static_cast<size_t>(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis), kUnbuilt),
      blocks_(UnclassifiedBlocks())
{
    const size_t count = std::min<size_t>(entries.size(), 256);
    packed_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        packed_.push_back(PackedEntry(entries[i].peRed, entries[i].peGreen, entries[i].peBlue, static_cast<int>(i)));
    }
}

TPaletteSearch::TPaletteSearch(const HPALETTE& palette)
    : TPaletteSearch(palette ? palette->Entries() : std::vector<TPaletteEntry>{})
{
}

TPaletteSearch::~TPaletteSearch()
{
    if (blocks_ != UnclassifiedBlocks()) {
        std::free(blocks_);
    }
}

uint32_t* TPaletteSearch::UnclassifiedBlocks()
{
    // All zeros ("not classified yet") and never written: zero-filled static storage costs
    // nothing until it is read, and then only the pages read.
    static uint32_t blocks[kBlockCount];
    return blocks;
}

uint32_t TPaletteSearch::NearestPackedSlowly(uint32_t block, uint32_t known, uint8_t r, uint8_t g, uint8_t b)
{
    if (packed_.empty()) {
        return 0;
    }
    const int cell = ((r >> kCellShift) << (2 * kCellBits)) | ((g >> kCellShift) << kCellBits) | (b >> kCellShift);
    if (known == 0) {
        // A search asked only a few questions (a small picture) answers them from the cells; a
        // block table of its own pays off only over many.
        if (blocks_ == UnclassifiedBlocks()) {
            if (++cellAnswers_ <= kCellAnswers) {
                return packed_[static_cast<size_t>(SearchCandidates(CellSpan(cell), r, g, b))];
            }
            blocks_ = static_cast<uint32_t*>(std::calloc(kBlockCount, sizeof(uint32_t)));
            if (blocks_ == nullptr) {
                blocks_ = UnclassifiedBlocks();
                throw std::bad_alloc();
            }
        }
        blocks_[block] = ClassifyBlock(block);
        return NearestPacked(r, g, b);
    }
    if (known == kSearchCell) {
        return packed_[static_cast<size_t>(SearchCandidates(CellSpan(cell), r, g, b))];
    }
    return SearchList(known, r, g, b);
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
    const uint32_t o = packed_[static_cast<size_t>(owner)];
    // A candidate that the owner beats (or ties with a lower index) at every colour of the block
    // can never be the answer there. The distance difference is a sum of one function per channel,
    // so its smallest value over the block is the sum of the smallest values per channel.
    // Candidates come nearest-possible first: once one cannot come as close to any colour of the
    // cell as the owner's farthest distance within the block, neither it nor any later one can
    // beat the owner there.
    const int ownerFar = FarDistance(RedOf(o), r0, r1) + FarDistance(GreenOf(o), g0, g1) + FarDistance(BlueOf(o), b0, b1);
    std::vector<uint32_t>& list = scratch_;
    list.assign(1, o);
    const Candidate* candidate = candidates_.data() + (span >> 9);
    const Candidate* end = candidate + (span & 0x1FF);
    for (; candidate != end && candidate->nearDistance <= ownerFar; ++candidate) {
        if (candidate->index == owner) {
            continue;
        }
        const int advantage = SmallestAdvantage(RedOf(o), candidate->red, r0, r1) + SmallestAdvantage(GreenOf(o), candidate->green, g0, g1) +
                              SmallestAdvantage(BlueOf(o), candidate->blue, b0, b1);
        if (advantage > 0 || (advantage == 0 && owner < candidate->index)) {
            continue;
        }
        list.push_back(packed_[static_cast<size_t>(candidate->index)]);
    }

    if (list.size() <= 3) {
        list.resize(3, o);
        return (kTrioTag << 30) | ((list[0] >> 24) << 16) | ((list[1] >> 24) << 8) | (list[2] >> 24);
    }
    const uint32_t offset = static_cast<uint32_t>(lists_.size());
    if (offset > kMaxListOffset) {
        return kSearchCell;
    }
    lists_.insert(lists_.end(), list.begin(), list.end());
    return (kListTag << 30) | (offset << 9) | static_cast<uint32_t>(list.size());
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
    // Two plain passes the compiler can vectorise: both distances of every entry, then the bound.
    const size_t count = packed_.size();
    std::array<int, 256> nears, fars;
    for (size_t i = 0; i < count; ++i) {
        const int red = RedOf(packed_[i]), green = GreenOf(packed_[i]), blue = BlueOf(packed_[i]);
        nears[i] = NearDistance(red, r0, r1) + NearDistance(green, g0, g1) + NearDistance(blue, b0, b1);
        fars[i] = FarDistance(red, r0, r1) + FarDistance(green, g0, g1) + FarDistance(blue, b0, b1);
    }
    int bound = std::numeric_limits<int>::max();
    for (size_t i = 0; i < count; ++i) {
        bound = std::min(bound, fars[i]);
    }
    // Nearest-possible first, index order among equals, so the search can stop early: sorting
    // keys of near distance and index (a near distance is below 2^18) gives exactly that order.
    std::vector<uint32_t>& keys = cellKeys_;
    keys.clear();
    for (size_t i = 0; i < count; ++i) {
        if (nears[i] <= bound) {
            keys.push_back((static_cast<uint32_t>(nears[i]) << 8) | static_cast<uint32_t>(i));
        }
    }
    std::sort(keys.begin(), keys.end());
    const uint32_t offset = static_cast<uint32_t>(candidates_.size());
    for (const uint32_t key : keys) {
        const uint32_t entry = packed_[key & 0xFF];
        candidates_.push_back(Candidate{RedOf(entry), GreenOf(entry), BlueOf(entry), static_cast<int32_t>(key & 0xFF), static_cast<int32_t>(key >> 8)});
    }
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
