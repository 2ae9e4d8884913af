#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// What the tries at one frame rate and size of an animation say about the size of its file at
// every quality, and so which quality to try next in the search for the highest one whose file
// fits under a limit.
//
// Sizes are modelled in log (a lossy file's size grows roughly exponentially with its quality):
// between two tries the log size is interpolated (regula falsi on the limit, which lands near it
// in one or two tries where halving the range takes six or seven), and beyond the tries it follows
// a shape: the curve an earlier rate or size traced (giving up frames or pixels mostly moves the
// level of the curve, not its shape), else the format's typical curve, stretched to the slope
// between the nearest two tries when there are two.
class SizeQualityCurve {
public:
    // typicalShape: the log of the size the format's files typically take at qualities 0, 10, 20,
    // ..., 100, less any constant (two values or more). closeEnough: a file that fits and fills
    // this share of the limit ends the search.
    SizeQualityCurve(int lowest, int highest, uint64_t limit, const std::vector<double>& typicalShape,
                     double closeEnough);

    // Until the first try here, the sizes are guessed as those of `earlier` times `levelRatio`;
    // after it, the tries here set the level and `earlier` gives the shape. `earlier` must outlive
    // this curve.
    void FollowShapeOf(const SizeQualityCurve& earlier, double levelRatio);
    // From here on, the curve beyond the tries follows this typical shape instead (as given to
    // the constructor).
    void UseTypicalShape(const std::vector<double>& typicalShape) { typicalShape_ = typicalShape; }
    // The quality tried first when nothing is known (else the highest).
    void StartAt(int quality);
    // The search ends once the highest fitting quality is at most this many steps under the
    // lowest failing one (1 by default: once they are neighbours). A format whose files grow in
    // steps, a few qualities apart, gains next to nothing from the qualities in between.
    void SettleWithin(int qualities);

    void Add(int quality, uint64_t bytes);

    // The quality to try next, none when the search here is over: the highest fitting quality is
    // found, or is so close to the limit that a higher one would gain next to nothing, or the
    // lowest quality does not fit.
    std::optional<int> Next() const;
    // How many qualities were tried here.
    size_t Tries() const { return points_.size(); }
    // The highest quality tried whose file fits.
    std::optional<int> HighestFitting() const;
    // The size guessed at a quality (bytes); none when nothing is known yet.
    std::optional<double> Guess(int quality) const;

private:
    struct Point {
        int Quality;
        double LogSize;
    };

    // earlierCurves: how many earlier curves may lend their shape, one through the other, so that
    // a guess costs the same however many curves came before.
    std::optional<double> LogSize(double quality, int earlierCurves) const;
    double Shape(double quality, int earlierCurves) const;
    double TypicalShape(double quality) const;
    double Beyond(double quality, const Point& anchor, const Point& next, int earlierCurves) const;
    std::optional<uint64_t> BytesAt(int quality) const;
    // The lowest quality tried above the highest fitting one whose file does not fit.
    std::optional<int> LowestFailingAbove(int quality) const;

    int lowest_;
    int highest_;
    uint64_t limit_;
    std::vector<double> typicalShape_;
    double closeEnough_;
    double aim_;  // the share of the limit the next try aims at
    std::vector<Point> points_;  // by quality
    std::vector<uint64_t> bytes_;
    std::vector<bool> fits_;  // whether each try fitted, in the order made
    const SizeQualityCurve* earlier_ = nullptr;
    double earlierLevel_ = 0;
    std::optional<int> start_;
    int settleWithin_ = 1;
};
