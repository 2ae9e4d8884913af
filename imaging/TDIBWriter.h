#pragma once

#include "imaging/TDIB.h"
#include "platform/Palette.h"

#include <cstdint>
#include <memory>
#include <vector>

// Builds a new picture for a bitmap as a bottom-up device-independent bitmap in memory, row by
// row, and hands it to the bitmap when done (CommitToBitmap, also run by the destructor).
//
// The information block is a 40-byte header followed, for 8 bits per pixel, by a colour table
// of 256 entries (blue, green, red, 0) holding the palette's entries and zeroes after them; rows
// are padded to a multiple of 4 bytes and stored last row first.
//
// Errors: GIFException "Unsupported PixelFormat" (only 8 and 24 bits per pixel are written) and
// "Invalid image dimensions" (width or height not above 0) from the constructor; from DIBRow
// EOutOfMemory "Failed to allocate memory for GIF DIB", GIFException "Image has no DIB" and
// EInvalidGraphicOperation "Scan line index out of range".
class TDIBWriter : public TDIB {
public:
    TDIBWriter(TBitmap& bitmap, HPALETTE palette, int height, int width, TPixelFormat pixelFormat);
    // Commits; a failure here cannot be reported, so callers that care call CommitToBitmap first.
    ~TDIBWriter() override;

    // Address of row `row` (0 = top) of the picture being built; builds the DIB on first use.
    uint8_t* DIBRow(int row) override;
    // Loads the built picture into the bitmap (as a bitmap file composed in memory) and frees the
    // DIB; nothing happens when no row was ever asked for or after an earlier commit.
    void CommitToBitmap();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The information block and bits as built so far (empty before the first DIBRow).
    const std::vector<uint8_t>& InfoBlock() const { return info_; }
    const std::vector<uint8_t>& Bits() const { return bits_; }

private:
    void BuildDIB();

    HPALETTE palette_;  // the colour table's source
    int width_;
    int height_;
    int stride_ = 0;
    std::vector<uint8_t> info_;
    std::vector<uint8_t> bits_;
};
