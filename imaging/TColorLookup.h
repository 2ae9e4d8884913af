#pragma once

#include "platform/Palette.h"

#include <cstdint>
#include <memory>

// Tells, for a 24-bit colour, which palette index stands for it and which colour that index has.
// The dither engines call LookupColor once per pixel and diffuse the difference between the
// colour wanted and the colour returned. LookupColorCount is the number of colours the lookup can
// return; 0 means it cannot be used.
class TColorLookup {
public:
    explicit TColorLookup(const HPALETTE& palette) {}
    virtual ~TColorLookup() = default;
    TColorLookup(const TColorLookup&) = delete;
    TColorLookup& operator=(const TColorLookup&) = delete;

    // R, G, B in; the chosen palette colour out in r, g, b; the result is its index.
    virtual uint8_t LookupColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) = 0;

    int LookupColorCount() const { return lookupColorCount_; }

protected:
    int lookupColorCount_ = 0;
};

// Makes a lookup of a given kind for a palette: what code that chooses the kind at run time holds.
using TColorLookupClass = std::unique_ptr<TColorLookup> (*)(const HPALETTE& palette);
