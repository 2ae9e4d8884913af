#pragma once

#include "editor/TEditorState.h"

class TGIFImage;

#include <limits>

// The loop setting of an animation written without a looping extension: it plays once, as a file
// without one does in every viewer. The loops box shows it empty. No typed number comes out as it.
constexpr int32_t PlayOnceLoopSetting = std::numeric_limits<int32_t>::min();

// The loop count and comment a GIF file brings, in the window's terms: its first looping
// extension (Infinite for a count of 0, none for a file that plays once) and its first comment,
// whose sub-blocks are one text.
TAnimationSettings AnimationSettingsOf(const TGIFImage& file);
