#include "imaging/QualityTolerance.h"

#include <algorithm>

namespace {

// Tolerances in hundredths of a level per quality step below 100, steeper over the first ten steps
// than beyond (90: 7.7 and 3 levels; 70: 17.3 and 6). Chosen on the benchmark's clips, where keeping
// pixels costs less fidelity for the same size than substituting colours in the LZW strings.
constexpr int FirstSteps = 10;
constexpr int UnchangedFirst = 77;
constexpr int UnchangedLater = 48;
constexpr int LossyFirst = 30;
constexpr int LossyLater = 15;
constexpr int HundredthsPerLevel = 100;
// Colours a scene's palette gives up per quality step (90: 175; 70: 75), and the fewest it keeps.
// With all 255 the benchmark's noisy clips came out 4-25 % larger at the same fidelity than with
// the best count: about 176 at quality 90; at 70, 32 for the camera pans and 48-64 for the scene
// cuts, while the webcam-like clip (a still background of fine detail) lost fidelity below about
// 75. Fewer colours leave the LZW coder fewer distinct indices and noise fewer to flicker between.
constexpr int FullColors = 255;
constexpr int ColorsFirst = 8;
constexpr int ColorsLater = 5;
constexpr int FewestColors = 16;

int SumOverSteps(int steps, int first, int later)
{
    return std::min(steps, FirstSteps) * first + std::max(steps - FirstSteps, 0) * later;
}

}  // namespace

TQualityTolerance::TQualityTolerance(int quality)
    : Quality(std::clamp(quality, 1, LosslessQuality)),
      UnchangedSquared(SumOverSteps(LosslessQuality - Quality, UnchangedFirst, UnchangedLater) *
                       SumOverSteps(LosslessQuality - Quality, UnchangedFirst, UnchangedLater) /
                       (HundredthsPerLevel * HundredthsPerLevel)),
      Lossy(SumOverSteps(LosslessQuality - Quality, LossyFirst, LossyLater) / HundredthsPerLevel),
      SceneColors(std::max(FullColors - SumOverSteps(LosslessQuality - Quality, ColorsFirst, ColorsLater), FewestColors))
{
}
