#pragma once

#include "platform/Palette.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The BMP file layout: a 14-byte file header ("BM", file size, two reserved words, offset of the
// pixel bits), an information header, a colour table and the pixel rows, each padded to a
// multiple of 4 bytes, normally bottom-up. TBitmap reads and writes its files through these.

// A decoded picture in TBitmap's memory layout: rows top-down, stride = BmpStride(width, bits).
struct TBmpPicture {
    int Width = 0;
    int Height = 0;
    // 1, 4, 8 (indices), 15 (5-5-5), 16 (5-6-5), 24 (B, G, R) or 32 (B, G, R, unused).
    int Format = 0;
    std::vector<TPaletteEntry> Colors;  // for 1, 4 and 8 bits: the colour table as stored
    std::vector<uint8_t> Rows;
};

// Bytes per row of a DIB: ((width x bits + 31) div 32) x 4. 15-bit pixels take 16 bits.
inline int BmpStride(int width, int bits)
{
    const int64_t storedBits = bits == 15 ? 16 : bits;
    return static_cast<int>(((width * storedBits + 31) / 32) * 4);
}

// Reads a whole BMP file; raises EInvalidGraphic "Bitmap image is not valid" for anything that
// is not a complete, supported bitmap (including a width or height of 0).
TBmpPicture DecodeBmp(const uint8_t* data, size_t size);

// Writes a BMP file with a 40-byte information header: bottom-up rows, a colour table of the
// palette's entries for 1, 4 and 8 bits (at most 2^bits), bit fields for 5-6-5 pixels.
std::vector<uint8_t> EncodeBmp(const TBmpPicture& picture);
