#pragma once

#include "platform/ScreenCapture.h"

#include <memory>

// A source that gives one part of another source's pictures: a region chosen on a picture the
// other source already gave (on Wayland the desktop's dialog picks a whole monitor, and the region
// is drawn on its first picture). first is that picture; the cropped source's first Grab gives
// its part, later ones the part of each new picture, and "nothing changed" when the part is as it
// was. Throws EPlatformError when the part is not within first.
std::unique_ptr<TScreenSource> CropScreenSource(std::unique_ptr<TScreenSource> source, const TScreenPicture& first, int x,
                                                int y, int width, int height);
