#pragma once

#include "platform/Color.h"

#include <cstdint>
#include <memory>
#include <vector>

// One palette entry: red, green, blue and the flags byte of a logical palette
// (PC_NOCOLLAPSE = 4 forbids merging the entry with a system colour when realised).
struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;

    bool operator==(const TPaletteEntry& o) const
    {
        return peRed == o.peRed && peGreen == o.peGreen && peBlue == o.peBlue && peFlags == o.peFlags;
    }
};

constexpr uint8_t PC_NOCOLLAPSE = 4;

// A palette: up to 256 colours in index order. Palettes are shared through handles; whoever
// creates a handle owns it, and dropping the last handle deletes the palette. Comparing handles
// compares identity, as the caches that hold them expect.
class TPaletteObject {
public:
    explicit TPaletteObject(std::vector<TPaletteEntry> entries) : entries_(std::move(entries)) {}

    int EntryCount() const { return static_cast<int>(entries_.size()); }
    const std::vector<TPaletteEntry>& Entries() const { return entries_; }
    const TPaletteEntry& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }

    // The entry at the smallest squared RGB distance; the first one on ties; 0 for an empty palette.
    int NearestIndex(uint8_t r, uint8_t g, uint8_t b) const;

private:
    std::vector<TPaletteEntry> entries_;
};

using HPALETTE = std::shared_ptr<const TPaletteObject>;

// Builds a palette from entries (only the first 256 are taken).
HPALETTE CreatePalette(const std::vector<TPaletteEntry>& entries);
// An independent palette with the same entries (nullptr for nullptr).
HPALETTE CopyPalette(const HPALETTE& palette);
// Number of entries, 0 for no palette.
int PaletteEntryCount(const HPALETTE& palette);
// Index of the entry nearest to the colour; 0 when the palette is absent or empty.
int GetNearestPaletteIndex(const HPALETTE& palette, TColor color);
// The 20 static system colours (first ten, last ten of a 256-entry system palette).
HPALETTE SystemPalette20();
const std::vector<TPaletteEntry>& SystemPaletteEntries20();
// The palette a 1-, 4- or 8-bit bitmap gets when it is made without one and its colours do not
// fit exactly: black and white; the 16 VGA colours; for 8 bits the system colours at 0..9 and
// 246..255 around a 6 x 6 x 6 colour cube and a grey ramp.
HPALETTE DefaultBitmapPalette(int bitsPerPixel);
