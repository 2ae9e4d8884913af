// The search for the best file under a size, over files whose sizes follow made-up curves of
// quality, rate and size, checked against every setting it could have chosen.

#include "imaging/FitSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// How a made-up format's size follows its settings.
struct SizeModel {
    double BytesAtTop;          // at quality 100, the own rate and size
    double Slope;               // growth of the log of the size per quality
    double PixelExponent;       // size ~ (pixels a second) ^ this
    double Noise = 0;           // up and down by this share from quality to quality
    bool BentLikeWebP = false;  // flat in the middle, steep towards the top
    int Steps = 1;              // the size stays the same over runs of this many qualities
    // The lossless file, as a share of BytesAtTop; lossy files are never larger when frames go in
    // exactly wherever that codes smaller (0: no lossless file).
    double LosslessShare = 0;
    // Log sizes at qualities 0, 10, ..., 100 instead of Slope or BentLikeWebP.
    std::vector<double> Curve = {};
};

FitLadder TestLadder()
{
    FitLadder ladder;
    ladder.Width = 400;
    ladder.Height = 300;
    ladder.OwnRate = 20;
    ladder.SlowerRates = {15, 10, 5};
    ladder.SmallerSizes = SmallerFitSizes(400, 300);
    ladder.TypicalShape = {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0};
    return ladder;
}

// A ladder like the GIF search's: a flat typical curve, sure of how little the lowest quality
// saves, and close enough only near the limit.
FitLadder GifLikeLadder()
{
    FitLadder ladder = TestLadder();
    ladder.TypicalShape = {0, 0.03, 0.06, 0.09, 0.12, 0.15, 0.18, 0.21, 0.24, 0.27, 0.3};
    ladder.LowestWithin = std::exp(0.2);
    ladder.CloseEnough = 0.97;
    ladder.SettleWithin = 4;
    return ladder;
}

// Log sizes at qualities 0, 10, ..., 100 of a lossy WebP of a camera clip, as measured.
const std::vector<double> kCameraWebPCurve{-3.2, -2.6, -2.08, -1.8, -1.55, -1.37, -1.19, -1.05, -0.66, 0, 1.08};

double Along(const std::vector<double>& curve, double quality)
{
    const auto below = std::min(static_cast<size_t>(quality / 10), curve.size() - 2);
    return curve[below] + (quality / 10 - static_cast<double>(below)) * (curve[below + 1] - curve[below]);
}

uint64_t SizeAt(const SizeModel& model, const AnimationFileAttempt& setting)
{
    const double q = setting.Quality - setting.Quality % model.Steps;
    double logSize = model.BentLikeWebP ? 0.25 * std::pow(q / 100 * 2.2, 3) - 1 + q / 100 : model.Slope * (q - 100);
    if (!model.Curve.empty()) {
        logSize = Along(model.Curve, q) - model.Curve.back();
    }
    const double rate = setting.ScreensPerSecond > 0 ? setting.ScreensPerSecond : 20;
    const double pixels = model.PixelExponent * std::log(rate * setting.Width * setting.Height / (20.0 * 400 * 300));
    const double jitter = model.Noise * ((setting.Quality * 7919) % 5 - 2) / 2.0;
    const double lossy = model.BytesAtTop * std::exp(logSize + pixels) * (1 + jitter);
    if (model.LosslessShare <= 0) {
        return static_cast<uint64_t>(lossy);
    }
    const double lossless = model.LosslessShare * model.BytesAtTop * std::exp(pixels);
    return static_cast<uint64_t>(setting.Lossless ? lossless : std::min(lossy, lossless));
}

// The best a search could do: the first rate and size where any quality fits, and there the
// largest file that fits.
std::optional<AnimationFileAttempt> BestByHand(const SizeModel& model, const FitLadder& ladder, uint64_t limit)
{
    std::vector<AnimationFileAttempt> steps;
    AnimationFileAttempt step;
    step.Width = ladder.Width;
    step.Height = ladder.Height;
    steps.push_back(step);
    for (const double rate : ladder.SlowerRates) {
        step.ScreensPerSecond = rate;
        steps.push_back(step);
    }
    for (const auto& [width, height] : ladder.SmallerSizes) {
        step.Width = width;
        step.Height = height;
        steps.push_back(step);
    }
    for (AnimationFileAttempt setting : steps) {
        std::optional<AnimationFileAttempt> best;
        for (int quality = 1; quality <= ladder.HighestQuality; ++quality) {
            setting.Quality = quality;
            setting.Bytes = SizeAt(model, setting);
            if (setting.Bytes <= limit && (!best || setting.Bytes > best->Bytes)) {
                best = setting;
            }
        }
        if (best) {
            return best;
        }
    }
    return std::nullopt;
}

