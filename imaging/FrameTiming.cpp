/*
 * Turns picture start times, in hundredths, into GIF frames. TFrameTimer takes the starts one at a
 * time and merges any start too close to the current frame or to the known end. When a new frame
 * begins, or End is called, it passes the finished frame's length to DelaysFor. PlanFrames runs
 * one timer over every picture and collects each ended frame's delays, and PlanFramesAtRate
 * supplies it with starts from StartInHundredths.
 */
#include "imaging/FrameTiming.h"

#include <algorithm>
#include <limits>

bool TFrameTimer::Arrive(int64_t start)
{
    ended_.clear();
    if (!started_) {
        started_ = true;
        shownSince_ = start;
        return true;
    }
    // A start earlier than the current frame's is treated as that frame's start, so a frame's
    // length is never negative.
    start = std::max(start, shownSince_);
    if (start - shownSince_ < FastestShownDelay || (end_ != kUnknownEnd && end_ - start < FastestShownDelay)) {
        return false;
    }
    EndFrameAt(start);
    shownSince_ = start;
    return true;
}

void TFrameTimer::End(int64_t end)
{
    ended_.clear();
    if (started_) {
        EndFrameAt(std::max(end, shownSince_ + FastestShownDelay));
        started_ = false;
    }
}

void TFrameTimer::EndFrameAt(int64_t end) { ended_ = DelaysFor(end - shownSince_); }

std::vector<uint16_t> DelaysFor(int64_t length)
{
    std::vector<uint16_t> delays;
    // The number of parts is the length divided by LongestStoredDelay, rounded up, and zero for a
    // length of 0 or less; for example, 131071 gives 3 parts of 43691, 43690 and 43690, with the
    // remainder going one each to the first parts.
    const int64_t parts = (std::max<int64_t>(length, 0) + LongestStoredDelay - 1) / LongestStoredDelay;
    for (int64_t part = 0; part < parts; ++part) {
        delays.push_back(static_cast<uint16_t>(length / parts + (part < length % parts ? 1 : 0)));
    }
    return delays;
}

int64_t StartInHundredths(int64_t index, uint64_t numerator, uint64_t denominator)
{
    if (denominator == 0 || index <= 0) {
        return 0;
    }
    using Wide = unsigned __int128;
    constexpr Wide kHundredthsPerSecond = 100;
    const Wide seconds = static_cast<Wide>(static_cast<uint64_t>(index)) * numerator;
    // Bounds seconds so that seconds × 200 in the rounding below cannot overflow the 128-bit type.
    const Wide limit = std::numeric_limits<Wide>::max() / (2 * kHundredthsPerSecond);
    if (seconds > limit) {
        return std::numeric_limits<int64_t>::max();
    }
    // × 100 / denominator, a half rounding up.
    const Wide rounded = (seconds * 2 * kHundredthsPerSecond + denominator) / (static_cast<Wide>(denominator) * 2);
    return static_cast<int64_t>(std::min<Wide>(rounded, std::numeric_limits<int64_t>::max()));
}

std::vector<TTimedFrame> PlanFrames(int64_t count, const std::function<int64_t(int64_t)>& startOf)
{
    std::vector<TTimedFrame> frames;
    const int64_t end = count > 0 ? startOf(count) : 0;
    TFrameTimer timer(end);
    int64_t shown = 0;
    const auto takeEnded = [&frames, &timer, &shown]() {
        for (const uint16_t delay : timer.EndedFrame()) {
            frames.push_back(TTimedFrame{shown, delay});
        }
    };
    for (int64_t picture = 0; picture < count; ++picture) {
        if (timer.Arrive(startOf(picture))) {
            takeEnded();
            shown = picture;
        }
    }
    timer.End(end);
    takeEnded();
    return frames;
}

std::vector<TTimedFrame> PlanFramesAtRate(int64_t count, uint64_t numerator, uint64_t denominator)
{
    return PlanFrames(count, [numerator, denominator](int64_t index) {
        return StartInHundredths(index, numerator, denominator);
    });
}
