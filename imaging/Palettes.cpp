/*
 * Builds two fixed palettes as entry lists and hands each one to CreatePalette.
 */
#include "imaging/Palettes.h"

#include <vector>

HPALETTE WebSafePaletteHandle()
{
    std::vector<TPaletteEntry> entries;
    entries.reserve(216);
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Steps of 51 give the levels 0, 51, 102, 153, 204 and 255, so the six levels span
                // the full channel range; the flags are 0.
                entries.push_back(TPaletteEntry{static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                                static_cast<uint8_t>(b * 51), 0});
            }
        }
    }
    return CreatePalette(entries);
}

HPALETTE GrayPalette256()
{
    std::vector<TPaletteEntry> entries;
    entries.reserve(256);
    for (int i = 0; i < 256; ++i) {
        const uint8_t level = static_cast<uint8_t>(i);
        // Only the grey entries carry PC_NOCOLLAPSE.
        entries.push_back(TPaletteEntry{level, level, level, PC_NOCOLLAPSE});
    }
    return CreatePalette(entries);
}
