#pragma once

#include "platform/Palette.h"

#include <array>
#include <cstdint>
#include <vector>

// Finds the palette entry nearest to a colour (smallest sum of squared channel differences, the
// first entry on ties) - the same answer as TPaletteObject::NearestIndex, but fast enough to be
// asked once per pixel of a photograph.
//
// The colour cube is cut into 16 x 16 x 16 cells. For a cell, only entries whose distance to the
// nearest point of the cell is no larger than the smallest "farthest point" distance of any entry
// can be nearest to a colour in that cell; those candidates are listed once, when a colour first
// falls into the cell, ordered by that nearest-point distance, so that the search can stop at the
// first candidate that cannot beat the best one found. A small cache remembers recent answers.
//
// A search object belongs to one thread: it fills its cells and cache lazily.
class TPaletteSearch {
public:
    explicit TPaletteSearch(const std::vector<TPaletteEntry>& entries);
    explicit TPaletteSearch(const HPALETTE& palette);

    int EntryCount() const { return static_cast<int>(entries_.size()); }
    // Index of the nearest entry; 0 for an empty palette.
    int Nearest(uint8_t r, uint8_t g, uint8_t b)
    {
        if (entries_.empty()) {
            return 0;
        }
        const uint32_t color = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        const uint32_t slot = (color * 2654435761u) >> (32 - kCacheBits);
        if (cacheColors_[slot] == color) {
            return cacheIndices_[slot];
        }
        const int cell = ((r >> kCellShift) << (2 * kCellBits)) | ((g >> kCellShift) << kCellBits) | (b >> kCellShift);
        uint32_t span = cells_[static_cast<size_t>(cell)];
        if (span == kUnbuilt) {
            span = BuildCell(cell);
        }
        const int index = SearchCandidates(span, r, g, b);
        cacheColors_[slot] = color;
        cacheIndices_[slot] = static_cast<uint8_t>(index);
        return index;
    }

private:
    static constexpr int kCellBits = 4;
    static constexpr int kCellShift = 8 - kCellBits;
    static constexpr int kCellsPerAxis = 1 << kCellBits;
    static constexpr uint32_t kUnbuilt = 0xFFFFFFFFu;
    static constexpr int kCacheBits = 14;

    struct Entry {
        int32_t red, green, blue;
    };
    struct Candidate {
        int32_t red, green, blue;
        int32_t index;
        int32_t nearDistance;  // to the nearest point of the cell: no colour in it is closer
    };

    uint32_t BuildCell(int cell);
    int SearchCandidates(uint32_t span, uint8_t r, uint8_t g, uint8_t b) const;

    std::vector<Entry> entries_;
    // Per cell: offset of its candidate list in candidates_ (upper 23 bits) and length (lower 9 bits).
    std::vector<uint32_t> cells_;
    std::vector<Candidate> candidates_;
    // Recent answers by colour (0xRRGGBB; an impossible value marks an empty slot).
    std::vector<uint32_t> cacheColors_;
    std::vector<uint8_t> cacheIndices_;
};
