#pragma once

#include "imaging/TColorLookup.h"

// The 216-colour cube of WebSafePaletteHandle, computed: each channel goes to the level
// (value + 3) div 51 (0..5), the colour is level × 51 and the index r × 36 + g × 6 + b. The palette
// passed in is ignored; the lookup is only right together with that cube.
class TNetscapeColorLookup : public TColorLookup {
public:
    explicit TNetscapeColorLookup(const HPALETTE& palette = nullptr) : TColorLookup(palette) { lookupColorCount_ = 216; }
    static std::unique_ptr<TColorLookup> Create(const HPALETTE& palette)
    {
        return std::make_unique<TNetscapeColorLookup>(palette);
    }

    uint8_t LookupColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override
    {
        const int levelR = (red + 3) / 51;
        const int levelG = (green + 3) / 51;
        const int levelB = (blue + 3) / 51;
        r = static_cast<uint8_t>(levelR * 51);
        g = static_cast<uint8_t>(levelG * 51);
        b = static_cast<uint8_t>(levelB * 51);
        return static_cast<uint8_t>(levelR * 36 + levelG * 6 + levelB);
    }
};
