// A picture fits a colour table when it has no more colours than the table holds.

#include "imaging/ExactColourRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
