/*
 * Palettes are shared, unchangeable lists of at most 256 entries, and the free functions take a
 * null HPALETTE as no palette: a count of 0, a nearest index of 0, a null copy. The nearest colour
 * is found by squared RGB distance. The built-in palettes are the 20 static colours and the
 * defaults chosen by pixel depth, the latter made once and then shared.
 */
#include "platform/Palette.h"

#include <limits>

// A linear search by squared distance in RGB: (130, 0, 0) against {128, 0, 0} scores 4. Only a
// strictly smaller distance replaces best, so ties keep the lowest index, and an exact match stops
// the search. An empty palette gives 0.
int TPaletteObject::NearestIndex(uint8_t r, uint8_t g, uint8_t b) const
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < EntryCount(); ++i) {
        const TPaletteEntry& e = entries_[static_cast<size_t>(i)];
        const int dr = e.peRed - r;
        const int dg = e.peGreen - g;
        const int db = e.peBlue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) {
                break;
            }
        }
    }
    return best;
}

HPALETTE CreatePalette(const std::vector<TPaletteEntry>& entries)
{
    // Entries past the 256th are dropped: 300 entries give a palette of 256.
    std::vector<TPaletteEntry> taken(entries.begin(), entries.size() > 256 ? entries.begin() + 256 : entries.end());
    return std::make_shared<const TPaletteObject>(std::move(taken));
}

HPALETTE CopyPalette(const HPALETTE& palette)
{
    if (!palette) {
        return nullptr;
    }
    return std::make_shared<const TPaletteObject>(palette->Entries());
}

int PaletteEntryCount(const HPALETTE& palette)
{
    return palette ? palette->EntryCount() : 0;
}

int GetNearestPaletteIndex(const HPALETTE& palette, TColor color)
{
    if (!palette) {
        return 0;
    }
    return palette->NearestIndex(GetRValue(color), GetGValue(color), GetBValue(color));
}

const std::vector<TPaletteEntry>& SystemPaletteEntries20()
{
    // The classic static colours: black, the dark and light primaries and secondaries, greys,
    // money green, sky blue, cream and medium grey, white.
    static const std::vector<TPaletteEntry> entries = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
        {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    return entries;
}

HPALETTE SystemPalette20()
{
    return CreatePalette(SystemPaletteEntries20());
}

namespace {

std::vector<TPaletteEntry> VgaEntries16()
{
    return {
        {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
        {0, 0, 128, 0},   {128, 0, 128, 0}, {0, 128, 128, 0}, {128, 128, 128, 0},
        {192, 192, 192, 0}, {255, 0, 0, 0}, {0, 255, 0, 0},   {255, 255, 0, 0},
        {0, 0, 255, 0},   {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
    };
}

std::vector<TPaletteEntry> HalftoneEntries256()
{
    const std::vector<TPaletteEntry>& system = SystemPaletteEntries20();
    // The first ten static colours, then a 6×6×6 cube of 216, then 20 greys, then the last ten
    // static colours: 256 entries in all.
    std::vector<TPaletteEntry> entries(system.begin(), system.begin() + 10);
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Steps of 51 give the levels 0, 51, 102, 153, 204, 255 on each channel.
                entries.push_back(TPaletteEntry{static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                                static_cast<uint8_t>(b * 51), 0});
            }
        }
    }
    // Greys between the cube's own grey levels, so grey pictures keep more of their shades.
    for (int i = 0; i < 20; ++i) {
        // The levels 8, 20, 32, … up to 236, which fall between the cube's steps of 51.
        const uint8_t level = static_cast<uint8_t>(8 + i * 12);
        entries.push_back(TPaletteEntry{level, level, level, 0});
    }
    entries.insert(entries.end(), system.begin() + 10, system.end());
    return entries;
}

} // namespace

// Each palette is made on the first call and the same shared object is returned afterwards. A
// depth of 1 gives black and white, 4 gives the 16 VGA colours, and any other depth, 8 or 24
// alike, gives the 256-entry halftone.
HPALETTE DefaultBitmapPalette(int bitsPerPixel)
{
    static const HPALETTE mono = CreatePalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    static const HPALETTE vga = CreatePalette(VgaEntries16());
    static const HPALETTE halftone = CreatePalette(HalftoneEntries256());
    switch (bitsPerPixel) {
    case 1: return mono;
    case 4: return vga;
    default: return halftone;
    }
}
