#pragma once

// Pictures as a screen-cast stream delivers them: rows of 3- or 4-byte pixels, possibly padded,
// with red, green and blue in one of several byte orders (the 4th byte, alpha or unused, is
// ignored: a screen has no transparency).

#include "platform/ScreenCapture.h"

#include <cstdint>
#include <optional>

// Where in each pixel's bytes the three colours are.
struct TRawPixelLayout {
    int BytesPerPixel = 4;
    int Red = 0;
    int Green = 1;
    int Blue = 2;
};

// The layout of a PipeWire (SPA) raw video format, or nothing for a format this program does not
// read (planar, 10-bit or compressed ones).
std::optional<TRawPixelLayout> RawPixelLayoutOf(uint32_t spaVideoFormat);

// One picture in memory: Stride bytes from the start of one row to the next.
struct TRawPicture {
    const uint8_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    TRawPixelLayout Layout;
};

// Copies the part of raw whose top left corner is at x, y into picture, which keeps its own
// width and height; what of picture lies beyond raw's edges (a window that shrank while being
// recorded) is black.
void CopyRawArea(const TRawPicture& raw, int x, int y, TScreenPicture& picture);
