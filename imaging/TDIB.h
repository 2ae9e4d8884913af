#pragma once

#include "platform/TBitmap.h"

#include <cstdint>

// Row access to a bitmap at a fixed pixel format: the base of the reader, which works on an
// existing bitmap, and the writer, which builds a new one row by row. Rows are numbered from the
// top; 8-bit rows hold palette indices, 24-bit rows blue, green, red per pixel.
class TDIB {
public:
    TDIB(TBitmap& bitmap, TPixelFormat pixelFormat) : bitmap_(bitmap), pixelFormat_(pixelFormat) {}
    virtual ~TDIB() = default;
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;

    virtual uint8_t* DIBRow(int row) = 0;

    TBitmap& Bitmap() const { return bitmap_; }
    TPixelFormat PixelFormat() const { return pixelFormat_; }

protected:
    TBitmap& bitmap_;  // not owned
    TPixelFormat pixelFormat_;
};
