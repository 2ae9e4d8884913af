#pragma once

#include "platform/Palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// Finds the palette entry nearest to a colour (smallest sum of squared channel differences, the
// first entry on ties) - the same answer as TPaletteObject::NearestIndex, but fast enough to be
// asked once per pixel of a photograph.
//
// Two levels of lazily filled tables do the work:
// - The colour cube is cut into 16 x 16 x 16 cells. For a cell, only entries whose distance to the
//   nearest point of the cell is no larger than the smallest "farthest point" distance of any entry
//   can be nearest to a colour in that cell; those candidates are listed, ordered by that
//   nearest-point distance, so that a search can stop at the first candidate that cannot beat the
//   best one found.
// - Each cell is cut again into 4 x 4 x 4 blocks. A block gets an owner (the entry nearest to its
//   middle) and the list of the cell's candidates that the owner does not beat at every colour of
//   the block. Most blocks of a real palette have at most two such rivals: the table holds the
//   three indices, and the answer is the nearest of the three, found without a branch.
//
// A search object belongs to one thread: it fills its tables lazily.
class TPaletteSearch {
public:
    explicit TPaletteSearch(const std::vector<TPaletteEntry>& entries);
    explicit TPaletteSearch(const HPALETTE& palette);
    ~TPaletteSearch();
    TPaletteSearch(const TPaletteSearch&) = delete;
    TPaletteSearch& operator=(const TPaletteSearch&) = delete;

    int EntryCount() const { return static_cast<int>(packed_.size()); }
    // Index of the nearest entry; 0 for an empty palette.
    int Nearest(uint8_t r, uint8_t g, uint8_t b) { return static_cast<int>(NearestPacked(r, g, b) >> 24); }
    // The nearest entry as red | green << 8 | blue << 16 | index << 24; 0 for an empty palette.
    uint32_t NearestPacked(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint32_t block = (uint32_t(r >> kBlockShift) << (2 * kBlockBits)) | (uint32_t(g >> kBlockShift) << kBlockBits) | (b >> kBlockShift);
        const uint32_t known = blocks_[block];
        if ((known >> 30) == kTrioTag) {
            // The nearest of three, without a branch: keys are compared, entries selected.
            const uint32_t first = packed_[(known >> 16) & 0xFF];
            const uint32_t second = packed_[(known >> 8) & 0xFF];
            const uint32_t third = packed_[known & 0xFF];
            const uint32_t firstKey = KeyOf(first, r, g, b), secondKey = KeyOf(second, r, g, b), thirdKey = KeyOf(third, r, g, b);
            const uint32_t nearerKey = std::min(firstKey, secondKey);
            const uint32_t nearer = firstKey <= secondKey ? first : second;
            return nearerKey <= thirdKey ? nearer : third;
        }
        if ((known >> 30) == kListTag) {
            return SearchList(known, r, g, b);
        }
        return NearestPackedSlowly(block, known, r, g, b);
    }

private:
    static constexpr int kCellBits = 4;
    static constexpr int kCellShift = 8 - kCellBits;
    static constexpr int kCellsPerAxis = 1 << kCellBits;
    static constexpr uint32_t kUnbuilt = 0xFFFFFFFFu;
    static constexpr int kBlockBits = 6;
    static constexpr int kBlockShift = 8 - kBlockBits;
    static constexpr size_t kBlockCount = size_t(1) << (3 * kBlockBits);
    // Block table values: 0 not classified yet; tagged kTrioTag in the top two bits, the indices
    // of the owner and of up to two rivals, 8 bits each (the owner's repeated where there are
    // fewer); tagged kListTag, the offset (<< 9) and length of a longer list in lists_;
    // kSearchCell when the lists are full and the cell's candidates are searched instead.
    static constexpr uint32_t kTrioTag = 1;
    static constexpr uint32_t kListTag = 2;
    static constexpr uint32_t kSearchCell = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxListOffset = (0x40000000u >> 9) - 1;

    struct Candidate {
        int32_t red, green, blue;
        int32_t index;
        int32_t nearDistance;  // to the nearest point of the cell: no colour in it is closer
    };

    // Distance and index in one key: the smallest key is the nearest entry, the first on ties.
    static uint32_t KeyOf(uint32_t packed, uint8_t r, uint8_t g, uint8_t b)
    {
        const int dr = static_cast<int>(packed & 0xFF) - r;
        const int dg = static_cast<int>((packed >> 8) & 0xFF) - g;
        const int db = static_cast<int>((packed >> 16) & 0xFF) - b;
        return (static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 8) | (packed >> 24);
    }

    uint32_t NearestPackedSlowly(uint32_t block, uint32_t known, uint8_t r, uint8_t g, uint8_t b);
    uint32_t ClassifyBlock(uint32_t block);
    uint32_t CellSpan(int cell);
    uint32_t BuildCell(int cell);
    int SearchCandidates(uint32_t span, uint8_t r, uint8_t g, uint8_t b) const;
    uint32_t SearchList(uint32_t list, uint8_t r, uint8_t g, uint8_t b) const
    {
        const uint32_t* entry = lists_.data() + ((list & 0x3FFFFFFFu) >> 9);
        const uint32_t* end = entry + (list & 0x1FF);
        uint32_t best = *entry;
        uint32_t bestKey = KeyOf(best, r, g, b);
        for (++entry; entry != end; ++entry) {
            const uint32_t key = KeyOf(*entry, r, g, b);
            if (key < bestKey) {
                bestKey = key;
                best = *entry;
            }
        }
        return best;
    }

    // The entries, packed as NearestPacked returns them.
    std::vector<uint32_t> packed_;
    // Per cell: offset of its candidate list in candidates_ (upper 23 bits) and length (lower 9 bits).
    std::vector<uint32_t> cells_;
    std::vector<Candidate> candidates_;
    std::vector<uint32_t> lists_;    // packed entries of blocks with more than one rival
    std::vector<uint32_t> scratch_;   // a block's list while it is classified
    std::vector<uint32_t> cellKeys_;  // a cell's candidates while it is built
    // kBlockCount values: the shared unclassified table until this search has answered
    // kCellAnswers questions from its cells, then its own, zero-filled by calloc so that
    // untouched parts cost nothing.
    static constexpr int kCellAnswers = 1024;
    static uint32_t* UnclassifiedBlocks();
    uint32_t* blocks_;
    int cellAnswers_ = 0;
};
