#pragma once

#include "imaging/Animation.h"
#include "imaging/OperationFeedback.h"

#include <vector>

// One frame of an animation rebuilt from the screens of another: the source frame whose screen
// it shows, for how long, and the extension blocks it carries.
struct ScheduledScreen {
    int SourceFrame = 0;
    int StoredDelay = 0;
    SharedBytes Extensions;
    int ControlPosition = -1;
    bool StartsLoop = false;

    // The source frame's own screen, delay and blocks.
    static ScheduledScreen Of(const Animation& source, int frame);
    // The same without blocks (for a repeat of a frame that keeps its own).
    static ScheduledScreen RepeatOf(const Animation& source, int frame);
};

// An animation that shows, one after another, the screens the source shows at the scheduled
// frames, each for its delay, and the same in every pass when it loops. A source frame is taken
// over as it is wherever it shows its screen over what the new animation showed before it (the
// common case when frames keep their order); elsewhere a frame covering the screen is built
// from the screen, and the frame before it may give back its area to make room. Frames the source
// never plays (from its first frame without an image on) follow unchanged.
Animation PlaySchedule(const Animation& source, const std::vector<ScheduledScreen>& schedule,
                       const OperationFeedback& feedback = {});
