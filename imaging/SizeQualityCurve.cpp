#include "imaging/SizeQualityCurve.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the slope between the nearest two tries may stretch the shape before it counts as noise
// (two tries a quality or two apart can differ by less than the noise of the coder).
constexpr double kMostStretch = 3;
// Qualities this close to the lowest differ too little to be worth a try of their own before the
// lowest has shown that anything fits.
constexpr int kNearLowest = 5;
// How many earlier curves, one through the other, lend their shape to a guess: the nearer ones
// know the most, and each more multiplies the work of a guess.
constexpr int kEarlierCurves = 3;
// The qualities the typical shape is given at are this far apart.
constexpr double kShapeSpacing = 10;

}  // namespace

SizeQualityCurve::SizeQualityCurve(int lowest, int highest, uint64_t limit, const std::vector<double>& typicalShape,
                                   double closeEnough)
    : lowest_(lowest),
      highest_(std::max(lowest, highest)),
      limit_(limit),
      typicalShape_(typicalShape),
      closeEnough_(closeEnough),
      // Halfway between close enough and the limit, so that a guess a little off either way
      // still ends the search.
      aim_((1 + closeEnough) / 2)
{
}

void SizeQualityCurve::FollowShapeOf(const SizeQualityCurve& earlier, double levelRatio)
{
    earlier_ = &earlier;
    earlierLevel_ = std::log(levelRatio);
}

void SizeQualityCurve::StartAt(int quality) { start_ = std::clamp(quality, lowest_, highest_); }

void SizeQualityCurve::SettleWithin(int qualities) { settleWithin_ = std::max(qualities, 1); }

void SizeQualityCurve::Add(int quality, uint64_t bytes)
{
    const Point point{quality, std::log(static_cast<double>(std::max<uint64_t>(bytes, 1)))};
    fits_.push_back(bytes <= limit_);
    const auto at = std::lower_bound(points_.begin(), points_.end(), quality,
                                     [](const Point& p, int q) { return p.Quality < q; });
    const auto index = at - points_.begin();
    if (at != points_.end() && at->Quality == quality) {
        *at = point;
        bytes_[static_cast<size_t>(index)] = bytes;
        return;
    }
    points_.insert(at, point);
    bytes_.insert(bytes_.begin() + index, bytes);
}

std::optional<uint64_t> SizeQualityCurve::BytesAt(int quality) const
{
    for (size_t i = 0; i < points_.size(); ++i) {
        if (points_[i].Quality == quality) {
            return bytes_[i];
        }
    }
    return std::nullopt;
}

std::optional<int> SizeQualityCurve::HighestFitting() const
{
    for (size_t i = points_.size(); i-- > 0;) {
        if (bytes_[i] <= limit_) {
            return points_[i].Quality;
        }
    }
    return std::nullopt;
}

std::optional<int> SizeQualityCurve::LowestFailingAbove(int quality) const
{
    for (size_t i = 0; i < points_.size(); ++i) {
        if (points_[i].Quality > quality && bytes_[i] > limit_) {
            return points_[i].Quality;
        }
    }
    return std::nullopt;
}

double SizeQualityCurve::Shape(double quality, int earlierCurves) const
{
    if (earlier_ && earlierCurves > 0) {
        if (const std::optional<double> there = earlier_->LogSize(quality, earlierCurves - 1)) {
            return *there;
        }
    }
    return TypicalShape(quality);
}

double SizeQualityCurve::TypicalShape(double quality) const
{
    const double at = std::clamp(quality / kShapeSpacing, 0.0, static_cast<double>(typicalShape_.size() - 1));
    const size_t below = std::min(static_cast<size_t>(at), typicalShape_.size() - 2);
    return typicalShape_[below] + (at - static_cast<double>(below)) * (typicalShape_[below + 1] - typicalShape_[below]);
}

double SizeQualityCurve::Beyond(double quality, const Point& anchor, const Point& next, int earlierCurves) const
{
    double stretch = 1;
    const double shapeBetween = Shape(next.Quality, earlierCurves) - Shape(anchor.Quality, earlierCurves);
    if (next.Quality != anchor.Quality && std::fabs(shapeBetween) > 0) {
        stretch = std::clamp((next.LogSize - anchor.LogSize) / shapeBetween, 1 / kMostStretch, kMostStretch);
    }
    return anchor.LogSize + stretch * (Shape(quality, earlierCurves) - Shape(anchor.Quality, earlierCurves));
}

