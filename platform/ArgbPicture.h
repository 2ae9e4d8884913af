#pragma once

#include "platform/TGraphic.h"

#include <cstdint>
#include <memory>

// A picture of width × height 0xAARRGGBB pixels (alpha not premultiplied, rows from the top),
// copied: a picture with alpha, as a PNG with transparency loads, for the conversions that turn
// pictures into frames.
std::unique_ptr<TGraphic> MakeArgbPicture(const uint32_t* pixels, int width, int height);
