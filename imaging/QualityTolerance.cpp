#include "imaging/QualityTolerance.h"

#include <algorithm>

namespace {

// Tolerances in hundredths of a level per quality step below 100, steeper over the first ten steps
// than beyond. Chosen on the benchmark's clips: at 90 they stay below the sensor noise of a video;
// further down, more pixels are kept rather than more colours substituted, which costs less
// fidelity for the same size.
constexpr int FirstSteps = 10;
constexpr int UnchangedFirst = 80;
constexpr int UnchangedLater = 50;
constexpr int LossyFirst = 60;
constexpr int LossyLater = 15;

int Tolerance(int steps, int first, int later)
{
    return (std::min(steps, FirstSteps) * first + std::max(steps - FirstSteps, 0) * later) / 100;
}

}  // namespace

TQualityTolerance::TQualityTolerance(int quality)
    : Quality(std::clamp(quality, 1, LosslessQuality)),
      Unchanged(Tolerance(LosslessQuality - Quality, UnchangedFirst, UnchangedLater)),
      Lossy(Tolerance(LosslessQuality - Quality, LossyFirst, LossyLater))
{
}
