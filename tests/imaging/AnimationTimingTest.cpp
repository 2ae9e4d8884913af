// Changing speed and setting delays: which delays the frames store afterwards.

#include "EditFixtures.h"

#include "gif/GIFException.h"
#include "imaging/AnimationOperations.h"

#include <gtest/gtest.h>

namespace {

using namespace editfix;

// One frame per delay, with no graphic control extension for -1.
Animation WithDelays(const std::vector<int>& delays)
{
    // A negative delay gives a frame with -1, which means no graphic control extension, and a
    // delay of 0. Any other delay gives a frame with 1 and that delay. Each frame is 1 × 1 with
    // index 0 over a one-colour black table.
    std::vector<FrameRecipe> frames;
    for (int delay : delays) {
        frames.push_back(Frame(0, 0, 1, 1, "0", delay < 0 ? -1 : 1, -1, std::max(delay, 0)));
    }
    return Animation::FromDocument(*Document(1, 1, {Black}, frames));
}

// The frames' stored delays in frame order.
std::vector<int> StoredDelays(const Animation& animation)
{
    std::vector<int> delays;
    for (const FramePtr& frame : animation.Frames) {
        delays.push_back(frame->StoredDelay());
    }
    return delays;
}

struct SpeedCase {
    std::string Name;
    std::vector<int> Delays;
    double Factor;
    FrameSelection Selection;
    std::vector<int> Expected;
};

void PrintTo(const SpeedCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The cases below show each selected delay divided by the factor, with an empty selection meaning
// every frame.
class ChangeSpeedCases : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(ChangeSpeedCases, DivideTheDelays)
{
    const SpeedCase& c = GetParam();
    EXPECT_EQ(StoredDelays(ChangeSpeed(WithDelays(c.Delays), c.Factor, c.Selection)), c.Expected);
}

// Running totals for 10, 10, 10 at factor 3 are 3.33, 6.67 and 10, which round to 3, 7 and 10, so
// the steps are 3, 4, 3. At factor 0.5, a delay of 0 and a missing delay both come out as 20, like
// a delay of 10 doubled. Results stay between 2 and 65535.
INSTANTIATE_TEST_SUITE_P(
    Delays, ChangeSpeedCases,
    ::testing::Values(
        // 10/3 each: rounding the running total keeps the sum at 10 instead of 9.
        SpeedCase{"RoundingDoesNotAddUp", {10, 10, 10}, 3.0, {}, {3, 4, 3}},
        SpeedCase{"NeverBelowTwoHundredths", {4, 4}, 4.0, {}, {2, 2}},
        SpeedCase{"MissingDelayCountsAsPlayed", {0, -1, 20}, 0.5, {}, {20, 20, 40}},
        SpeedCase{"OnlyTheSelection", {10, 10, 10}, 2.0, {1}, {10, 5, 10}},
        SpeedCase{"LongestDelayCaps", {40000}, 0.5, {}, {65535}},
        // A factor this small once overflowed into the shortest delays.
        SpeedCase{"TinyFactorKeepsTheLongestDelay", {10, 2, 0}, 1e-300, {}, {65535, 65535, 65535}},
        SpeedCase{"HugeFactorKeepsTheShortest", {10, 65535}, 1e300, {}, {2, 2}}),
    [](const auto& info) { return info.param.Name; });

TEST(SetFrameDelay, StoresTheDelayOnTheSelectionOnly)
{
    const Animation source = WithDelays({10, -1, 30});
    const Animation changed = SetFrameDelay(source, 7, {1, 2});

    EXPECT_EQ(StoredDelays(changed), (std::vector<int>{10, 7, 7}));
    EXPECT_EQ(changed.Frames[0], source.Frames[0]);
    // The frame had no control block, so the added block's disposal must be 0 or 1.
    EXPECT_LE(changed.Frames[1]->Disposal(), 1) << "a control block added for the delay keeps what plays";
    // Without a selection, every frame gets the delay.
    EXPECT_EQ(StoredDelays(SetFrameDelay(source, 4)), (std::vector<int>{4, 4, 4}));
}

TEST(TimingOperations, RefuseValuesOutOfRange)
{
    const Animation source = WithDelays({10});
    // 65536 is one past the 16-bit maximum. The other cases are a negative delay, factor 0, and
    // frame 1 of a one-frame animation.
    EXPECT_THROW(SetFrameDelay(source, 65536), GIFException);
    EXPECT_THROW(SetFrameDelay(source, -1), GIFException);
    EXPECT_THROW(ChangeSpeed(source, 0), GIFException);
    EXPECT_THROW(SetFrameDelay(source, 5, {1}), GIFException);
}

}  // namespace
