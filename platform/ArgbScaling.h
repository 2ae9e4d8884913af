#pragma once

#include <cstdint>
#include <vector>

// Scales a picture of 0xAARRGGBB pixels (rows from the top, alpha not premultiplied) to another
// size with Qt's smooth scaling: each new pixel averages the area of old pixels it covers when
// shrinking, and interpolates bilinearly when enlarging. Colours are weighted by their alpha, so
// transparent pixels do not darken the edges of what they surround.
std::vector<uint32_t> ScaleArgbSmoothly(const std::vector<uint32_t>& pixels, int width, int height, int newWidth,
                                        int newHeight);
