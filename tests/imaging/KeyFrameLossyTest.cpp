// The lossy strength of a scene's first frame: the cheapest in bytes and error together.

#include "imaging/KeyFrameLossy.h"
#include "imaging/QualityTolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct TCheapestRow {
    const char* Name;
    std::vector<TLossyTrial> Trials;
    double ErrorWeight;
    // The key frame's share of the scene's bytes.
    double KeyShare;
    size_t Cheapest;
};

class CheapestLossyTrialTest : public ::testing::TestWithParam<TCheapestRow> {};

}  // namespace

TEST_P(CheapestLossyTrialTest, WeighsBytesAgainstErrorRaisedToTheWeight)
{
    const TCheapestRow& row = GetParam();
    EXPECT_EQ(CheapestLossyTrial(row.Trials, row.ErrorWeight, row.KeyShare), row.Cheapest);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheapestLossyTrialTest,
    ::testing::Values(
        // A fifth fewer bytes for a tenth more error: worth it at weight 1, not at 3 (1.1³ > 1.25).
        TCheapestRow{"FewerBytesForLittleError", {{100, 1000}, {80, 1100}}, 1.0, 1.0, 1},
        TCheapestRow{"FidelityWeighsMore", {{100, 1000}, {80, 1100}}, 3.0, 1.0, 0},
        // A key frame a quarter of its scene saves the scene a twentieth: less than the error costs.
        TCheapestRow{"ASmallKeyFrameSavesLittleOfItsScene", {{100, 1000}, {80, 1100}}, 1.0, 0.25, 0},
        // Not the first that pays, the one that pays most.
        TCheapestRow{"TheCheapestOfSeveral", {{100, 1000}, {95, 1010}, {60, 1200}, {58, 3000}}, 1.0, 1.0, 2},
        // Larger and further off never pays, however little fidelity weighs.
        TCheapestRow{"LargerAndWorse", {{100, 1000}, {120, 1200}}, 0.25, 1.0, 0},
        // Without weight on the error only the bytes count.
        TCheapestRow{"BytesAlone", {{100, 10}, {90, 1e6}}, 0.0, 0.5, 1},
        // An error under a level² counts as one: an exact frame is not infinitely better.
        TCheapestRow{"ExactCountsAsALevelOff", {{100, 0}, {50, 1.5}}, 1.0, 1.0, 1},
        TCheapestRow{"EqualsKeepTheFirst", {{100, 1000}, {100, 1000}}, 1.0, 1.0, 0}),
    [](const ::testing::TestParamInfo<TCheapestRow>& info) { return std::string(info.param.Name); });

// From quality 90 on every frame is coded at the quality's own strength; below, the first frame of a
// scene may go up to twice it, and fidelity weighs less the lower the quality.
TEST(QualityTolerance, KeyFrameTradesFidelityForBytesBelowNinetyOnly)
{
    for (const int quality : {90, 100}) {
        const TQualityTolerance tolerance(quality);
        EXPECT_EQ(tolerance.KeyFrameErrorWeight, 0.0) << quality;
        EXPECT_EQ(tolerance.StrongestKeyFrameLossy, tolerance.Lossy) << quality;
    }
    EXPECT_DOUBLE_EQ(TQualityTolerance(70).KeyFrameErrorWeight, 0.5);
    EXPECT_GT(TQualityTolerance(80).KeyFrameErrorWeight, TQualityTolerance(70).KeyFrameErrorWeight);
    EXPECT_LT(TQualityTolerance(50).KeyFrameErrorWeight, TQualityTolerance(70).KeyFrameErrorWeight);
    EXPECT_EQ(TQualityTolerance(70).StrongestKeyFrameLossy, 2 * TQualityTolerance(70).Lossy);
}

