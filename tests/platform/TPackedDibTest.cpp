/*
 * Checks a packed bitmap kept as one block of bytes: a 40-byte info header, then a colour table,
 * then rows padded to four bytes and stored bottom-up. The parameterised cases work out row and
 * table lengths from width, bit depth and colour count. Other tests give FromBytes damaged blocks
 * it must refuse, and copy a stream format's colour table over a frame's. They also write the
 * block as a bitmap file and read it back, and convert between TBitmap frames and the packed form,
 * with drawing clipped to the canvas and colours matched to its table.
 */
#include "platform/AviError.h"
#include "platform/AviFormat.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TPackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// One expected layout. A colors of 0 stands for the full table of the bit depth, rowBytes is the
// padded row length, and tableBytes is the table's length at four bytes per entry.
struct SizeCase {
    const char* name;
    int width;
    int height;
    int bitCount;
    int colors;
    int rowBytes;
    size_t tableBytes;
};

// Lets the test framework name a failing case by its name rather than by its raw bytes.
std::ostream& operator<<(std::ostream& out, const SizeCase& c) { return out << c.name; }

class PackedDibSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(PackedDibSizes, RowsArePaddedAndTablesCounted)
{
    const SizeCase& c = GetParam();
    const TPackedDib dib(c.width, c.height, c.bitCount, c.colors);
    EXPECT_EQ(dib.RowBytes(), c.rowBytes);
    // The image is the padded row length times the rows, e.g. Odd8Bit: 8 × 3 = 24 bytes.
    EXPECT_EQ(dib.ImageSize(), static_cast<uint32_t>(c.rowBytes * c.height));
    EXPECT_EQ(dib.ColorTableSize(), c.tableBytes);
    // The header is the 40-byte info header plus the table, e.g. 40 + 1024 = 1064 for a full 8-bit
    // table.
    EXPECT_EQ(dib.HeaderSize(), 40 + c.tableBytes);
    EXPECT_EQ(dib.Size(), dib.HeaderSize() + dib.ImageSize());
    // In each case the info header's first field holds its own length, 40, and the plane count is
    // 1.
    EXPECT_EQ(GetLE32(dib.Data()), 40u);
    EXPECT_EQ(GetLE16(dib.Data() + BitmapInfoHeader::biPlanes), 1);
}

