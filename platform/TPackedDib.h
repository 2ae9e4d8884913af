#pragma once

#include "platform/Palette.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TBitmap;
class TStream;

// A packed device-independent bitmap in one block of bytes: the 40-byte bitmap information
// header, the colour table (blue, green, red, 0 per entry) and the pixel rows, bottom row first,
// each row padded to a multiple of 4 bytes. Video frames arrive in this form and AVI streams store
// their format and samples in it, so the import and export code can work on the bytes the file
// formats define.
class TPackedDib {
public:
    TPackedDib() = default;
    // A bitmap of all-zero pixels and colour table. colors is the number of table entries and is
    // recorded as the number of colours used; 0 means the full table of the bit count (or none
    // above 8 bits), which is recorded as 0 the way bitmap files do.
    TPackedDib(int width, int height, int bitCount, int colors = 0);

    // Takes over the bytes of a packed bitmap after checking that the header, colour table and
    // rows all lie inside them; raises EInvalidGraphic "Bitmap image is not valid" otherwise.
    static TPackedDib FromBytes(std::vector<uint8_t> bytes);

    // The 8-bit form of a bitmap that an AVI stream stores: its width and height, a 256-entry
    // colour table from its palette and its pixels as palette indices. Raises EAviError
    // aeBitmapInfo ("Failed to retrieve bitmap info") for an empty bitmap.
    static TPackedDib FromBitmap8(TBitmap& bitmap);

    bool Empty() const { return bytes_.empty(); }
    const uint8_t* Data() const { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    // Header fields.
    int Width() const;
    int Height() const;  // always positive; Row() knows which way the rows run
    int BitCount() const;
    uint32_t Compression() const;
    uint32_t ImageSize() const;
    uint32_t ColorsUsed() const;

    // Bytes of the colour table as bitmap readers count them: 4 × colours used (or 4 × 2^bit count
    // when none are given) up to 8 bits per pixel; above that 12 for bit-field masks, else 0.
    size_t ColorTableSize() const;
    // Header plus colour table: the format of an AVI stream, the offset of the rows.
    size_t HeaderSize() const { return 40 + ColorTableSize(); }
    int RowBytes() const;

    uint8_t* ColorTable() { return bytes_.data() + 40; }
    const uint8_t* ColorTable() const { return bytes_.data() + 40; }
    int ColorCount() const { return static_cast<int>(ColorTableSize() / 4); }
    void SetColor(int index, uint8_t red, uint8_t green, uint8_t blue);
    // The colour table as a palette (nullptr above 8 bits per pixel).
    HPALETTE Palette() const;
    // Writes the palette's entries into the colour table; entries the palette lacks become black.
    void SetPalette(const HPALETTE& palette);

    uint8_t* Bits() { return bytes_.data() + HeaderSize(); }
    const uint8_t* Bits() const { return bytes_.data() + HeaderSize(); }
    // Row y counted from the top of the picture.
    uint8_t* Row(int y);
    const uint8_t* Row(int y) const;

    // Copies the colour table of an AVI stream format (a bitmap header followed by its colours)
    // over the first entries of this bitmap's table, as many as the format says it uses. Only
    // entries that both tables hold are copied, and nothing when this bitmap has no table.
    void OverlayColorTable(const std::vector<uint8_t>& format);

    // Writes a bitmap file: the 14-byte file header ("BM", size 0, offset of the rows) followed by
    // the header, colour table and rows of this bitmap.
    void SaveToBitmapFile(TStream& stream) const;

    // Fills a bitmap with this picture: 8-bit bitmaps keep their colour table as the palette,
    // others become 24-bit. Only uncompressed 8-, 24- and 32-bit pictures are accepted
    // (EInvalidGraphic otherwise).
    void AssignTo(TBitmap& bitmap) const;

    // For 8-bit bitmaps: sets every pixel to index.
    void Fill(uint8_t index);
    // For 8-bit bitmaps: draws bitmap with its top-left corner at (x, y), clipped to this picture.
    // Colours the colour table lacks map to the nearest entry.
    void Draw(TBitmap& bitmap, int x, int y);

private:
    std::vector<uint8_t> bytes_;
};
