#include "imaging/QualityTolerance.h"

#include <algorithm>

namespace {

// Levels of tolerance for each step below quality 100, in tenths of a level. Chosen on the
// benchmark's clips: at 90 the changes stay below what dithering noise already shows.
constexpr int UnchangedPerStep = 8;
constexpr int LossyPerStep = 12;

}  // namespace

TQualityTolerance::TQualityTolerance(int quality)
    : Quality(std::clamp(quality, 1, LosslessQuality)),
      Unchanged((LosslessQuality - Quality) * UnchangedPerStep / 10),
      Lossy((LosslessQuality - Quality) * LossyPerStep / 10)
{
}
