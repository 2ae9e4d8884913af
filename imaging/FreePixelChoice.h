#pragma once

#include <cstdint>
#include <vector>

// A pixel that repeats the screen under it may be stored as the transparent index or as its own
// colour: playback shows the same. Picks, pixel by pixel in coding order, the one that continues
// the LZW string being built (the transparent index first when both do), and starts each new string
// with the transparent index; so the coder finds longer strings than in either choice made for
// every such pixel alike.
//   own: each pixel's colour index; free: 1 where the pixel may instead be `transparent`.
// Returns the pixels to store.
std::vector<uint8_t> PixelsContinuingStrings(const std::vector<uint8_t>& own, const std::vector<uint8_t>& free,
                                             int transparent, int bitsPerPixel);
