/*
 * Builds a palette from an octree quantiser's colours, optionally framed by the twenty system
 * colours. A graphic that is not a bitmap is first copied into one, so both overloads read pixels
 * through a 24-bit reader.
 */
#include "imaging/Palettes.h"
#include "imaging/TColorQuantizer.h"
#include "imaging/TDIBReader.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <array>
#include <vector>

HPALETTE QuantizedPalette(TDIBReader& reader, int colors, int depth, bool withSystemColors)
{
    // Every slot starts black with PC_NOCOLLAPSE; the slots the quantiser fills get flag 0
    // instead.
    std::vector<TPaletteEntry> entries(256, TPaletteEntry{0, 0, 0, PC_NOCOLLAPSE});
    int count = std::clamp(colors, 0, 256);
    int start = 0;
    if (withSystemColors) {
        const std::vector<TPaletteEntry>& system = SystemPaletteEntries20();
        std::copy(system.begin(), system.begin() + 10, entries.begin());
        std::copy(system.begin() + 10, system.end(), entries.begin() + 246);
        // With system colours the requested count is replaced: 236 quantised slots fill entries 10
        // to 245, and the palette always has 256 entries.
        colors = 236;
        start = 10;
        count = 256;
    }
    colors = std::clamp(colors, 0, 256 - start);

    // The table is zeroed, so slots beyond the leaves the quantiser collects read as black.
    std::array<uint8_t, 256 * 4> table{};  // blue, green, red, 0; black where no leaf lands
    TColorQuantizer quantizer(colors, depth);
    quantizer.FeedBitmap(reader);
    quantizer.CollectColors(table.data(), colors);

    for (int i = 0; i < colors; ++i) {
        const uint8_t* quad = &table[static_cast<size_t>(4 * i)];
        // The table holds blue, green, red, so the bytes are swapped into red, green, blue.
        entries[static_cast<size_t>(start + i)] = TPaletteEntry{quad[2], quad[1], quad[0], 0};
    }
    // Without system colours, a request for 16 colours yields 16 entries; requests outside 0 to
    // 256 were clamped above.
    entries.resize(static_cast<size_t>(count));
    return CreatePalette(entries);
}

HPALETTE QuantizedPalette(TGraphic& graphic, int colors, int depth, bool withSystemColors)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic)) {
        TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
        return QuantizedPalette(reader, colors, depth, withSystemColors);
    }
    TBitmap copy;
    copy.Assign(&graphic);
    TDIBReader reader(copy, TPixelFormat::pf24bit);
    return QuantizedPalette(reader, colors, depth, withSystemColors);
}
