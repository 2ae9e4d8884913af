#pragma once

#include "imaging/OptimizeFlags.h"

#include <cstdint>
#include <string>

class TGIFImage;

// The sizes of an animation's GIF stream, in bytes, before the optimiser ran and as the optimiser
// left it.
struct TOptimizeResult {
    int64_t SizeBefore = 0;
    int64_t SizeOptimized = 0;
    // Whether the optimised animation was taken over.
    bool Reduced() const { return SizeOptimized < SizeBefore; }
};

// Optimises a copy of image (one global colour table first when colorTables is set, then the
// frame passes, then lossy LZW coding when quality is below 100, see CompressLossy) and takes the
// copy over only when its stream is smaller. An animation the optimiser cannot shrink stays
// exactly as it was, and so does one whose optimisation fails.
TOptimizeResult OptimizeIfSmaller(TGIFImage& image, bool colorTables, TOptimizeFlags framePasses, int quality = 100);

// The sentence that tells the user the outcome.
std::string OptimizeReport(const TOptimizeResult& result);
