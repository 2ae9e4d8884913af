#include "imaging/FitSearch.h"

#include "imaging/SizeQualityCurve.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

constexpr int kLowestQuality = 1;
constexpr double kScales[] = {0.75, 0.5, 0.375, 0.25};
// The smallest file of a rate and size is guessed as that of another times the ratio of the pixels
// a second they show raised to this exponent, until two rates or sizes tried tell it: files
// shrink more slowly than the pixels they show, since what stays still costs little either way.
constexpr double kTypicalExponent = 0.75;
constexpr double kLeastExponent = 0.2;
constexpr double kMostExponent = 1.5;
// A rate or size is passed over when its smallest file is guessed to be this much over the limit.
constexpr double kPassOver = 1.15;
// A rate or size passed over lies between two tried: when all three share their size, or all
// three their rate, the two tried told how the files follow the one that differs, its smallest
// file is known closely, and it is tried again only when guessed this near the limit.
constexpr double kRetryNear = 1.04;
// A lossy file within this share of the lossless one's size is taken as the same file: every
// frame stored exactly.
constexpr double kSameSize = 0.01;

// One rate and size of the ladder.
struct FitStep {
    double Rate;  // 0: the animation's own
    int Width;
    int Height;
};

// What a rate and size tried showed.
struct TriedStep {
    std::optional<SizeQualityCurve> Curve;  // none without a quality
    uint64_t Smallest = 0;
    std::optional<size_t> From;  // the step tried before this one
};

class LadderSearch {
public:
    LadderSearch(const FitLadder& ladder, uint64_t limit, const FitEncoder& encode,
                 const std::function<void(const AnimationFileAttempt&)>& tried)
        : ladder_(ladder), limit_(limit), encode_(encode), tried_(tried)
    {
        steps_.push_back({0, ladder.Width, ladder.Height});
        for (const double rate : ladder.SlowerRates) {
            steps_.push_back({rate, ladder.Width, ladder.Height});
        }
        const double slowest = ladder.SlowerRates.empty() ? 0 : ladder.SlowerRates.back();
        for (const auto& [width, height] : ladder.SmallerSizes) {
            steps_.push_back({slowest, width, height});
        }
    }

    AnimationFileFit Run()
    {
        size_t step = 0;
        std::optional<size_t> previous;
        while (true) {
            if (std::optional<AnimationFileFit> fit = TryStep(step, previous)) {
                LearnExponent(previous, step);
                return BestAt(TryPassedOver(step, previous, std::move(*fit)));
            }
            if (step + 1 == steps_.size()) {
                throw ECannotFit(limit_, *smallest_);
            }
            LearnExponent(previous, step);
            previous = step;
            step = NextWorthTrying(step);
        }
    }

private:
    // A step where a file fits, and the best of its files found so far.
    struct FittingStep {
        size_t Index;
        AnimationFileFit Best;
    };

    // The first step after `step` whose smallest file may fit, else the last.
    size_t NextWorthTrying(size_t step) const
    {
        for (size_t next = step + 1; next + 1 < steps_.size(); ++next) {
            if (GuessedSmallest(next, step) <= kPassOver * static_cast<double>(limit_)) {
                return next;
            }
        }
        return steps_.size() - 1;
    }

    // The steps passed over on the way to `step`, whose file fits, tried from the nearest while
    // their smallest file, guessed again from what `step` showed, is no longer clearly too large
    // and a file of theirs fits. Each is tried only until a file fits: the quality is searched
    // at the step kept, not at every step on the way.
    FittingStep TryPassedOver(size_t step, std::optional<size_t> previous, AnimationFileFit best)
    {
        while (step > 0 && triedSteps_.count(step - 1) == 0 &&
               GuessedSmallest(step - 1, step) <= RetryMargin(step - 1, step, previous) * static_cast<double>(limit_)) {
            std::optional<AnimationFileFit> fit = TryStep(step - 1, step);
            if (!fit) {
                break;
            }
            best = std::move(*fit);
            --step;
        }
        return {step, std::move(best)};
    }

    // The best file at a step where one fits: its quality searched to the end (a lossless file
    // that fits, or one of a format without a quality, is the best there is).
    AnimationFileFit BestAt(FittingStep fitting)
    {
        std::optional<AnimationFileFit> best = std::move(fitting.Best);
        if (!best->Chosen.Lossless) {
            SearchQualities(fitting.Index, best, false);
        }
        return std::move(*best);
    }

