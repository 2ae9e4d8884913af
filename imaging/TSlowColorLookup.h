#pragma once

#include "imaging/TColorLookup.h"
#include "platform/PaletteSearch.h"

#include <memory>
#include <vector>

// Nearest colour of any palette: the entry at the smallest RGB distance (first on ties), found by
// the platform's palette search. The entries are copied once at creation, so each lookup costs
// one search and one table read. A palette without entries gives LookupColorCount 0.
class TSlowColorLookup final : public TColorLookup {
public:
    explicit TSlowColorLookup(const HPALETTE& palette);
    static std::unique_ptr<TColorLookup> Create(const HPALETTE& palette);

    uint8_t LookupColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override
    {
        if (LookupEntries.empty()) {
            return 0;
        }
        // The search hands back the entry's colour with its index: no second table read.
        const uint32_t nearest = search_.NearestPacked(red, green, blue);
        r = static_cast<uint8_t>(nearest);
        g = static_cast<uint8_t>(nearest >> 8);
        b = static_cast<uint8_t>(nearest >> 16);
        return static_cast<uint8_t>(nearest >> 24);
    }

    HPALETTE LookupPalette;                   // not owned
    std::vector<TPaletteEntry> LookupEntries;  // empty for an empty palette

private:
    TPaletteSearch search_;
};
