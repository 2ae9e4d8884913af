#pragma once

#include <cstdint>

// Where a play of an animation stands, so that a play of an edited copy can go on from there:
// the frame on screen, the pass through the loop count it belongs to (1 for the first), and the
// moment the frame after it is due, by the clock the play keeps time by. A play that ended holds
// the frame it ended on: going on from there ends it again, unless the loop count now asks for
// more passes.
struct TPlaybackPosition {
    int frame = -1;  // -1: nothing shown yet
    int pass = 1;
    int64_t nextDue = 0;
};