    double RetryMargin(size_t passedOver, size_t tried, std::optional<size_t> previous) const
    {
        if (!previous) {
            return kPassOver;
        }
        const auto sameRate = [this](size_t a, size_t b) { return LogRate(a) == LogRate(b); };
        const auto sameArea = [this](size_t a, size_t b) { return LogArea(a) == LogArea(b); };
        const bool alongRates = sameArea(passedOver, tried) && sameArea(*previous, tried);
        const bool alongSizes = sameRate(passedOver, tried) && sameRate(*previous, tried);
        return alongRates || alongSizes ? kRetryNear : kPassOver;
    }

    // The first file to fit at a step's rate and size, none when none does; `from` is the step
    // tried before. A lossless file that fits is the best of all.
    std::optional<AnimationFileFit> TryStep(size_t index, std::optional<size_t> from)
    {
        const FitStep& step = steps_[index];
        TriedStep& record = triedSteps_[index];
        record.From = from;
        if ((index == 0 && ladder_.LosslessFirst) || !ladder_.HasQuality) {
            std::optional<AnimationFileFit> fit = Encode(SettingAt(index, std::nullopt), record);
            if (fit || !ladder_.HasQuality) {
                return fit;
            }
            losslessBytes_ = lastBytes_;
        }
        SizeQualityCurve& curve = record.Curve.emplace(kLowestQuality, ladder_.HighestQuality, limit_, TypicalShapeAt(step),
                                                       ladder_.CloseEnough);
        if (ladder_.FirstQuality > 0) {
            curve.StartAt(ladder_.FirstQuality);
        }
        curve.SettleWithin(ladder_.SettleWithin);
        if (from && triedSteps_[*from].Curve) {
            curve.FollowShapeOf(*triedSteps_[*from].Curve, LevelRatio(index, *from));
        }
        std::optional<AnimationFileFit> best;
        SearchQualities(index, best, true);
        return best;
    }

    // Tries the qualities the step's curve asks for, keeping the best file that fits in `best`,
    // until the curve's search ends, or (untilAnyFits) once a file fits.
    void SearchQualities(size_t index, std::optional<AnimationFileFit>& best, bool untilAnyFits)
    {
        TriedStep& record = triedSteps_[index];
        SizeQualityCurve& curve = *record.Curve;
        while (const std::optional<int> quality = curve.Next()) {
            if (!best && index + 1 < steps_.size() && ClearlyOver(curve, record.From)) {
                // Not the last step: a failure need not name this one's smallest file.
                return;
            }
            std::optional<AnimationFileFit> fit = Encode(SettingAt(index, *quality), record);
            curve.Add(*quality, lastBytes_);
            if (index == 0 && losslessBytes_ && curve.Tries() == 1) {
                LearnShapeFromFirstLossy(*losslessBytes_, curve);
            }
            if (fit && (!best || best->Chosen.Quality < *quality)) {
                best = std::move(fit);
            }
            if (untilAnyFits && best) {
                return;
            }
        }
    }

    AnimationFileAttempt SettingAt(size_t index, std::optional<int> quality) const
    {
        const FitStep& step = steps_[index];
        AnimationFileAttempt setting;
        setting.ScreensPerSecond = step.Rate;
        setting.Width = step.Width;
        setting.Height = step.Height;
        setting.Lossless = !quality;
        setting.Quality = quality.value_or(0);
        return setting;
    }

    // The first lossy file at the size of the lossless one stored every frame exactly: this
    // animation's files follow the shape of such content, here and at every rate and size after.
    void LearnShapeFromFirstLossy(uint64_t losslessBytes, SizeQualityCurve& curve)
    {
        const double lossless = static_cast<double>(losslessBytes);
        if (ladder_.ExactContentShape.empty() || std::fabs(static_cast<double>(lastBytes_) - lossless) > kSameSize * lossless) {
            return;
        }
        exactContent_ = true;
        curve.UseTypicalShape(ladder_.ExactContentShape);
    }

    // Frames stored exactly stay so at fewer frames a second, but not once scaled.
    const std::vector<double>& TypicalShapeAt(const FitStep& step) const
    {
        if (!exactContent_) {
            return ladder_.TypicalShape;
        }
        const bool ownSize = step.Width == ladder_.Width && step.Height == ladder_.Height;
        return ownSize ? ladder_.ExactContentShape : ladder_.ScaledExactContentShape;
    }

