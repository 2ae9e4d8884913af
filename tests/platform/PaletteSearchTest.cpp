#include "platform/PaletteSearch.h"

#include <gtest/gtest.h>

#include <random>

// The fast search must give exactly the answer of the plain search over all entries, ties
// included (first entry wins), for any palette.
TEST(PaletteSearch, AgreesWithTheFullSearch)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20; ++round) {
        const int count = 1 + round * 13 % 256;
        std::vector<TPaletteEntry> entries;
        for (int i = 0; i < count; ++i) {
            // Coarse values make ties and duplicates common.
            const int step = round % 2 == 0 ? 1 : 64;
            entries.push_back(TPaletteEntry{static_cast<uint8_t>(byte(random) / step * step),
                                            static_cast<uint8_t>(byte(random) / step * step),
                                            static_cast<uint8_t>(byte(random) / step * step), 0});
        }
        const HPALETTE palette = CreatePalette(entries);
        TPaletteSearch search(palette);
        for (int i = 0; i < 4000; ++i) {
            const uint8_t r = static_cast<uint8_t>(byte(random));
            const uint8_t g = static_cast<uint8_t>(byte(random));
            const uint8_t b = static_cast<uint8_t>(byte(random));
            ASSERT_EQ(search.Nearest(r, g, b), palette->NearestIndex(r, g, b))
                << "palette " << round << " colour " << int(r) << "," << int(g) << "," << int(b);
        }
    }
}

// Octree palettes of photographs crowd many entries into a small region (a sky gradient), where
// the search works on its finest cells; queries inside and around the crowd, duplicates included.
TEST(PaletteSearch, AgreesWithTheFullSearchOnCrowdedPalettes)
{
    std::mt19937 random(678);
    for (int round = 0; round < 6; ++round) {
        const int low = 20 + round * 37;
        std::uniform_int_distribution<int> inside(low, low + 24);
        std::vector<TPaletteEntry> entries;
        for (int i = 0; i < 256; ++i) {
            const int step = round % 2 == 0 ? 1 : 4;
            entries.push_back(TPaletteEntry{static_cast<uint8_t>(inside(random) / step * step),
                                            static_cast<uint8_t>(inside(random) / step * step),
                                            static_cast<uint8_t>(inside(random) / step * step), 0});
        }
        const HPALETTE palette = CreatePalette(entries);
        TPaletteSearch search(palette);
        std::uniform_int_distribution<int> around(std::max(0, low - 40), std::min(255, low + 64));
        for (int i = 0; i < 6000; ++i) {
            const uint8_t r = static_cast<uint8_t>(around(random));
            const uint8_t g = static_cast<uint8_t>(around(random));
            const uint8_t b = static_cast<uint8_t>(around(random));
            ASSERT_EQ(search.Nearest(r, g, b), palette->NearestIndex(r, g, b))
                << "palette " << round << " colour " << int(r) << "," << int(g) << "," << int(b);
        }
    }
}

// Every colour of a region, so that every small block of it is decided once and then asked
// about each of its colours, on both sides of every boundary between two entries.
TEST(PaletteSearch, AgreesWithTheFullSearchOnEveryColourOfARegion)
{
    std::mt19937 random(91);
    std::uniform_int_distribution<int> inside(96, 160);
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < 200; ++i) {
        entries.push_back(TPaletteEntry{static_cast<uint8_t>(inside(random)), static_cast<uint8_t>(inside(random)),
                                        static_cast<uint8_t>(inside(random) / 2 * 2), 0});
    }
    entries.push_back(entries[7]);  // a duplicate: the first of the two must win
    const HPALETTE palette = CreatePalette(entries);
    TPaletteSearch search(palette);
    for (int r = 104; r < 136; ++r) {
        for (int g = 120; g < 152; ++g) {
            for (int b = 112; b < 144; ++b) {
                const auto red = static_cast<uint8_t>(r), green = static_cast<uint8_t>(g), blue = static_cast<uint8_t>(b);
                ASSERT_EQ(search.Nearest(red, green, blue), palette->NearestIndex(red, green, blue)) << r << "," << g << "," << b;
            }
        }
    }
}

TEST(PaletteSearch, EmptyPaletteGivesZero)
{
    TPaletteSearch search(HPALETTE{});
    EXPECT_EQ(search.Nearest(1, 2, 3), 0);
}

TEST(Palette, SystemColoursAndDefaults)
{
    EXPECT_EQ(SystemPalette20()->EntryCount(), 20);
    EXPECT_EQ(SystemPaletteEntries20().front(), (TPaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(SystemPaletteEntries20().back(), (TPaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(DefaultBitmapPalette(1)->EntryCount(), 2);
    EXPECT_EQ(DefaultBitmapPalette(4)->EntryCount(), 16);
    EXPECT_EQ(DefaultBitmapPalette(8)->EntryCount(), 256);
    // The nearest entry is one at the smallest distance, the first on ties.
    const HPALETTE palette = CreatePalette({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}});
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGBColor(9, 0, 0)), 1);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGBColor(5, 0, 0)), 0);
}
