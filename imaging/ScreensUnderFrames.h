#pragma once

#include "imaging/Animation.h"
#include "imaging/PlaybackScene.h"

#include <functional>
#include <vector>

// The screens a frame is drawn over, as playback meets it: in the first pass, and in the passes
// after it, which start at the loop's first frame over whatever the last frame left (every such
// pass meets the same screens, since each pixel ends a pass as the last frame to touch it left
// it). A change to a frame that shows the same over each of them shows the same in every pass.
using ScreensUnder = std::vector<const ScreenPixels*>;

// Calls visit(i, under) for each frame i playback shows, in order, with the screens it is drawn
// over: one, or two for a frame of the loop that later passes meet over another screen. Frames
// that no pass draws (disposal 4 to 7 while a scene is kept) are not visited.
void VisitScreensUnderFrames(const Animation& animation, const std::function<void(int, const ScreensUnder&)>& visit);
