#pragma once

// What playback makes of a frame's extensions. The optimiser must read them exactly as the painter
// does, or a change it believes invisible would show.

#include "platform/Geometry.h"

#include <cstdint>

class TGIFSubImage;

// The frame's transparent colour index, or -1 when it draws every pixel.
int TransparentIndexOf(const TGIFSubImage& frame);

// The disposal method playback applies: the last graphic control extension's, 1 without any.
int PlayedDisposal(const TGIFSubImage& frame);

// Hundredths of a second the frame stays on screen, as browsers show it: its delay, or
// DefaultFrameDelay when the delay is below FastestShownDelay or the frame has none. Every
// browser slows delays of 0 and 1 down so (an animation then cannot eat the processor), and shows
// 2 and above as stored; showing them otherwise would preview and optimise a file for a speed no
// viewer plays it at.
int PlayedDelay(const TGIFSubImage& frame);
// The same for a stored delay (0 when the frame has no graphic control extension).
int PlayedDelayOf(int storedDelay);
constexpr int DefaultFrameDelay = 10;
constexpr int FastestShownDelay = 2;

// The longest delay a graphic control extension can hold, in hundredths.
constexpr int LongestStoredDelay = 65535;

// The smallest rectangle, in the frame's own coordinates, that holds every pixel the frame draws:
// the whole frame for an opaque one, empty when every pixel is transparent.
TRect OpaqueBounds(const TGIFSubImage& frame);

// Position of the first byte that is not value, count when there is none.
int FirstOtherThan(const uint8_t* bytes, int count, uint8_t value);
// Position of the last byte that is not value, -1 when there is none.
int LastOtherThan(const uint8_t* bytes, int count, uint8_t value);