    // Whether the tries at a step, none of which fits, guess its lowest quality too far over the
    // limit to be worth a try of its own. The guess follows the shape of the step tried before
    // where tries at two qualities there tell it, else the typical shape, which LowestWithin
    // allows for. At the first step the lowest quality's try is what tells how far under the
    // typical shape this animation's files go, for every step after.
    bool ClearlyOver(const SizeQualityCurve& curve, std::optional<size_t> from) const
    {
        if (ladder_.LowestWithin <= 0 || curve.Tries() == 0 || !from) {
            return false;
        }
        const std::optional<double> smallest = curve.Guess(kLowestQuality);
        return smallest && *smallest > ladder_.LowestWithin * static_cast<double>(limit_);
    }

    double LogRate(size_t index) const
    {
        const FitStep& step = steps_[index];
        const double rate = step.Rate > 0 ? std::min(step.Rate, ladder_.OwnRate) : ladder_.OwnRate;
        return std::log(std::max(rate, 1.0));
    }

    double LogArea(size_t index) const
    {
        return std::log(static_cast<double>(steps_[index].Width) * steps_[index].Height);
    }

    double LogPixelsPerSecond(size_t index) const { return LogRate(index) + LogArea(index); }

    // How much larger the files of one step are guessed to be than those of another.
    double LevelRatio(size_t index, size_t other) const
    {
        return std::exp(exponent_ * (LogPixelsPerSecond(index) - LogPixelsPerSecond(other)));
    }

    // The smallest file of a step, guessed from one tried.
    double GuessedSmallest(size_t index, size_t tried) const
    {
        return SmallestOf(tried) * LevelRatio(index, tried);
    }

    double SmallestOf(size_t index) const
    {
        const TriedStep& tried = triedSteps_.at(index);
        if (tried.Curve) {
            if (const std::optional<double> guess = tried.Curve->Guess(kLowestQuality)) {
                return *guess;
            }
        }
        return static_cast<double>(tried.Smallest);
    }

    // What the smallest files of two steps tried say about how size follows the pixels a second.
    void LearnExponent(std::optional<size_t> earlier, size_t later)
    {
        if (!earlier) {
            return;
        }
        const double pixels = LogPixelsPerSecond(later) - LogPixelsPerSecond(*earlier);
        if (std::fabs(pixels) > 0) {
            exponent_ = std::clamp(std::log(SmallestOf(later) / SmallestOf(*earlier)) / pixels, kLeastExponent,
                                   kMostExponent);
        }
    }

    std::optional<AnimationFileFit> Encode(const AnimationFileAttempt& setting, TriedStep& step)
    {
        std::vector<uint8_t> bytes = encode_(setting);
        AnimationFileAttempt attempt = setting;
        attempt.Bytes = bytes.size();
        lastBytes_ = attempt.Bytes;
        if (tried_) {
            tried_(attempt);
        }
        if (step.Smallest == 0 || attempt.Bytes < step.Smallest) {
            step.Smallest = attempt.Bytes;
        }
        if (!smallest_ || attempt.Bytes < smallest_->Bytes) {
            smallest_ = attempt;
        }
        if (attempt.Bytes > limit_) {
            return std::nullopt;
        }
        return AnimationFileFit{std::move(bytes), attempt};
    }

    const FitLadder& ladder_;
    uint64_t limit_;
    const FitEncoder& encode_;
    const std::function<void(const AnimationFileAttempt&)>& tried_;
    std::vector<FitStep> steps_;
    // By step; a map, whose entries stay put, since each curve follows the shape of another.
    std::map<size_t, TriedStep> triedSteps_;
    double exponent_ = kTypicalExponent;
    bool exactContent_ = false;
    std::optional<AnimationFileAttempt> smallest_;
    uint64_t lastBytes_ = 0;
    std::optional<uint64_t> losslessBytes_;  // the lossless file's at the first step, when it did not fit
};

}  // namespace

AnimationFileFit SearchFit(const FitLadder& ladder, uint64_t limit, const FitEncoder& encode,
                           const std::function<void(const AnimationFileAttempt&)>& tried)
{
    return LadderSearch(ladder, limit, encode, tried).Run();
}

std::vector<std::pair<int, int>> SmallerFitSizes(int width, int height)
{
    std::vector<std::pair<int, int>> sizes;
    for (const double scale : kScales) {
        const int smallerWidth = static_cast<int>(std::lround(width * scale));
        const int smallerHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
        if (smallerWidth < SmallestFitWidth) {
            break;
        }
        sizes.emplace_back(smallerWidth, smallerHeight);
    }
    return sizes;
}
