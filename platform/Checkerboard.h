#pragma once

#include "platform/Color.h"
#include "platform/Geometry.h"

class TCanvas;

// The pattern that stands for "nothing here" behind transparent pixels: squares of two colours,
// the first at the area's top left corner.
inline constexpr int CheckerboardCell = 8;

// The light grey and white of the frame strip's pictures.
inline constexpr TColor CheckerboardLight = 0xFFFFFF;
inline constexpr TColor CheckerboardDark = 0xD0D0D0;

void FillCheckerboard(TCanvas& canvas, const TRect& area, TColor first, TColor second);

// The second colour of a checkerboard on color: a little darker for a light colour, a little
// lighter for a dark one, so that the squares show on every background.
TColor CheckerboardPartner(TColor color);
