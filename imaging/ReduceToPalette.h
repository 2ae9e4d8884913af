#pragma once

#include "gif/ReductionKinds.h"

#include <memory>

class TBitmap;

// Reduces a picture to an 8-bit palette picture: the palette chosen by `method` (the grey ramp,
// the 216-colour cube, or an octree palette of the picture with 2^depth colours, or with 256
// colours including the system colours), every pixel mapped onto it through the matching lookup
// and the dither engine of `dither`; for the best reduction a perceptual palette of at most 255
// colours (2^depth below depth 8) with its own remapping, whatever `dither` says. Source is switched to 24 bits per pixel in place. Returns a
// new bitmap owned by the caller (empty when the palette has no colours).
std::unique_ptr<TBitmap> ReduceToPalette(TBitmap& source, TReductionKind method, TDitherKind dither, int depth);
