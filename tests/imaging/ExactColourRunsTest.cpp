// A picture fits a colour table when it has no more colours than the table holds; consecutive
// pictures share an exact run while their colours together fit one, in order of first appearance.

#include "imaging/ExactColourRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct FitCase {
    int Colours;
    int TableSize;
    bool Fits;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.Colours << " colours in " << c.TableSize;
}

// 64 × 64 pixels cycling through `colours` colours, each in runs of three along a row.
std::vector<uint8_t> PictureOf(int colours)
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 64 * 64; ++i) {
        const int c = (i / 3) % colours;
        rgb.insert(rgb.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8), uint8_t{7}});
    }
    return rgb;
}

class ColourTableFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ColourTableFit, FitsWhenTheTableHoldsEveryColour)
{
    const FitCase& c = GetParam();
    const std::vector<uint8_t> rgb = PictureOf(c.Colours);
    EXPECT_EQ(FitsColourTable(rgb.data(), rgb.size() / 3, c.TableSize), c.Fits);
}

INSTANTIATE_TEST_SUITE_P(Counts, ColourTableFit,
                         ::testing::Values(FitCase{1, 1, true}, FitCase{2, 1, false}, FitCase{255, 256, true},
                                           FitCase{256, 256, true}, FitCase{257, 256, false},
                                           FitCase{1000, 256, false}));

// Pictures of 4 × 2 pixels given by colour numbers (colour c is red c, green 0, blue 1), in
// tables of 4 colours.
constexpr size_t RunPixels = 8;
constexpr int RunTable = 4;

struct RunCase {
    std::string Name;
    std::vector<std::vector<uint8_t>> Pictures;
    // Per run: first picture, end, and its colours in order (empty: quantised).
    struct Run {
        size_t First;
        size_t End;
        std::vector<uint8_t> Colours;
    };
    std::vector<Run> Runs;
};

void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::vector<uint8_t> Rgb(const std::vector<uint8_t>& colours)
{
    std::vector<uint8_t> rgb;
    for (const uint8_t c : colours) {
        rgb.insert(rgb.end(), {c, uint8_t{0}, uint8_t{1}});
    }
    return rgb;
}

class ColourRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(ColourRuns, ShareATableWhileTheirColoursFit)
{
    const RunCase& c = GetParam();
    std::vector<std::vector<uint8_t>> rgb;
    std::vector<const uint8_t*> pictures;
    for (const auto& picture : c.Pictures) {
        rgb.push_back(Rgb(picture));
    }
    for (const auto& picture : rgb) {
        pictures.push_back(picture.data());
    }
    const std::vector<TColourRun> runs = ExactColourRuns(pictures, RunPixels, RunTable);
    ASSERT_EQ(runs.size(), c.Runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        EXPECT_EQ(runs[r].First, c.Runs[r].First) << "run " << r;
        EXPECT_EQ(runs[r].End, c.Runs[r].End) << "run " << r;
        std::vector<uint8_t> colours;
        for (const TPaletteEntry& entry : runs[r].Exact) {
            colours.push_back(entry.peRed);
        }
        EXPECT_EQ(colours, c.Runs[r].Colours) << "run " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ColourRuns,
    ::testing::Values(
        // A colour that comes in with a changed pixel joins the run after those before it.
        RunCase{"NewColourAtAChange",
                {{1, 1, 2, 2, 1, 1, 2, 2}, {1, 1, 2, 2, 1, 3, 2, 2}, {4, 1, 2, 2, 1, 3, 2, 2}},
                {{0, 3, {1, 2, 3, 4}}}},
        // A colour the picture before had and this one lost still counts for the run.
        RunCase{"ColoursTogetherOverflow",
                {{1, 2, 3, 4, 1, 2, 3, 4}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 5, 1, 1, 1, 1, 1, 1}},
                {{0, 2, {1, 2, 3, 4}}, {2, 3, {1, 5}}}},
        RunCase{"TooManyColoursInTheMiddle",
                {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 2}},
                {{0, 1, {1}}, {1, 2, {}}, {2, 3, {1, 2}}}}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
