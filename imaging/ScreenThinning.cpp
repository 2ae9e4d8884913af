/*
 * Decides screen by screen, in play order, whether a rate-capped export keeps it, by holding the
 * earliest start the next kept screen may have.
 */
#include "imaging/ScreenThinning.h"

#include "imaging/Animation.h"

namespace {
constexpr double kHundredthsPerSecond = 100.0;
}

ScreenThinning::ScreenThinning(double mostScreensPerSecond)
    : spacing_(mostScreensPerSecond > 0 ? kHundredthsPerSecond / mostScreensPerSecond : 0)
{
}

bool ScreenThinning::Keeps(int64_t start)
{
    if (static_cast<double>(start) < nextKept_) {
        return false;
    }
    // Spacing counts from the last kept screen: at 30 a second (3.33 hundredths), starts 0, 2, 4
    // keep 0 and 4.
    nextKept_ = static_cast<double>(start) + spacing_;
    return true;
}

int ScreenThinning::KeptCount(const Animation& animation, double mostScreensPerSecond)
{
    ScreenThinning thinning(mostScreensPerSecond);
    int kept = 0;
    int64_t start = 0;
    const int played = animation.PlayedFrameCount();
    for (int i = 0; i < played; ++i) {
        kept += thinning.Keeps(start) ? 1 : 0;
        // Each screen starts at the sum of the played delays before it.
        start += animation.Frames[static_cast<size_t>(i)]->PlayedDelay();
    }
    return kept;
}