// Rows round up to whole four-byte words: 5 pixels at 8 bits are 5 bytes, padded to 8; 7 pixels at
// 4 bits are 28 bits, 4 bytes; 33 pixels at 1 bit are 5 bytes, padded to 8. A colour count of 0
// gives the depth's full table, 256 entries for 8 bits and 2 for 1 bit, while 24-bit rows carry
// none.
INSTANTIATE_TEST_SUITE_P(
    Formats, PackedDibSizes,
    testing::Values(SizeCase{"Odd8Bit", 5, 3, 8, 0, 8, 1024},  // the AVI export's 1064-byte format
                    SizeCase{"Aligned8Bit", 8, 2, 8, 0, 8, 1024},
                    SizeCase{"FewColours8Bit", 3, 1, 8, 16, 4, 64},
                    SizeCase{"Odd24Bit", 3, 2, 24, 0, 12, 0},
                    SizeCase{"OnePixel24Bit", 1, 1, 24, 0, 4, 0},
                    SizeCase{"FourBitFiveColours", 7, 2, 4, 5, 4, 20},
                    SizeCase{"OneBit", 33, 1, 1, 0, 8, 8}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(PackedDib, BitFieldsTableHoldsThreeMasks)
{
    // The bit-field form needs three 4-byte masks between header and rows, so 12 zero bytes are
    // inserted at offset 40; FromBytes must then count them as a 12-byte table of three entries.
    TPackedDib dib(2, 2, 32);
    std::vector<uint8_t> bytes(dib.Bytes());
    PutLE32(bytes.data() + BitmapInfoHeader::biCompression, BI_BITFIELDS);
    bytes.insert(bytes.begin() + 40, 12, 0);
    const TPackedDib masked = TPackedDib::FromBytes(bytes);
    EXPECT_EQ(masked.ColorTableSize(), 12u);
    EXPECT_EQ(masked.ColorCount(), 3);
}

TEST(PackedDib, RowsAreCountedFromTheTop)
{
    // Three 8-bit pixels pad to 4 bytes a row, so the bottom row, Row(2), sits at offset 0 and the
    // top row, Row(0), at 2 × 4; indexes outside 0 to 2 throw.
    TPackedDib dib(3, 3, 8);
    dib.Row(0)[0] = 7;
    dib.Row(2)[0] = 9;
    // Stored bottom-up: the top row is the last one in memory.
    EXPECT_EQ(dib.Bits()[0], 9);
    EXPECT_EQ(dib.Bits()[2 * 4], 7);
    EXPECT_THROW(dib.Row(3), EInvalidGraphicOperation);
    EXPECT_THROW(dib.Row(-1), EInvalidGraphicOperation);
}

TEST(PackedDib, DamagedBytesAreRefused)
{
    // The good block is 4 × 2 at 8 bits: 40 header bytes, 1024 table bytes and two rows of 4, 1072
    // in all. Each damaged copy changes one field or one length.
    const std::vector<uint8_t> good = TPackedDib(4, 2, 8).Bytes();
    // Copies the good block and overwrites one 32-bit little-endian field at the given offset.
    auto with = [&good](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = good;
        PutLE32(b.data() + offset, value);
        return b;
    };
    std::vector<uint8_t> shortRows = good;
    // One byte short of the last row.
    shortRows.resize(good.size() - 1);
    std::vector<uint8_t> shortTable = good;
    // 40 + 1000 bytes stops inside the 1024-byte table, before any row.
    shortTable.resize(40 + 1000);
    // In order: no bytes, less than a full header, a header length other than 40, zero width, zero
    // height, a height the bytes cannot hold, more colours used than 8 bits can index, a bit depth
    // of 7, then the two truncated blocks.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 39),
        with(BitmapInfoHeader::biSize, 108),
        with(BitmapInfoHeader::biWidth, 0),
        with(BitmapInfoHeader::biHeight, 0),
        with(BitmapInfoHeader::biHeight, 0x7fffffff),
        with(BitmapInfoHeader::biClrUsed, 257),
        with(BitmapInfoHeader::biBitCount, 7),
        shortRows,
        shortTable,
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_THROW(TPackedDib::FromBytes(bad[i]), EInvalidGraphic) << "case " << i;
    }
    // An undamaged block is accepted and gives back exactly the bytes it was built from.
    EXPECT_EQ(TPackedDib::FromBytes(good).Bytes(), good);
}

TEST(PackedDib, StreamColourTableIsCopiedOnlyWhereBothHaveEntries)
{
    // Four colours at 4 bytes each make a 16-byte table.
    TPackedDib frame(2, 2, 8, 4);
    // A format claiming 300 colours that holds only 2.
    std::vector<uint8_t> format(40 + 8, 0);
    PutLE32(format.data() + BitmapInfoHeader::biClrUsed, 300);
    const uint8_t colours[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::memcpy(format.data() + 40, colours, 8);
    // Entry 2 starts at table byte 8, beyond the 2 entries the format really holds. The 9 set here
    // must survive the overlay, while bytes 0 to 7 take the format's colours.
    frame.SetColor(2, 9, 9, 9);
    frame.OverlayColorTable(format);
    EXPECT_EQ(std::memcmp(frame.ColorTable(), colours, 8), 0);
    EXPECT_EQ(frame.ColorTable()[8], 9);

    // Fewer colours in the frame than the format says: only the frame's 4 are written.
    std::vector<uint8_t> big(40 + 1024, 0x55);
    PutLE32(big.data() + BitmapInfoHeader::biClrUsed, 256);
    // The format holds 256 entries but the frame only 4, so only bytes 0 to 15 become 0x55 and the
    // block keeps its length.
    const size_t before = frame.Size();
    frame.OverlayColorTable(big);
    EXPECT_EQ(frame.Size(), before);
    EXPECT_EQ(frame.ColorTable()[15], 0x55);
    EXPECT_EQ(frame.Bits()[0], 0);  // the rows after the table are untouched

    // A true-colour frame has no table to copy into.
    TPackedDib trueColour(2, 2, 24);
    const std::vector<uint8_t> rows = trueColour.Bytes();
    trueColour.OverlayColorTable(big);
    EXPECT_EQ(trueColour.Bytes(), rows);
}

TEST(PackedDib, BitmapFileHasTheFileHeaderBeforeTheBitmap)
{
    TPackedDib dib(3, 2, 8);
    dib.SetColor(1, 10, 20, 30);
    dib.Row(0)[2] = 1;
    TMemoryStream stream;
    dib.SaveToBitmapFile(stream);
    const std::vector<uint8_t>& b = stream.Bytes();
    // The file header is 14 bytes: the BM mark, a size field the test expects to be 0, a zero
    // reserved field, and the offset of the rows, here 14 + 40 + 1024 = 1078.
    ASSERT_EQ(b.size(), 14 + dib.Size());
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(GetLE32(&b[2]), 0u);
    EXPECT_EQ(GetLE32(&b[6]), 0u);
    EXPECT_EQ(GetLE32(&b[10]), 14u + 40 + 1024);
    EXPECT_EQ(std::memcmp(&b[14], dib.Data(), dib.Size()), 0);

    stream.SetPosition(0);
    TBitmap bitmap;
    // Reading the file back through TBitmap shows the layout is readable. Pixel 2 of the top row
    // is entry 1 (red 10, green 20, blue 30), and the untouched bottom row is entry 0, black.
    bitmap.LoadFromStream(stream);
    ASSERT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.ToImage().pixel(2, 0), qRgb(10, 20, 30));
    EXPECT_EQ(bitmap.ToImage().pixel(0, 1), qRgb(0, 0, 0));
}

// ---- The export's conversion of frame bitmaps ----

std::unique_ptr<TBitmap> EightBit(int width, int height, std::vector<TPaletteEntry> colours, uint8_t index)
{
    // Builds an 8-bit bitmap with the given palette and every pixel set to index. The memset
    // covers only width bytes of each scan line, not any padding.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf8bit);
    bitmap->SetPalette(CreatePalette(colours));
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::memset(bitmap->ScanLine(y), index, static_cast<size_t>(width));
    }
    return bitmap;
}

