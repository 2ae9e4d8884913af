#pragma once

#include "imaging/AnimationFrame.h"
#include "imaging/ScreensUnderFrames.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <vector>

// Which pixels of a frame change what playback shows. A pixel changes the screen when it is drawn
// (not transparent, on the logical screen) in a colour other than what one of the screens under
// the frame shows there; every other pixel may become transparent, or be cut off, unseen.
struct FrameChanges {
    // One per pixel of the frame, rows from the top: 1 where the pixel changes the screen.
    std::vector<uint8_t> Changed;
    // The smallest rectangle, in the frame's coordinates, holding every changing pixel; empty
    // when the frame changes nothing.
    TRect Area;
    // Whether some drawn pixel only repeats what is under it.
    bool RepeatsSomething = false;
    // One per pixel of the frame: the screen word every screen under it shows there; NothingShown
    // where they differ, or show nothing, or the pixel lies off the screen.
    std::vector<uint32_t> Under;

    bool ChangedAt(int x, int y, int frameWidth) const
    {
        return Changed[static_cast<size_t>(y) * static_cast<size_t>(frameWidth) + static_cast<size_t>(x)] != 0;
    }
};

// The changes of frame, whose pixels index colors, drawn over each of under (screens of
// screenWidth × screenHeight).
FrameChanges ChangesOf(const AnimationFrame& frame, const ColorList& colors, const ScreensUnder& under,
                       int screenWidth, int screenHeight);

// The smallest rectangle, in the frame's coordinates, holding every pixel of the frame's area on
// which one of under shows something: what a frame of disposal 2, which gives its whole area back
// to the background afterwards, must keep covering.
TRect ShownUnder(const AnimationFrame& frame, const ScreensUnder& under, int screenWidth, int screenHeight);
