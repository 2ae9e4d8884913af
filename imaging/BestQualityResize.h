#pragma once

#include "imaging/Animation.h"
#include "imaging/OperationFeedback.h"

#include <optional>

// The animation at another size, its screens scaled as Resize scales them and then reduced
// together by the "Best quality" animation encoder at `quality`: the scenes share palettes and a
// pixel that stays keeps its index, so the frames after the first cost only what moves. Reducing
// each scaled screen on its own instead gives every frame colours of its own, and then nothing
// repeats from one frame to the next: a smaller size came out hardly smaller as a file. Repeated
// screens are merged, their time given to the one before; the looping and comment blocks stay.
// None when some screen shows the background through (the encoder takes opaque pictures only).
std::optional<Animation> ResizeWithBestQuality(const Animation& animation, int width, int height, int quality,
                                               const OperationFeedback& feedback);
