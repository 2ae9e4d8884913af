#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

// The pixels of a picture as red, green, blue triples, rows from the top without padding. The
// picture is switched to 24 bits per pixel in place.
std::vector<uint8_t> RgbPixels(TBitmap& picture);
// The same of `pixels` screen words (0xAARRGGBB, alpha not looked at), as the animation encoder
// takes a picture.
std::vector<uint8_t> RgbPixels(const uint32_t* screen, size_t pixels);

// The "Best quality" reduction of one picture: a palette of at most `maxColors` colours chosen in a
// perceptual colour space (exactly the picture's colours when there are no more than
// `maxExactColors`), and every pixel mapped
// onto it by TBestRemapper. Pixels marked in `transparent` (one byte per pixel, optional) do not
// count in the choice. Returns a new 8-bit bitmap owned by the caller; `source` is switched to 24
// bits per pixel in place.
std::unique_ptr<TBitmap> ReduceToBestPalette(TBitmap& source, int maxColors, int maxExactColors,
                                             const uint8_t* transparent = nullptr);
