#pragma once

#include "platform/Palette.h"

#include <array>
#include <cstdint>
#include <vector>

// Finds the palette entry nearest to a colour (smallest sum of squared channel differences, the
// first entry on ties) - the same answer as TPaletteObject::NearestIndex, but fast enough to be
// asked once per pixel of a photograph.
//
// The colour cube is cut into 32 x 32 x 32 cells. For a cell, only entries whose distance to the
// nearest point of the cell is no larger than the smallest "farthest point" distance of any entry
// can be nearest to a colour in that cell; those candidates are listed once, when a colour first
// falls into the cell, and searched in index order so ties still go to the first entry.
//
// A search object belongs to one thread: it fills its cells lazily.
class TPaletteSearch {
public:
    explicit TPaletteSearch(const std::vector<TPaletteEntry>& entries);
    explicit TPaletteSearch(const HPALETTE& palette);

    int EntryCount() const { return static_cast<int>(red_.size()); }
    // Index of the nearest entry; 0 for an empty palette.
    int Nearest(uint8_t r, uint8_t g, uint8_t b)
    {
        if (red_.empty()) {
            return 0;
        }
        const int cell = ((r >> kCellShift) << (2 * kCellBits)) | ((g >> kCellShift) << kCellBits) | (b >> kCellShift);
        uint32_t span = cells_[static_cast<size_t>(cell)];
        if (span == kUnbuilt) {
            span = BuildCell(cell);
        }
        return SearchCandidates(span, r, g, b);
    }

private:
    static constexpr int kCellBits = 5;
    static constexpr int kCellShift = 8 - kCellBits;
    static constexpr int kCellsPerAxis = 1 << kCellBits;
    static constexpr uint32_t kUnbuilt = 0xFFFFFFFFu;

    uint32_t BuildCell(int cell);
    int SearchCandidates(uint32_t span, uint8_t r, uint8_t g, uint8_t b) const;

    std::vector<int> red_, green_, blue_;
    // Per cell: offset of its candidate list in candidates_ (upper 23 bits) and length (lower 9 bits).
    std::vector<uint32_t> cells_;
    std::vector<uint8_t> candidates_;
};
