/*
 * Checks how the configuration strings for inserted pictures choose a reduction. GREYSCALE gives
 * the grey ramp whatever the palette flag, and NETSCAPE gives the web-safe cube. Every other
 * string gives an octree, with the twenty system colours added only when the flag is exactly
 * "YES". NEAREST and STUCKI pick their own dither, any unknown string falls back to
 * Floyd-Steinberg, and matching is case-sensitive. Main documents and video imports have fixed
 * defaults.
 */
#include "imaging/ReductionSettings.h"

#include <gtest/gtest.h>

struct SettingCase {
    const char* name;
    const char* reduction;
    const char* winPalette;
    // Kind, dither and depth, where depth is 8 in every row of the table.
    TReductionSettings expected;
};

class ReductionSettingsTable : public testing::TestWithParam<SettingCase> {};

TEST_P(ReductionSettingsTable, FromTheConfiguration)
{
    EXPECT_EQ(InsertedPictureReduction(GetParam().reduction, GetParam().winPalette), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reduction, ReductionSettingsTable,
    testing::Values(SettingCase{"GreyscaleIgnoresPalette", "GREYSCALE", "YES", {crGray256, dtNearest, 8}},
                    SettingCase{"Netscape", "NETSCAPE", "NO", {crWebSafe216, dtNearest, 8}},
                    SettingCase{"Nearest", "NEAREST", "NO", {crOctree, dtNearest, 8}},
                    SettingCase{"NearestWithSystemColours", "NEAREST", "YES", {crOctreeSystem20, dtNearest, 8}},
                    SettingCase{"FloydSteinberg", "FLOYD_STEINBERG", "NO", {crOctree, dtFloydSteinberg, 8}},
                    SettingCase{"Stucki", "STUCKI", "YES", {crOctreeSystem20, dtStucki, 8}},
                    SettingCase{"AnythingElseIsFloydSteinberg", "median", "YES", {crOctreeSystem20, dtFloydSteinberg, 8}},
                    SettingCase{"CaseMatters", "stucki", "yes", {crOctree, dtFloydSteinberg, 8}}),
    [](const testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST(Reduction, DocumentAndVideoDefaults)
{
    EXPECT_EQ(MainDocumentReduction(), (TReductionSettings{crOctree, dtFloydSteinberg, 8}));
    EXPECT_EQ(AviImportReduction(), (TReductionSettings{crWebSafe216, dtFloydSteinberg, 8}));
}
