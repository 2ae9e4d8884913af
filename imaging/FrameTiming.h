#pragma once

// Pictures that come with times of their own (the pictures of a video, pictures taken at a frame
// rate) become GIF frames whose delays add up to the same time.
//
// Each picture's delay is never rounded on its own: rounding 3.33 hundredths to 3 ninety times
// makes a 3-second clip play in 2.7 seconds. Instead every picture starts at its own time rounded
// to the hundredth, and a frame lasts until the next one starts (30 pictures a second give 3, 3,
// 4, 3, 3, 4, ...), so the animation lasts as long as its source within a hundredth.
//
// Browsers and most viewers show a delay of 0 or 1 as 10 hundredths, which would play a 60-fps
// clip six times too slowly. A picture that would start less than FastestShownDelay after the
// frame before it is left out, and its time goes to that frame: 60 pictures a second become 40
// frames of 2 and 3 hundredths that still play in real time.

#include "imaging/FrameFacts.h"

#include <cstdint>
#include <functional>
#include <vector>

// One frame of the animation: the picture it shows and for how long.
struct TTimedFrame {
    int64_t Picture = 0;  // index of the picture among the source's, from 0
    uint16_t Delay = 0;   // hundredths of a second
};

// A time of `length` hundredths as GIF delays: one, or for a time longer than a delay holds
// several of nearly equal length, each at most 65535 (never a short remainder that viewers would
// stretch to a tenth of a second). None for a length of 0 or less.
std::vector<uint16_t> DelaysFor(int64_t length);

// The hundredth of a second nearest to index × numerator / denominator seconds (a half rounds
// up): when picture `index` starts if each lasts numerator / denominator seconds. 0 for a
// denominator of 0.
int64_t StartInHundredths(int64_t index, uint64_t numerator, uint64_t denominator);

// The same, one picture at a time, for pictures whose times are known only as they come (the
// pictures of a video with a variable frame rate): a frame's delay is known once the picture of
// the next frame has arrived, so whoever shows the frames holds one picture back.
class TFrameTimer {
public:
    // end: when the last picture ends, where that is known beforehand. A picture that would start
    // less than FastestShownDelay before it is merged into the frame before, rather than making
    // the last frame too short (which End would have to lengthen).
    explicit TFrameTimer(int64_t end = kUnknownEnd) : end_(end) {}

    // The next picture starts at `start` hundredths (a start before the last one counts as the
    // last one). True when it begins a new frame, false when it is merged into the frame before.
    // On true, EndedFrame() gives the delays of the frame it ends (none for the first picture).
    bool Arrive(int64_t start);
    // The last picture ends at `end`; EndedFrame() then gives the last frame's delays (none when
    // no picture arrived). It lasts at least FastestShownDelay.
    void End(int64_t end);
    // The delays of the frame that ended last: one, or several of nearly equal length (each at
    // most 65535 hundredths) for a frame longer than a GIF delay holds.
    const std::vector<uint16_t>& EndedFrame() const { return ended_; }

private:
    static constexpr int64_t kUnknownEnd = INT64_MAX;

    void EndFrameAt(int64_t end);

    int64_t end_;
    bool started_ = false;
    int64_t shownSince_ = 0;
    std::vector<uint16_t> ended_;
};

// The frames for `count` pictures, where startOf(i) is the start of picture i in hundredths
// (never earlier than the picture before) and startOf(count) the end of the last one. Pictures
// closer than FastestShownDelay to the frame before, or to the end, are merged into the frame
// before; a single frame lasts at least FastestShownDelay. A frame longer than a GIF delay can hold is split into frames of
// the same picture, each at most 65535 hundredths.
std::vector<TTimedFrame> PlanFrames(int64_t count, const std::function<int64_t(int64_t)>& startOf);

// The frames for `count` pictures of a constant rate, each lasting numerator / denominator
// seconds.
std::vector<TTimedFrame> PlanFramesAtRate(int64_t count, uint64_t numerator, uint64_t denominator);
