#pragma once

// A recording of the screen (TRecordingSpool) made into the frames of an animation.
//
// The frames are timed by the times the pictures were taken, not by the rate asked for: a
// recorder that fell behind for a moment still plays back in real time. Each picture starts at
// its time rounded to the hundredth and lasts until the next frame starts (FrameTiming.h), and a
// picture that shows nothing new is no frame of its own: the frame before lasts until something
// changes, however long the screen stayed still.

#include "gif/ReductionKinds.h"
#include "imaging/FrameTiming.h"
#include "imaging/QualityTolerance.h"
#include "platform/RecordingSpool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TGIFImage;

// The frames for the spool's entries of a recording `length` microseconds long; each frame's
// Picture is the index of its entry in the spool.
std::vector<TTimedFrame> PlanRecordedFrames(const std::vector<TRecordingSpool::TEntry>& entries, int64_t length);

struct TRecordingReduction {
    TReductionKind Reduction = rmBest;
    TDitherKind Dither = dtFloydSteinberg;
    int Quality = TQualityTolerance::DefaultQuality;
};

// Called after each frame is made with how many there are so far and in all; false stops, and the
// frames made until then are kept.
using TRecordingStep = std::function<bool(int64_t done, int64_t count)>;

// The animation of the recording: frames at (0, 0) the size of the pictures, each with a graphic
// control extension carrying its delay, the first with a looping extension (loop for ever).
// With the "Best quality" reduction (TBestAnimationEncoder) the scenes share palettes and
// everyColourKept tells whether every picture shows exactly; the other reductions reduce every
// frame on its own as the editor's "Add frames" does (everyColourKept is then false). Fails with
// EOutOfMemory before the first frame when the frames, a byte for each pixel, would need more
// than the memory budget.
std::unique_ptr<TGIFImage> MakeRecordedAnimation(const TRecordingSpool& spool, int64_t length,
                                                  const TRecordingReduction& reduction, bool& everyColourKept,
                                                  const TRecordingStep& step = {});

// The best reduction's animation of the recording made part by part, for a writer that stores each
// part before the next is made (memory then holds one part however long the recording): a part is
// handed over, ending its scene, once its frames hold partBytes pixels; the frames are timed and
// laid out as MakeRecordedAnimation lays them (no looping extension: the writer adds it). Fails
// with EOutOfMemory before the first part when a part and the encoder would need more than the
// memory budget.
using TTakeRecordedPart = std::function<void(std::unique_ptr<TGIFImage> part, bool keptEveryColour)>;
void StreamRecordedAnimation(const TRecordingSpool& spool, int64_t length, int quality, uint64_t partBytes,
                             const TTakeRecordedPart& takePart);
