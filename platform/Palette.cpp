#include "platform/Palette.h"

#include <limits>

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