// The search's file against the best by hand: the same rate and size, nearly as large, and found
// in at most mostEncodes encodes.
void ExpectNearlyTheBestInFewEncodes(const SizeModel& model, const FitLadder& ladder, uint64_t limit, int mostEncodes)
{
    int encodes = 0;
    const auto encode = [&](const AnimationFileAttempt& setting) {
        ++encodes;
        return std::vector<uint8_t>(SizeAt(model, setting));
    };
    const AnimationFileFit fit = SearchFit(ladder, limit, encode, {});
    const std::optional<AnimationFileAttempt> best = BestByHand(model, ladder, limit);
    ASSERT_TRUE(best);
    EXPECT_LE(fit.Bytes.size(), limit);
    EXPECT_EQ(fit.Chosen.Bytes, fit.Bytes.size());
    EXPECT_EQ(fit.Chosen.ScreensPerSecond, best->ScreensPerSecond);
    EXPECT_EQ(fit.Chosen.Width, best->Width);
    EXPECT_GE(static_cast<double>(fit.Bytes.size()), 0.95 * static_cast<double>(best->Bytes)) << best->Quality;
    EXPECT_LE(encodes, mostEncodes);
}

}  // namespace

TEST(FitSearch, ChoosesTheFirstRateAndSizeThatFitsAndNearlyTheLargestFileThereInFewEncodes)
{
    const struct {
        const char* Name;
        SizeModel Model;
        double LimitShare;  // of the size at quality 100
        int MostEncodes;
        bool GifLike = false;
    } cases[] = {
        {"fits as it is", {100000, 0.02, 0.7}, 1.5, 1},
        {"gentle curve", {100000, 0.01, 0.7}, 0.6, 4},
        {"steep curve", {100000, 0.05, 0.7}, 0.1, 4},
        {"bent far from the typical shape", {100000, 0, 0.7, 0, true}, 0.5, 5},
        {"noisy", {100000, 0.02, 0.7, 0.03}, 0.3, 5},
        {"needs a slower rate", {100000, 0.004, 0.8}, 0.55, 6},
        {"needs a smaller size", {100000, 0.004, 0.8}, 0.25, 7},
        {"shrinks slowly with pixels", {100000, 0.004, 0.3}, 0.75, 7},
        {"flat, fits at the own rate", {100000, 0.003, 0.8}, 0.8, 2, true},
        // Six qualities at a time share a size, steeper and noisier than the typical shape: the
        // search settles a few qualities under the lowest one over the limit instead of stepping
        // up to it one by one.
        {"flat in steps", {100000, 0.005, 0.8, 0.02, false, 6}, 0.86, 5, true},
        // Quality 1 saves more than the typical shape says, but no more than the ladder allows
        // for: it is tried, and fits.
        {"flat but steeper, fits at the own rate's lowest qualities", {100000, 0.005, 0.8}, 0.63, 3, true},
        {"flat, needs a slower rate", {100000, 0.003, 0.8}, 0.3, 4, true},
        {"flat, needs a smaller size", {100000, 0.003, 0.9}, 0.12, 5, true},
        // At 5 a second quality 40 is 60 % over: quality 1, guessed along the own rate's curve,
        // is clearly over too and not tried.
        {"flat, a rate clearly over after one try", {100000, 0.003, 0.4}, 0.3, 5, true},
        // 10 a second, passed over between the own rate and 5, is 6 % over, as those two tell,
        // and is not tried again.
        {"flat, a rate passed over between two tried", {100000, 0.003, 1.0}, 0.35, 4, true},
        // Files shrink faster with the pixels than guessed: 10 a second, passed over on the way
        // to 5, fits after all, and only there is the quality searched.
        {"flat, a rate passed over fits", {100000, 0.003, 1.5}, 0.35, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const FitLadder ladder = c.GifLike ? GifLikeLadder() : TestLadder();
        const auto limit = static_cast<uint64_t>(c.LimitShare * c.Model.BytesAtTop);
        ExpectNearlyTheBestInFewEncodes(c.Model, ladder, limit, c.MostEncodes);
    }
}

// A ladder like the WebP search's: lossless first, then quality 90, along a steep typical shape,
// or one flat down to low qualities once the first lossy file turns out to be the lossless one.
TEST(FitSearch, TheFirstLossyFileTellsWhichShapeTheSizesFollow)
{
    const struct {
        const char* Name;
        SizeModel Model;
        double LimitShare;  // of the size at quality 90
        int MostEncodes;
    } cases[] = {
        // A camera clip: quality 1 a twentieth of quality 90, lossless half quality 100's size.
        {"camera-like", {100000, 0, 0.7, 0, false, 1, 0.5, kCameraWebPCurve}, 0.25, 5},
        {"camera-like, a tenth", {100000, 0, 0.7, 0, false, 1, 0.5, kCameraWebPCurve}, 0.1, 6},
        // A screen recording: every frame goes in exactly down to quality 30.
        {"exact down to low qualities", {100000, 0.01, 0.7, 0, false, 1, 0.5}, 0.8, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FitLadder ladder = TestLadder();
        ladder.LosslessFirst = true;
        ladder.FirstQuality = 90;
        ladder.TypicalShape = {-2.5, -1.95, -1.6, -1.35, -1.15, -0.98, -0.82, -0.7, -0.45, 0, 0.68};
        ladder.ExactContentShape = {-0.5, -0.12, -0.05, -0.03, -0.02, -0.015, -0.01, -0.006, -0.003, 0, 0.003};
        ladder.ScaledExactContentShape = {-1.3, -0.83, -0.62, -0.48, -0.37, -0.29, -0.23, -0.16, -0.04, 0, 0.005};
        AnimationFileAttempt top;
        top.Width = ladder.Width;
        top.Height = ladder.Height;
        top.Quality = 90;
        const auto limit = static_cast<uint64_t>(c.LimitShare * static_cast<double>(SizeAt(c.Model, top)));
        ExpectNearlyTheBestInFewEncodes(c.Model, ladder, limit, c.MostEncodes);
    }
}

TEST(FitSearch, FailsNamingTheSmallestFileAfterTryingTheLowestQualityAtTheSmallestSize)
{
    const FitLadder ladder = TestLadder();
    const SizeModel model{100000, 0.01, 0.7};
    std::vector<AnimationFileAttempt> tries;
    const auto encode = [&](const AnimationFileAttempt& setting) { return std::vector<uint8_t>(SizeAt(model, setting)); };
    try {
        SearchFit(ladder, 1000, encode, [&](const AnimationFileAttempt& a) { tries.push_back(a); });
        FAIL() << "a file of 1000 bytes cannot be made";
    } catch (const ECannotFit& e) {
        ASSERT_FALSE(tries.empty());
        const AnimationFileAttempt& last = tries.back();
        EXPECT_EQ(last.Settings(), "quality 1, 5 frames a second, 200\u00d7150");
        EXPECT_EQ(e.Smallest().Bytes, last.Bytes);
        // Rates and sizes that cannot fit are passed over, not each tried.
        EXPECT_LE(tries.size(), 4u);
    }
}

TEST(FitSearch, TakesALosslessFileThatFitsAtOnce)
{
    const SizeModel model{100000, 0.01, 0.7, 0, false, 1, 0.5};
    const struct {
        const char* Name;
        bool HasQuality;
    } cases[] = {{"lossless first, then qualities", true}, {"lossless only", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FitLadder ladder = TestLadder();
        ladder.LosslessFirst = true;
        ladder.HasQuality = c.HasQuality;
        int encodes = 0;
        const auto encode = [&](const AnimationFileAttempt& setting) {
            ++encodes;
            return std::vector<uint8_t>(SizeAt(model, setting));
        };
        const AnimationFileFit fit = SearchFit(ladder, 60000, encode, {});
        EXPECT_TRUE(fit.Chosen.Lossless);
        EXPECT_EQ(fit.Bytes.size(), 50000u);
        EXPECT_EQ(encodes, 1);
    }
}
