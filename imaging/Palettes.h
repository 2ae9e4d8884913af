#pragma once

#include "platform/Palette.h"

class TDIBReader;
class TGraphic;

// Fixed palettes for colour reduction. Each call builds a new palette that the caller owns.

// The 216-colour cube: entry r × 36 + g × 6 + b is (r × 51, g × 51, b × 51) for r, g, b in 0..5.
HPALETTE WebSafePaletteHandle();
// 256 greys: entry i is (i, i, i), each with the no-collapse flag.
HPALETTE GrayPalette256();
// The 20 static system colours: SystemPalette20() of the platform.

// A palette computed from a picture by octree quantisation (TColorQuantizer) with tree depth
// `depth`: `colors` entries (the leaves in tree order, black after the last), or, with the system
// colours, 256 entries: the first ten system colours, up to 236 quantised colours from entry 10,
// the last ten system colours at 246..255. `colors` is at most 256.
HPALETTE QuantizedPalette(TDIBReader& reader, int colors, int depth, bool withSystemColors);
// The same for any graphic, read as 24 bits per pixel (a bitmap is switched to 24 bits in place;
// other graphics are first assigned to a bitmap of their own).
HPALETTE QuantizedPalette(TGraphic& graphic, int colors, int depth, bool withSystemColors);
