#pragma once

#include "gif/ReductionKinds.h"

#include <string>

// How a document reduces the pictures that become its frames.
struct TReductionSettings {
    TReductionKind Method = crWebSafe216;
    TDitherKind Dither = dtNearest;
    int Depth = 8;

    bool operator==(const TReductionSettings& o) const
    {
        return Method == o.Method && Dither == o.Dither && Depth == o.Depth;
    }
};

// The settings of the main document, made at start-up and by New: an octree palette of the
// picture with Floyd-Steinberg dithering.
TReductionSettings MainDocumentReduction();

// The settings for pictures inserted as frames, from the configuration's "Reduction" value
// ("GREYSCALE", "NETSCAPE", "NEAREST", "FLOYD_STEINBERG", "STUCKI", "BEST"; any other value counts
// as "FLOYD_STEINBERG") and its "WinPalette" value ("YES" adds the 20 system colours to octree
// palettes). Grey and web-safe reduction leave the dither method at nearest colour.
TReductionSettings InsertedPictureReduction(const std::string& reduction, const std::string& winPalette);

// The fixed settings of video import: the 216-colour cube with Floyd-Steinberg dithering.
TReductionSettings AviImportReduction();
