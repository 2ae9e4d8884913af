#pragma once

#include "platform/Palette.h"

#include <array>
#include <cstdint>
#include <vector>

// Finds the palette entry nearest to a colour (smallest sum of squared channel differences, the
// first entry on ties) - the same answer as TPaletteObject::NearestIndex, but fast enough to be
// asked once per pixel of a photograph.
//
// The colour cube is cut into cells on two levels: 16 x 16 x 16 coarse cells and 32 x 32 x 32 fine
// ones. For a cell, only entries whose distance to the nearest point of the cell is no larger than
// the smallest "farthest point" distance of any entry can be nearest to a colour in that cell;
// those candidates are listed once, when a colour first falls into the cell, ordered by that
// nearest-point distance, so that the search can stop at the first candidate that cannot beat the
// best one found. The searches use the fine cells, whose lists stay short even where a palette
// crowds many entries into a small region (the sky of a photograph); a fine cell's candidates are
// all candidates of its coarse cell, so a fine list is built from the coarse one rather than from
// the whole palette. A small cache remembers recent answers.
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
        const int cell = ((r >> kFineShift) << (2 * kFineBits)) | ((g >> kFineShift) << kFineBits) | (b >> kFineShift);
        if (fineCells_[static_cast<size_t>(cell)].start == kUnbuilt) {
            BuildFineCell(cell);
        }
        const int index = SearchCandidates(fineCells_[static_cast<size_t>(cell)], r, g, b);
        cacheColors_[slot] = color;
        cacheIndices_[slot] = static_cast<uint8_t>(index);
        return index;
    }

private:
    static constexpr int kCoarseBits = 4;
    static constexpr int kFineBits = 5;
    static constexpr int kFineShift = 8 - kFineBits;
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

    // A candidate list: candidates_[start, start + length).
    struct CellList {
        uint32_t start = kUnbuilt;
        uint32_t length = 0;
    };
    struct Box {
        int r0, g0, b0, r1, g1, b1;
    };

    static Box CellBox(int cell, int bits);
    const CellList& CoarseCell(int cell);
    void BuildFineCell(int cell);
    // Lists the entries that can be nearest to some colour of the box, from `count` entries.
    template <typename EntryAt>
    CellList ListCandidates(const Box& box, size_t count, EntryAt entryAt);
    int SearchCandidates(const CellList& list, uint8_t r, uint8_t g, uint8_t b) const;

    std::vector<Entry> entries_;
    std::vector<CellList> coarseCells_;
    std::vector<CellList> fineCells_;
    std::vector<Candidate> candidates_;  // every built cell's list, one after the other
    std::vector<Candidate> scratch_;
    // Recent answers by colour (0xRRGGBB; an impossible value marks an empty slot).
    std::vector<uint32_t> cacheColors_;
    std::vector<uint8_t> cacheIndices_;
};