TEST(PackedDib, EightBitFormOfABitmap)
{
    std::unique_ptr<TBitmap> bitmap = EightBit(5, 3, {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}}, 2);
    bitmap->ScanLine(0)[4] = 1;
    // Only three colours are given, yet the packed form carries the full 256-entry table (40 +
    // 1024 = 1064) with ColorsUsed 0, and rows padded from 5 to 8 bytes. Entries are stored blue,
    // green, red, reserved, so red is byte 2 of entry 1 and blue is byte 0 of entry 2.
    const TPackedDib dib = TPackedDib::FromBitmap8(*bitmap);
    EXPECT_EQ(dib.HeaderSize(), 1064u);
    EXPECT_EQ(dib.ImageSize(), 8u * 3);
    EXPECT_EQ(dib.ColorsUsed(), 0u);
    EXPECT_EQ(dib.Row(0)[4], 1);
    EXPECT_EQ(dib.Row(2)[0], 2);
    EXPECT_EQ(dib.ColorTable()[4 * 1 + 2], 255);  // entry 1 is red
    EXPECT_EQ(dib.ColorTable()[4 * 2 + 0], 255);  // entry 2 is blue

    // A bitmap that was never sized has no bitmap info; FromBitmap8 reports this with the AVI
    // error code and its fixed message.
    TBitmap empty;
    try {
        TPackedDib::FromBitmap8(empty);
        ADD_FAILURE() << "an empty bitmap has no bitmap info";
    } catch (const EAviError& e) {
        EXPECT_EQ(e.Code(), TAviError::aeBitmapInfo);
        EXPECT_STREQ(e.what(), "Failed to retrieve bitmap info");
    }
}