std::optional<double> SizeQualityCurve::LogSize(double quality, int earlierCurves) const
{
    if (points_.empty()) {
        if (earlier_ && earlierCurves > 0) {
            if (const std::optional<double> there = earlier_->LogSize(quality, earlierCurves - 1)) {
                return *there + earlierLevel_;
            }
        }
        return std::nullopt;
    }
    if (quality <= points_.front().Quality) {
        return Beyond(quality, points_.front(), points_.size() > 1 ? points_[1] : points_.front(), earlierCurves);
    }
    if (quality >= points_.back().Quality) {
        return Beyond(quality, points_.back(), points_.size() > 1 ? points_[points_.size() - 2] : points_.back(),
                      earlierCurves);
    }
    const auto above = std::upper_bound(points_.begin(), points_.end(), quality,
                                        [](double q, const Point& p) { return q < p.Quality; });
    const Point& high = *above;
    const Point& low = *(above - 1);
    // Along the typical shape, stretched to meet both tries, where it rises between them.
    const double typicalRise = TypicalShape(high.Quality) - TypicalShape(low.Quality);
    const double along = typicalRise > 0 ? (TypicalShape(quality) - TypicalShape(low.Quality)) / typicalRise
                                         : (quality - low.Quality) / static_cast<double>(high.Quality - low.Quality);
    return low.LogSize + along * (high.LogSize - low.LogSize);
}

std::optional<double> SizeQualityCurve::Guess(int quality) const
{
    const std::optional<double> logSize = LogSize(quality, kEarlierCurves);
    if (!logSize) {
        return std::nullopt;
    }
    return std::exp(*logSize);
}

std::optional<int> SizeQualityCurve::Next() const
{
    const std::optional<int> fitting = HighestFitting();
    if (fitting && *fitting >= highest_) {
        return std::nullopt;
    }
    const std::optional<int> failing = LowestFailingAbove(fitting ? *fitting : lowest_ - 1);
    if (!fitting && failing && *failing <= lowest_) {
        return std::nullopt;  // not even the lowest quality fits
    }
    if (fitting && *BytesAt(*fitting) >= closeEnough_ * static_cast<double>(limit_)) {
        return std::nullopt;
    }
    if (fitting && failing && *failing - *fitting <= settleWithin_) {
        return std::nullopt;
    }
    const int from = fitting ? *fitting + 1 : lowest_;
    const int to = failing ? *failing - 1 : highest_;
    if (from > to) {
        return std::nullopt;
    }
    if (fitting && failing && fits_.size() >= 2 && fits_[fits_.size() - 1] == fits_[fits_.size() - 2]) {
        // The last two tries fell on the same side of the limit, as interpolation does where the
        // curve bends away from its chord: the end not moved is taken as halfway nearer the aim
        // (the Illinois variant of regula falsi), so the range shrinks from both ends.
        const double aim = std::log(aim_ * static_cast<double>(limit_));
        double low = std::log(static_cast<double>(*BytesAt(*fitting)));
        double high = std::log(static_cast<double>(*BytesAt(*failing)));
        // Halved again for each further try on the same side.
        size_t run = 1;
        while (run < fits_.size() && fits_[fits_.size() - 1 - run] == fits_.back()) {
            ++run;
        }
        double& unmoved = fits_.back() ? high : low;
        unmoved = aim + (unmoved - aim) / std::pow(2.0, static_cast<double>(run - 1));
        const double along = high > low ? std::clamp((aim - low) / (high - low), 0.0, 1.0) : 0.5;
        return std::clamp(static_cast<int>(std::floor(*fitting + along * (*failing - *fitting))), from, to);
    }
    if (!LogSize(to, kEarlierCurves)) {
        return start_ ? std::clamp(*start_, from, to) : to;  // nothing known yet
    }
    // The highest quality guessed to land at the aim, else the highest guessed to fit at all.
    for (const double share : {aim_, 1.0}) {
        const double target = std::log(share * static_cast<double>(limit_));
        for (int quality = to; quality >= from; --quality) {
            if (*LogSize(quality, kEarlierCurves) <= target) {
                // So near the lowest, and nothing fits yet: the lowest tells at once whether
                // anything here does, at next to no loss when it is the answer.
                return !fitting && quality < lowest_ + kNearLowest ? lowest_ : quality;
            }
        }
    }
    // Nothing in between is guessed to fit: with a fitting try that is the answer; without one,
    // the lowest quality tells whether anything here fits.
    return fitting ? std::nullopt : std::optional<int>(from);
}
