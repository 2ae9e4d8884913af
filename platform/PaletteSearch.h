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
//   middle) and the short list of the cell's candidates that the owner does not beat at
//   every colour of the block. Most blocks of a real palette have no such rival: the answer for
//   any colour in them is one table read.
//
// A search object belongs to one thread: it fills its tables lazily.
class TPaletteSearch {
public:
    explicit TPaletteSearch(const std::vector<TPaletteEntry>& entries);
    explicit TPaletteSearch(const HPALETTE& palette);
    ~TPaletteSearch();
    TPaletteSearch(const TPaletteSearch&) = delete;
    TPaletteSearch& operator=(const TPaletteSearch&) = delete;

    int EntryCount() const { return static_cast<int>(entries_.size()); }
    // Index of the nearest entry; 0 for an empty palette.
    int Nearest(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint32_t block = (uint32_t(r >> kBlockShift) << (2 * kBlockBits)) | (uint32_t(g >> kBlockShift) << kBlockBits) | (b >> kBlockShift);
        const uint32_t known = blocks_[block];
        if (known - 1 < 256) {
            return static_cast<int>(known - 1);  // the block has one answer
        }
        if (known > kShortListFlag && known != kSearchCell) {
            return SearchShortList(known, r, g, b);
        }
        return NearestInBlock(block, known, r, g, b);
    }

private:
    static constexpr int kCellBits = 4;
    static constexpr int kCellShift = 8 - kCellBits;
    static constexpr int kCellsPerAxis = 1 << kCellBits;
    static constexpr uint32_t kUnbuilt = 0xFFFFFFFFu;
    static constexpr int kBlockBits = 6;
    static constexpr int kBlockShift = 8 - kBlockBits;
    static constexpr size_t kBlockCount = size_t(1) << (3 * kBlockBits);
    // Block table values: 0 not classified yet; 1..256 owner index + 1 (no rivals); with the top
    // bit set, a short list (offset << 9 | length) in shortLists_; kSearchCell when the short
    // lists are full and the cell's candidates are searched instead.
    static constexpr uint32_t kShortListFlag = 0x80000000u;
    static constexpr uint32_t kSearchCell = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxShortListOffset = (kShortListFlag >> 9) - 1;

    struct Entry {
        int32_t red, green, blue;
    };
    struct Candidate {
        int32_t red, green, blue;
        int32_t index;
        int32_t nearDistance;  // to the nearest point of the cell: no colour in it is closer
    };
    struct ShortListEntry {
        uint8_t red, green, blue, index;
    };

    int NearestInBlock(uint32_t block, uint32_t known, uint8_t r, uint8_t g, uint8_t b);
    uint32_t ClassifyBlock(uint32_t block);
    uint32_t CellSpan(int cell);
    uint32_t BuildCell(int cell);
    int SearchCandidates(uint32_t span, uint8_t r, uint8_t g, uint8_t b) const;
    int SearchShortList(uint32_t list, uint8_t r, uint8_t g, uint8_t b) const
    {
        const ShortListEntry* entry = shortLists_.data() + ((list & ~kShortListFlag) >> 9);
        const ShortListEntry* end = entry + (list & 0x1FF);
        // Distance and index in one key: the smallest key is the nearest entry, the first on ties.
        uint32_t best = 0xFFFFFFFFu;
        for (; entry != end; ++entry) {
            const int dr = entry->red - r;
            const int dg = entry->green - g;
            const int db = entry->blue - b;
            best = std::min(best, (static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 8) | entry->index);
        }
        return static_cast<int>(best & 0xFF);
    }

    std::vector<Entry> entries_;
    // Per cell: offset of its candidate list in candidates_ (upper 23 bits) and length (lower 9 bits).
    std::vector<uint32_t> cells_;
    std::vector<Candidate> candidates_;
    std::vector<ShortListEntry> shortLists_;
    // kBlockCount values, zero-filled by calloc so that untouched parts of the table cost nothing.
    uint32_t* blocks_ = nullptr;
};