// Frames of another size than the first go onto the first frame's canvas at their offset.
TEST(PackedDib, DrawingIsClippedToThePicture)
{
    const std::vector<TPaletteEntry> colours = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    struct Case {
        int x, y;
        int covered;  // pixels of the 5 × 4 canvas the 3 × 3 frame covers
    };
    // A 3 × 3 frame of index 1 is drawn on a 5 × 4 canvas of index 0. At −2, −1 it keeps one
    // column of two rows, 2 pixels; at 4, 3 only the corner pixel; at 5, 0 or −3, 0 and at offsets
    // of ±2000000000 it covers nothing.
    for (const Case& c : {Case{0, 0, 9}, Case{-2, -1, 2}, Case{4, 3, 1}, Case{5, 0, 0}, Case{-3, 0, 0}, Case{1, -10, 0},
                          Case{2000000000, 2000000000, 0}, Case{-2000000000, 1, 0}}) {
        TPackedDib canvas(5, 4, 8);
        canvas.SetPalette(CreatePalette(colours));
        canvas.Fill(0);
        canvas.Draw(*EightBit(3, 3, colours, 1), c.x, c.y);
        int covered = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                const bool inside = x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 3;
                EXPECT_EQ(canvas.Row(y)[x], inside ? 1 : 0) << c.x << "," << c.y;
                covered += canvas.Row(y)[x];
            }
        }
        EXPECT_EQ(covered, c.covered);
        // The row padding stays clear.
        for (int y = 0; y < 4; ++y) {
            // Width 5 pads each row to 8 bytes; columns 5 to 7 must still be 0 after drawing.
            for (int x = 5; x < canvas.RowBytes(); ++x) {
                EXPECT_EQ(canvas.Row(y)[x], 0);
            }
        }
    }
}

TEST(PackedDib, ColoursOfAnotherTableAreMatched)
{
    TPackedDib canvas(2, 1, 8);
    canvas.SetPalette(CreatePalette({{255, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}}));
    // The frame's table has blue at 0 and red at 1.
    std::unique_ptr<TBitmap> frame = EightBit(2, 1, {{0, 0, 250, 0}, {250, 0, 0, 0}}, 0);
    frame->ScanLine(0)[1] = 1;
    // The frame's near-blue index 0 is closest to canvas entry 1, and its near-red index 1 to
    // canvas entry 0. So indexes are remapped by colour, not copied.
    canvas.Draw(*frame, 0, 0);
    EXPECT_EQ(canvas.Row(0)[0], 1);
    EXPECT_EQ(canvas.Row(0)[1], 0);

    // A true-colour frame is matched pixel by pixel.
    TBitmap rgb;
    rgb.SetPixelFormat(TPixelFormat::pf24bit);
    rgb.SetSize(2, 1);
    uint8_t* row = rgb.ScanLine(0);
    const uint8_t bgr[6] = {0, 240, 10, 250, 0, 0};  // green, blue
    std::memcpy(row, bgr, 6);
    // 24-bit scan lines hold blue, green, red. 0, 240, 10 is closest to green, entry 2, and 250,
    // 0, 0 to blue, entry 1.
    canvas.Draw(rgb, 0, 0);
    EXPECT_EQ(canvas.Row(0)[0], 2);
    EXPECT_EQ(canvas.Row(0)[1], 1);
}

TEST(PackedDib, FramesBecomeBitmaps)
{
    TPackedDib palette(3, 2, 8);
    palette.SetColor(5, 1, 2, 3);
    palette.Row(1)[2] = 5;
    TBitmap eight;
    // An 8-bit block becomes a pf8bit bitmap with the same indexes and palette entries.
    palette.AssignTo(eight);
    EXPECT_EQ(eight.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(eight.ScanLine(1)[2], 5);
    EXPECT_EQ(eight.GetPalette()->Entry(5), (TPaletteEntry{1, 2, 3, 0}));

    TPackedDib full(3, 2, 24);
    full.Row(0)[0] = 30;  // blue
    full.Row(0)[1] = 20;
    full.Row(0)[2] = 10;  // red
    TBitmap twentyFour;
    // 24-bit rows hold blue, green, red, so bytes 30, 20, 10 read back as red 10, green 20, blue
    // 30.
    full.AssignTo(twentyFour);
    EXPECT_EQ(twentyFour.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(twentyFour.ToImage().pixel(0, 0), qRgb(10, 20, 30));

    TBitmap unused;
    // A 4-bit block cannot be assigned to a bitmap and throws.
    EXPECT_THROW(TPackedDib(4, 4, 4).AssignTo(unused), EInvalidGraphic);
}

} // namespace
