#pragma once

#include "imaging/TDIB.h"

// Reads an existing bitmap row by row. Creating the reader switches the bitmap to the requested
// pixel format in place: the caller's bitmap is changed (its colours are kept).
class TDIBReader : public TDIB {
public:
    TDIBReader(TBitmap& bitmap, TPixelFormat pixelFormat);

    // The bitmap's row (0 = top); EInvalidGraphicOperation "Scan line index out of range" outside.
    uint8_t* DIBRow(int row) override;

    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }
};
