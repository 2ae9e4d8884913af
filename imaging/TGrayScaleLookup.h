#pragma once

#include "imaging/TColorLookup.h"

// The 256 greys of GrayPalette256, computed: Y = (77 R + 150 G + 29 B) shr 8, colour (Y, Y, Y),
// index Y. The palette passed in is ignored.
class TGrayScaleLookup : public TColorLookup {
public:
    explicit TGrayScaleLookup(const HPALETTE& palette = nullptr) : TColorLookup(palette) { lookupColorCount_ = 256; }
    static std::unique_ptr<TColorLookup> Create(const HPALETTE& palette)
    {
        return std::make_unique<TGrayScaleLookup>(palette);
    }

    uint8_t LookupColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override
    {
        const uint8_t y = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
        r = g = b = y;
        return y;
    }
};
