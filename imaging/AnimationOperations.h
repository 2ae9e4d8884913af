#pragma once

// Whole-animation operations. Each takes an animation and gives back the changed one, leaving its
// input as it was and sharing with it every frame (and every pixel buffer) it does not change, so
// that an undo history holds states cheaply and a cancelled operation changes nothing.
//
// Unless an operation means to change it, what plays stays exact: the same screens, pixel for
// pixel, for the same time in total. Where frames depend on the ones before them (offsets,
// transparency, disposal), operations that reorder or drop frames work from the screens playback
// shows rather than from the frames.

#include "imaging/Animation.h"
#include "imaging/OperationFeedback.h"
#include "imaging/ReductionSettings.h"
#include "platform/Geometry.h"

#include <vector>

// Frames an operation works on, as indices into Animation::Frames; empty means every frame.
using FrameSelection = std::vector<int>;

struct ScreenSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const ScreenSize& o) const { return Width == o.Width && Height == o.Height; }
};

enum class FlipDirection { Horizontal, Vertical };

// --- size and shape ---

// The size Resize makes of the animation: a side given as 0 follows from the other one, keeping
// the aspect ratio. Raises GIFException when both are 0, or a side is negative or above 65535.
ScreenSize ResizedScreen(const Animation& animation, int width, int height);
// Every screen as playback shows it, scaled to the new size (averaging the area each new pixel
// covers when shrinking), reduced to a palette again with the settings given, then optimised
// without changing what plays.
Animation ResizeAnimation(const Animation& animation, int width, int height, const TReductionSettings& reduction,
                          const OperationFeedback& feedback = {});
// The part of the logical screen inside area (which must overlap the screen).
Animation CropAnimation(const Animation& animation, const TRect& area);
// The smallest rectangle outside which playback never shows anything but the background (nothing
// drawn, or the colour of the screen's background index) or the colour of the first screen's top
// left corner (a uniform border); empty when it shows nothing else.
TRect ChangingArea(const Animation& animation, const OperationFeedback& feedback = {});
// Crops to ChangingArea; the animation as it was when that is empty or the whole screen.
Animation AutoCropAnimation(const Animation& animation, const OperationFeedback& feedback = {});
// Turns the animation clockwise by 90, 180 or 270 degrees: indices move, colours stay.
Animation RotateAnimation(const Animation& animation, int degreesClockwise);
// Mirrors left to right (Horizontal) or top to bottom (Vertical).
Animation FlipAnimation(const Animation& animation, FlipDirection direction);

// --- order ---

// The selected frames (all by default) play their screens in the opposite order.
Animation ReverseFrames(const Animation& animation, const FrameSelection& selection = {},
                        const OperationFeedback& feedback = {});
// Plays forwards and then backwards: the frames followed by their screens in reverse, without
// repeating the last and the first.
Animation YoyoFrames(const Animation& animation, const OperationFeedback& feedback = {});
// Keeps frames first to last (0-based, inclusive), their screens as they played.
Animation TrimFrames(const Animation& animation, int first, int last, const OperationFeedback& feedback = {});
// Keeps frames 0, n, 2n, ..., each shown for as long as it and the frames dropped after it were.
Animation KeepEveryNthFrame(const Animation& animation, int n, const OperationFeedback& feedback = {});
// Merges every run of consecutive frames that show the same screen into its first frame, shown
// for their time together.
Animation RemoveDuplicateFrames(const Animation& animation, const OperationFeedback& feedback = {});

// --- timing ---

// Plays the selected frames factor times as fast: their delays divided by factor and rounded
// (keeping the sum as close as rounding allows), at least MinimumChangedDelay.
Animation ChangeSpeed(const Animation& animation, double factor, const FrameSelection& selection = {});
// Stores the delay (hundredths, 0 to 65535) on the selected frames.
Animation SetFrameDelay(const Animation& animation, int hundredths, const FrameSelection& selection = {});

// Shorter delays than this are slowed down by browsers and most players, so speeding up never
// goes below it.
constexpr int MinimumChangedDelay = 2;
