/*
 * Keeps an absolute deadline in milliseconds: Start sets it, Advance adds each frame's scaled
 * delay, and WaitFrom answers the time left, moving the deadline up to now when play has fallen
 * too far behind.
 */
#include "imaging/TPlaybackSchedule.h"

#include <cstdint>

namespace {

constexpr int64_t MillisecondsPerHundredth = 10;
// What a speed that makes no sense waits: ten seconds, long enough to be noticed.
constexpr int64_t FallbackDelay = 1000 * MillisecondsPerHundredth;
constexpr int64_t NominalSpeed = 100;

}  // namespace

TPlaybackSchedule::TPlaybackSchedule(int speed) : speed_(speed) {}

void TPlaybackSchedule::Start(int64_t now) { deadline_ = now; }

void TPlaybackSchedule::Advance(int hundredths) { deadline_ += DelayMilliseconds(hundredths, speed_); }

int64_t TPlaybackSchedule::WaitFrom(int64_t now)
{
    if (now - deadline_ > MaximumLag) {
        deadline_ = now;
    }
    return deadline_ > now ? deadline_ - now : 0;
}

int64_t TPlaybackSchedule::DelayMilliseconds(int hundredths, int speed)
{
    if (speed <= 0) {
        return FallbackDelay;
    }
    const int64_t nominal = static_cast<int64_t>(hundredths) * MillisecondsPerHundredth * NominalSpeed;
    // Rounds to the nearest millisecond: 7 hundredths at speed 150 give (7000 + 75) / 150 = 47 ms.
    return (nominal + speed / 2) / speed;
}
