/*
 * Checks the built-in palettes and three colour lookups against known values. It covers the
 * 216-entry web-safe cube, a 256-step grey ramp, a Netscape lookup that snaps each channel onto
 * the cube, and a luminance-weighted grey lookup. It also covers a slow lookup that must agree
 * with GetNearestPaletteIndex on a random palette. Each lookup returns an index and writes that
 * entry's colour into its three output arguments.
 */
#include "imaging/Palettes.h"
#include "imaging/TGrayScaleLookup.h"
#include "imaging/TNetscapeColorLookup.h"
#include "imaging/TSlowColorLookup.h"

#include <gtest/gtest.h>

#include <random>

TEST(Palettes, WebSafeCube)
{
    const HPALETTE palette = WebSafePaletteHandle();
    ASSERT_EQ(palette->EntryCount(), 216);
    // Red is the most significant base-6 digit. Index 2·36+4·6+5 = 101 is levels (2,4,5), which at
    // 51 per level is (102,204,255).
    EXPECT_EQ(palette->Entry(2 * 36 + 4 * 6 + 5), (TPaletteEntry{102, 204, 255, 0}));
    EXPECT_NE(WebSafePaletteHandle(), palette);  // each call builds a new one
}

TEST(Palettes, GreyRampWithNoCollapseFlags)
{
    const HPALETTE palette = GrayPalette256();
    ASSERT_EQ(palette->EntryCount(), 256);
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        ASSERT_EQ(palette->Entry(i), (TPaletteEntry{v, v, v, PC_NOCOLLAPSE}));
    }
}

struct NetscapeCase {
    const char* name;
    uint8_t in[3];
    uint8_t index;
    uint8_t out[3];
};

class NetscapeLookup : public testing::TestWithParam<NetscapeCase> {};

TEST_P(NetscapeLookup, LevelsAndIndex)
{
    TNetscapeColorLookup lookup;
    EXPECT_EQ(lookup.LookupColorCount(), 216);
    // The outputs start at 1, so the black case proves they are written.
    uint8_t r = 1, g = 1, b = 1;
    const NetscapeCase& c = GetParam();
    EXPECT_EQ(lookup.LookupColor(c.in[0], c.in[1], c.in[2], r, g, b), c.index);
    EXPECT_EQ(r, c.out[0]);
    EXPECT_EQ(g, c.out[1]);
    EXPECT_EQ(b, c.out[2]);
    // The computed index names the same colour in the cube palette.
    EXPECT_EQ(WebSafePaletteHandle()->Entry(c.index), (TPaletteEntry{r, g, b, 0}));
}

// The boundary cases put each channel's level changes at 48, 99, 201 and 252, three below
// multiples of 51. For example, (47,48,255) gives levels (0,1,5) and index 11.
INSTANTIATE_TEST_SUITE_P(
    Lookups, NetscapeLookup,
    testing::Values(NetscapeCase{"Boundary47and48", {47, 48, 255}, 11, {0, 51, 255}},
                    NetscapeCase{"Boundary98and99", {98, 99, 0}, 36 + 12, {51, 102, 0}},
                    NetscapeCase{"Boundary200and201", {200, 201, 251}, 3 * 36 + 4 * 6 + 4, {153, 204, 204}},
                    NetscapeCase{"Top252", {252, 252, 252}, 215, {255, 255, 255}},
                    NetscapeCase{"Black", {0, 0, 0}, 0, {0, 0, 0}}),
    [](const testing::TestParamInfo<NetscapeCase>& info) { return std::string(info.param.name); });

TEST(Lookups, GreyScale)
{
    TGrayScaleLookup lookup;
    EXPECT_EQ(lookup.LookupColorCount(), 256);
    uint8_t r = 0, g = 0, b = 0;
    // All three outputs receive the same grey. Among the primaries, green weighs most and blue
    // least.
    EXPECT_EQ(lookup.LookupColor(255, 255, 255, r, g, b), 255);
    EXPECT_EQ(lookup.LookupColor(255, 0, 0, r, g, b), 76);
    EXPECT_EQ(r, 76);
    EXPECT_EQ(g, 76);
    EXPECT_EQ(b, 76);
    EXPECT_EQ(lookup.LookupColor(0, 255, 0, r, g, b), 149);
    EXPECT_EQ(lookup.LookupColor(0, 0, 255, r, g, b), 28);
}

TEST(Lookups, SlowLookupGivesTheNearestEntryAndItsColour)
{
    // A fixed seed makes the palette and the probes repeatable. Matching the index exactly also
    // requires both lookups to make the same choice on ties.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < 97; ++i) {
        entries.push_back(TPaletteEntry{static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
                                        static_cast<uint8_t>(byte(random)), 0});
    }
    const HPALETTE palette = CreatePalette(entries);
    TSlowColorLookup lookup(palette);
    EXPECT_EQ(lookup.LookupColorCount(), 97);
    for (int i = 0; i < 2000; ++i) {
        const uint8_t R = static_cast<uint8_t>(byte(random)), G = static_cast<uint8_t>(byte(random)),
                      B = static_cast<uint8_t>(byte(random));
        uint8_t r = 0, g = 0, b = 0;
        const int index = lookup.LookupColor(R, G, B, r, g, b);
        ASSERT_EQ(index, GetNearestPaletteIndex(palette, RGBColor(R, G, B)));
        ASSERT_EQ((TPaletteEntry{r, g, b, 0}), entries[static_cast<size_t>(index)]);
    }
}

TEST(Lookups, SlowLookupOnAnEmptyPaletteIsUnusable)
{
    TSlowColorLookup lookup(CreatePalette({}));
    EXPECT_EQ(lookup.LookupColorCount(), 0);
    EXPECT_TRUE(lookup.LookupEntries.empty());
    uint8_t r = 9, g = 9, b = 9;
    // The return value is not checked here, only that nothing is written.
    lookup.LookupColor(1, 2, 3, r, g, b);
    EXPECT_EQ(r, 9);  // left as it was
    TSlowColorLookup none(nullptr);
    EXPECT_EQ(none.LookupColorCount(), 0);
}
