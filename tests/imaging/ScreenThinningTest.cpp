// Which screens an export at a lower rate keeps: the one rule the writer and the summary the
// command line prints share.

#include "OptimizeFixtures.h"

#include "imaging/Animation.h"
#include "imaging/ScreenThinning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace optfix;

struct ThinningCase {
    const char* name;
    std::vector<int> delays;  // hundredths
    double rate;              // screens a second at most; 0 keeps every screen
    int kept;
};

class ScreenThinningCount : public testing::TestWithParam<ThinningCase> {};

TEST_P(ScreenThinningCount, KeepsAScreenOnlyWhenItsTurnHasCome)
{
    const ThinningCase& c = GetParam();
    std::vector<FrameRecipe> frames;
    for (const int delay : c.delays) {
        frames.push_back(Frame(0, 0, 2, 1, "01", 1, -1, delay));
    }
    const Animation animation = Animation::FromDocument(*Document(2, 1, {clRed, clBlue}, frames));
    EXPECT_EQ(ScreenThinning::KeptCount(animation, c.rate), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ScreenThinningCount,
    testing::Values(ThinningCase{"EveryScreen", std::vector<int>(10, 4), 0, 10},
                    // Starts 0, 4, 8, ...: kept at 0, 12, 24 and 36.
                    ThinningCase{"TwentyFiveDownToTen", std::vector<int>(10, 4), 10, 4},
                    // Starts 0, 3, 6, 10, 13, 16 at most one every 5: 0, 6 and 13.
                    ThinningCase{"UnevenDelays", {3, 3, 4, 3, 3, 4}, 20, 3},
                    // A long frame lets the next screen in at once.
                    ThinningCase{"ALongFrame", {50, 2, 2}, 5, 2},
                    ThinningCase{"SlowerThanTheRate", std::vector<int>(5, 50), 10, 5}),
    [](const testing::TestParamInfo<ThinningCase>& info) { return std::string(info.param.name); });

}  // namespace
