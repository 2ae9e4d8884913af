#pragma once

#include <cstdint>

// When each frame of a play is due, in milliseconds of a clock.
//
// Deadlines are absolute: frame n is due when the delays of the frames before it have passed
// since the play began, however late the waits before it ended. A wait that overshoots (a busy
// machine, a main thread that paints late) is made up by the next ones, so an animation plays
// for as long as its delays add up to, as browsers and viewers play it.
//
// A play that has fallen far behind (the main thread was busy for a while, the machine was
// suspended) goes on from the moment it resumes rather than rushing through the frames it missed.
class TPlaybackSchedule {
public:
    // How late a frame may be and still be made up for.
    static constexpr int64_t MaximumLag = 250;

    // speed: percent of the stored delays' pace (100: as stored; 200: twice as fast).
    explicit TPlaybackSchedule(int speed);

    // The play begins: the first frame is due now.
    void Start(int64_t now);
    // The frame due last stays on screen for a delay of this many hundredths.
    void Advance(int hundredths);
    // Milliseconds from now until the next frame is due, 0 when it is due already.
    int64_t WaitFrom(int64_t now);

    int64_t Deadline() const { return deadline_; }

    // Milliseconds a delay of this many hundredths lasts at the speed: 10 per hundredth, as the
    // GIF format defines, scaled by the speed and rounded to the nearest; at a speed of 0 or less
    // every delay lasts ten seconds.
    static int64_t DelayMilliseconds(int hundredths, int speed);

private:
    int speed_;
    int64_t deadline_ = 0;
};