// The key frame draws every pixel, each later picture those that change.
TEST(KeyFrameShare, IsTheKeyFramesPartOfAllThePixelsDrawn)
{
    EXPECT_DOUBLE_EQ(KeyFrameShare(0.0, 50), 1.0);
    EXPECT_DOUBLE_EQ(KeyFrameShare(0.5, 1), 1.0);
    EXPECT_DOUBLE_EQ(KeyFrameShare(0.1, 11), 0.5);
    EXPECT_DOUBLE_EQ(KeyFrameShare(1.0, 4), 0.25);
}

namespace {

constexpr int Width = 64;
constexpr int Height = 16;
constexpr int Greys = 64;

std::vector<TPaletteEntry> GreyPalette()
{
    std::vector<TPaletteEntry> palette;
    for (int i = 0; i < Greys; ++i) {
        const auto level = static_cast<uint8_t>(i * 255 / (Greys - 1));
        palette.push_back(TPaletteEntry{level, level, level, 0});
    }
    return palette;
}

// A grey ramp mapped with grain: each pixel one grey off its nearest now and then.
std::vector<uint8_t> GrainyRamp()
{
    std::vector<uint8_t> indices(static_cast<size_t>(Width) * Height);
    uint32_t seed = 7;
    for (size_t i = 0; i < indices.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int ramp = static_cast<int>(i % Width) * Greys / Width;
        indices[i] = static_cast<uint8_t>(std::clamp(ramp + static_cast<int>(seed >> 30) - 1, 0, Greys - 1));
    }
    return indices;
}

std::vector<uint8_t> Smooth()
{
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(Width) * Height);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, static_cast<uint8_t>((i % Width) * 255 / (Width - 1)));
    }
    return rgb;
}

std::vector<uint8_t> ShownExactly(const std::vector<uint8_t>& indices, const std::vector<TPaletteEntry>& palette)
{
    std::vector<uint8_t> rgb;
    for (const uint8_t index : indices) {
        rgb.insert(rgb.end(), {palette[index].peRed, palette[index].peGreen, palette[index].peBlue});
    }
    return rgb;
}

struct TKeyFrameRow {
    const char* Name;
    int Quality;
    // The picture is the smooth ramp the grain stands for; else the grainy greys themselves.
    bool SmoothPicture;
    bool GoesFurther;
};

class CompressKeyFrameLossyTest : public ::testing::TestWithParam<TKeyFrameRow> {};

}  // namespace

// A grainy ramp whose picture is smooth codes far smaller with the grain substituted away, for
// hardly any error: below 90 it goes further than the quality's own strength. A frame that shows
// its picture exactly only takes on error, and one at 90 is left to the lossy pass.
TEST_P(CompressKeyFrameLossyTest, GoesFurtherOnlyWhereBytesComeCheaply)
{
    const TKeyFrameRow& row = GetParam();
    const std::vector<TPaletteEntry> palette = GreyPalette();
    const std::vector<uint8_t> before = GrainyRamp();
    const std::vector<uint8_t> picture = row.SmoothPicture ? Smooth() : ShownExactly(before, palette);
    const TQualityTolerance tolerance(row.Quality);
    std::vector<uint8_t> indices = before;
    // A still: the key frame is the whole scene.
    CompressKeyFrameLossy(indices, palette, Width, Height, picture.data(), tolerance, 1.0);

    int furthest = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        furthest = std::max(furthest, std::abs(palette[indices[i]].peRed - palette[before[i]].peRed));
    }
    // Greys: the distance over three channels is √3 times a channel's.
    const auto distance = [](int levels) { return levels * 1.7320508; };
    if (row.GoesFurther) {
        EXPECT_GT(distance(furthest), tolerance.Lossy);
        EXPECT_LE(distance(furthest), tolerance.StrongestKeyFrameLossy);
    } else {
        EXPECT_EQ(indices, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CompressKeyFrameLossyTest,
                         ::testing::Values(TKeyFrameRow{"GrainOnASmoothPicture", 70, true, true},
                                           TKeyFrameRow{"ShownExactly", 70, false, false},
                                           TKeyFrameRow{"AtNinety", 90, true, false}),
                         [](const ::testing::TestParamInfo<TKeyFrameRow>& info) { return std::string(info.param.Name); });
