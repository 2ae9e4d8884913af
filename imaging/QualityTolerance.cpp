#include "imaging/QualityTolerance.h"

#include <algorithm>

namespace {

// Tolerances in hundredths of a level per quality step below 100, steeper over the first ten steps
// than beyond (90: 8 and 3 levels; 70: 19 and 6). Chosen on the benchmark's clips, where keeping
// pixels costs less fidelity for the same size than substituting colours in the LZW strings.
constexpr int FirstSteps = 10;
constexpr int UnchangedFirst = 80;
constexpr int UnchangedLater = 55;
constexpr int LossyFirst = 30;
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
