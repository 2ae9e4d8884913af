// Pictures with times become frames whose delays add up to the source's time, none shorter than
// viewers show as stored.

#include "imaging/FrameTiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace {

int64_t TotalOf(const std::vector<TTimedFrame>& frames)
{
    return std::accumulate(frames.begin(), frames.end(), int64_t{0},
                           [](int64_t sum, const TTimedFrame& frame) { return sum + frame.Delay; });
}

std::vector<int> DelaysOf(const std::vector<TTimedFrame>& frames)
{
    std::vector<int> delays;
    for (const TTimedFrame& frame : frames) {
        delays.push_back(frame.Delay);
    }
    return delays;
}

struct RateCase {
    std::string Name;
    uint64_t Pictures;  // a second, with Seconds
    uint64_t Seconds;
    int FramesInThreeSeconds;
};

std::ostream& operator<<(std::ostream& out, const RateCase& c) { return out << c.Name; }

class ThreeSecondClip : public testing::TestWithParam<RateCase> {};

// Rounding each picture's own duration made 60 fps 20 % slow and 30 fps 10 % fast.
TEST_P(ThreeSecondClip, LastsThreeSecondsWithoutDelaysViewersStretch)
{
    const RateCase& c = GetParam();
    const auto pictures = static_cast<int64_t>((3 * c.Pictures + c.Seconds - 1) / c.Seconds);
    const std::vector<TTimedFrame> frames = PlanFramesAtRate(pictures, c.Seconds, c.Pictures);
    const double seconds = static_cast<double>(pictures) * static_cast<double>(c.Seconds) / static_cast<double>(c.Pictures);
    EXPECT_NEAR(static_cast<double>(TotalOf(frames)), seconds * 100, 1.0);
    EXPECT_EQ(static_cast<int>(frames.size()), c.FramesInThreeSeconds);
    int64_t previous = -1;
    for (const TTimedFrame& frame : frames) {
        EXPECT_GE(frame.Delay, FastestShownDelay);
        EXPECT_GT(frame.Picture, previous) << "pictures in order, each once";
        previous = frame.Picture;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ThreeSecondClip,
                         testing::Values(RateCase{"Fps60", 60, 1, 120},  // 2, 3, 2, 3 ...
                                         RateCase{"Fps50", 50, 1, 150}, RateCase{"Ntsc", 30000, 1001, 90},
                                         RateCase{"Fps30", 30, 1, 90}, RateCase{"Fps25", 25, 1, 75},
                                         RateCase{"Fps24", 24, 1, 72}, RateCase{"Fps15", 15, 1, 45},
                                         RateCase{"Fps12", 12, 1, 36}, RateCase{"Fps100", 100, 1, 150}),
                         [](const testing::TestParamInfo<RateCase>& info) { return info.param.Name; });

TEST(FrameTiming, EachPictureStartsAtItsRoundedTime)
{
    // 30 a second: 3.33 hundredths each.
    EXPECT_EQ(DelaysOf(PlanFramesAtRate(6, 1, 30)), (std::vector<int>{3, 4, 3, 3, 4, 3}));
    // 15 a second: 6.67 hundredths each.
    EXPECT_EQ(DelaysOf(PlanFramesAtRate(4, 1, 15)), (std::vector<int>{7, 6, 7, 7}));
    // 8 a second: 12.5, halves rounding up.
    EXPECT_EQ(DelaysOf(PlanFramesAtRate(2, 1, 8)), (std::vector<int>{13, 12}));
    // At 60 a second the pictures at 1.67 and 6.67 hundredths after a frame's start are merged.
    const std::vector<TTimedFrame> sixty = PlanFramesAtRate(6, 1, 60);
    EXPECT_EQ(DelaysOf(sixty), (std::vector<int>{2, 3, 2, 3}));
    EXPECT_EQ(sixty[1].Picture, 1);
    EXPECT_EQ(sixty[2].Picture, 3);
}

TEST(FrameTiming, StartsRoundHalvesUpAndNeverOverflow)
{
    EXPECT_EQ(StartInHundredths(0, 1, 30), 0);
    EXPECT_EQ(StartInHundredths(1, 1, 8), 13);
    EXPECT_EQ(StartInHundredths(1, 1, 201), 0);
    EXPECT_EQ(StartInHundredths(5, 1, 0), 0);
    EXPECT_EQ(StartInHundredths(std::numeric_limits<int64_t>::max(), std::numeric_limits<uint64_t>::max(), 1),
              std::numeric_limits<int64_t>::max());
}

struct TimesCase {
    std::string Name;
    std::vector<int64_t> Starts;  // the last one is the end
    std::vector<int> Delays;
    std::vector<int64_t> Pictures;
};

std::ostream& operator<<(std::ostream& out, const TimesCase& c) { return out << c.Name; }

class PicturesWithTimes : public testing::TestWithParam<TimesCase> {};

TEST_P(PicturesWithTimes, BecomeFramesFromTheirTimes)
{
    const TimesCase& c = GetParam();
    const auto count = static_cast<int64_t>(c.Starts.size()) - 1;
    const std::vector<TTimedFrame> frames = PlanFrames(count, [&c](int64_t i) { return c.Starts[static_cast<size_t>(i)]; });
    EXPECT_EQ(DelaysOf(frames), c.Delays);
    std::vector<int64_t> pictures;
    for (const TTimedFrame& frame : frames) {
        pictures.push_back(frame.Picture);
    }
    EXPECT_EQ(pictures, c.Pictures);
}

INSTANTIATE_TEST_SUITE_P(
    Times, PicturesWithTimes,
    testing::Values(
        // A variable rate: 4 hundredths apart, then 10.
        TimesCase{"VariableRate", {0, 4, 8, 18, 28}, {4, 4, 10, 10}, {0, 1, 2, 3}},
        TimesCase{"OnePicture", {0, 250}, {250}, {0}},
        // A last picture shorter than viewers show is merged into the frame before.
        TimesCase{"ShortEnd", {0, 5, 6}, {6}, {0}},
        // A single picture that short keeps 2 hundredths: one more than its time.
        TimesCase{"OneShortPicture", {0, 0}, {2}, {0}},
        // A damaged time that goes back starts with the picture before and is merged into it.
        TimesCase{"TimeGoesBack", {0, 10, 5, 20, 30}, {10, 10, 10}, {0, 1, 3}},
        // Longer than a GIF delay holds: frames of nearly equal length, none a short remainder.
        TimesCase{"LongerThanADelay", {0, 131071, 131081}, {43691, 43690, 43690, 10}, {0, 0, 0, 1}},
        TimesCase{"Nothing", {0}, {}, {}}),
    [](const testing::TestParamInfo<TimesCase>& info) { return info.param.Name; });

}  // namespace
