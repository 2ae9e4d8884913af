#include "imaging/QualityTolerance.h"

#include <algorithm>

namespace {

// Tolerances in hundredths of a level per quality step below 100, steeper over the first ten steps
// than beyond (90: 8.2 and 3 levels; 70: 19 and 6). Chosen on the benchmark's clips, where keeping
// pixels costs less fidelity for the same size than substituting colours in the LZW strings.
constexpr int FirstSteps = 10;
constexpr int UnchangedFirst = 82;
constexpr int UnchangedLater = 54;
constexpr int LossyFirst = 30;
constexpr int LossyLater = 15;
constexpr int HundredthsPerLevel = 100;

int Hundredths(int steps, int first, int later)
{
    return std::min(steps, FirstSteps) * first + std::max(steps - FirstSteps, 0) * later;
}

}  // namespace

TQualityTolerance::TQualityTolerance(int quality)
    : Quality(std::clamp(quality, 1, LosslessQuality)),
      UnchangedSquared(Hundredths(LosslessQuality - Quality, UnchangedFirst, UnchangedLater) *
                       Hundredths(LosslessQuality - Quality, UnchangedFirst, UnchangedLater) /
                       (HundredthsPerLevel * HundredthsPerLevel)),
      Lossy(Hundredths(LosslessQuality - Quality, LossyFirst, LossyLater) / HundredthsPerLevel)
{
}
