#pragma once

#include "platform/Palette.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TGIFImage;

// A scene shares one palette, so whatever its colours lack (the fine shades of a detailed still
// background, the gradients of objects that come in later) stays wrong for as long as it is on
// screen. Where little changes, the frames after the first have room to spare: each also draws,
// with colours of its own, the pixels still shown furthest from their picture, and every frame
// after it leaves them in place (transparent) until they change. A quiet scene so comes closer to
// its pictures frame by frame, with more colours in all than one table holds.
struct TRefinementRun {
    // The run's frames are the document's frames First.. (each at (0, 0), the whole picture, on
    // `Palette` as its local table: fewer than 256 entries).
    int First = 0;
    // The picture each frame shows (red, green, blue triples of Width × Height pixels).
    std::vector<const uint8_t*> Pictures;
    std::vector<TPaletteEntry> Palette;
    int Width = 0;
    int Height = 0;
    // A pixel shown further than this (squared, levels²) from its picture is worth drawing again,
    // and further than Relative times the mean of the run's first frame.
    int WorthSquared = 0;
    double Relative = 0.0;
};

// Rewrites the run's frames as above: the frames keep their number, timing and what they change.
void RefineQuietRun(TGIFImage& document, const TRefinementRun& run);
