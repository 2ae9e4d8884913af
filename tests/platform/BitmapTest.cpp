/*
 * Exercises TBitmap in every pixel format, along with the BMP reader and writer, through gtest
 * parameterized suites and plain tests. StripeBitmap paints a repeating colour pattern at 24 bits
 * and then converts it. SaveBytes and LoadBytes push a bitmap through a memory stream. MakeBmp
 * assembles a BMP file byte by byte, so the reader can be fed layouts and damage that the writer
 * never produces. The format tests check colour preservation, row padding, round trips and
 * agreement with Qt's BMP reader. The file tests cover row order, short colour tables, RLE, bit
 * fields and malformed input, which must throw EInvalidGraphic and leave the target bitmap as it
 * was.
 */
#include "platform/BmpFormat.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "tests/support/ScopedMemoryBudget.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One parameter of the format suite: name becomes the test-name suffix through FormatName, and
// format is what the bitmap is switched to.
struct FormatCase {
    const char* name;
    TPixelFormat format;
};

// Seven fixed depths plus pfDevice; each entry instantiates every TEST_P of BitmapFormats once.
const FormatCase kFormats[] = {
    {"bits1", TPixelFormat::pf1bit},   {"bits4", TPixelFormat::pf4bit},   {"bits8", TPixelFormat::pf8bit},
    {"bits15", TPixelFormat::pf15bit}, {"bits16", TPixelFormat::pf16bit}, {"bits24", TPixelFormat::pf24bit},
    {"bits32", TPixelFormat::pf32bit}, {"device", TPixelFormat::pfDevice},
};

std::string FormatName(const testing::TestParamInfo<FormatCase>& info) { return info.param.name; }

// Colours that survive every format exactly: black and white (1 bit), and for the others
// colours whose channels are multiples of 0x21 & 0xF8 ... chosen to be exact in 5-5-5 too.
std::vector<TColor> ExactColors(TPixelFormat format)
{
    if (format == TPixelFormat::pf1bit) {
        return {clBlack, clWhite};
    }
    // Six colours, few enough to fit the 16 entries a 4-bit palette can hold.
    return {clBlack, clWhite, RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255), RGBColor(255, 255, 0)};
}

std::unique_ptr<TBitmap> StripeBitmap(TPixelFormat format, const std::vector<TColor>& colors, int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    // Pixels are painted at 24 bits so each colour is stored as given; the conversion to the
    // requested format happens once, at the end.
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The colour index is (x + 2y) mod count, so each row is shifted two colours from the
            // one above; with 6 colours, pixel (1,2) gets (1 + 4) mod 6 = 5.
            bitmap->SetPixelColor(x, y, colors[static_cast<size_t>((x + 2 * y) % static_cast<int>(colors.size()))]);
        }
    }
    bitmap->SetPixelFormat(format);
    return bitmap;
}

std::vector<uint8_t> SaveBytes(TBitmap& bitmap)
{
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    // Empty when the bitmap writes nothing, as an empty bitmap does in
    // EmptyStreamGivesEmptyBitmapAndEmptyBitmapSavesNothing.
    return stream.Bytes();
}

void LoadBytes(TBitmap& bitmap, const std::vector<uint8_t>& bytes)
{
    // The stream is built over the vector's data and size, so the vector has to stay alive until
    // LoadFromStream returns, which it does within this call.
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    bitmap.LoadFromStream(stream);
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    // Little-endian, low byte first, as BMP stores its fields; only the low 16 bits of v are
    // written.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low half first, so 0x12345678 comes out as 78 56 34 12.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A BMP file with a 40-byte header; `table` is the colour table (4 bytes each) plus any masks,
// `bits` the pixel data as stored.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression, uint32_t colorsUsed,
                             const std::vector<uint8_t>& table, const std::vector<uint8_t>& bits, uint32_t fileSize = 0)
{
    std::vector<uint8_t> out = {'B', 'M'};
    // Pixel data starts right after both headers and the table; with a 12-byte table that is 14 +
    // 40 + 12 = 66.
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(table.size());
    // File size is 0 unless a caller passes one; the next zero fills both 16-bit reserved fields
    // at once.
    Put32(out, fileSize);
    Put32(out, 0);
    Put32(out, offset);
    // Info header: size 40, width, height (negative for top-down rows), one plane, bit count, then
    // compression (0 none, 1 RLE8, 2 RLE4, 3 bit fields, as the tests below use it).
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, compression);
    // The image-size field is the length of bits as given, even in cases where bits is
    // deliberately too short.
    Put32(out, static_cast<uint32_t>(bits.size()));
    Put32(out, 0);
    Put32(out, 0);
    // colorsUsed is the number of table entries the file claims; the final field, important
    // colours, stays 0.
    Put32(out, colorsUsed);
    Put32(out, 0);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

} // namespace

// Fixture without state; each TEST_P reads its format through GetParam().
class BitmapFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(BitmapFormats, NewBitmapIsWhite)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(GetParam().format);
    // A width of 13 leaves a partly filled last byte in 1- and 4-bit rows, so the final packed
    // pixel is checked too.
    bitmap.SetSize(13, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 13; ++x) {
            ASSERT_EQ(bitmap.PixelColor(x, y), clWhite) << x << "," << y;
        }
    }
}

TEST_P(BitmapFormats, SwitchingFormatKeepsColours)
{
    const std::vector<TColor> colors = ExactColors(GetParam().format);
    auto bitmap = StripeBitmap(GetParam().format, colors, 11, 5);
    EXPECT_EQ(bitmap->PixelFormat(), GetParam().format);
    // Each switch starts from the previous format, so the colours must survive the chain target →
    // 24 → 8 → 4 bits.
    for (TPixelFormat back : {TPixelFormat::pf24bit, TPixelFormat::pf8bit, TPixelFormat::pf4bit}) {
        bitmap->SetPixelFormat(back);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 11; ++x) {
                ASSERT_EQ(bitmap->PixelColor(x, y), colors[static_cast<size_t>((x + 2 * y) % static_cast<int>(colors.size()))])
                    << "after switching to " << PixelFormatBits(back) << " bits at " << x << "," << y;
            }
        }
    }
}

TEST_P(BitmapFormats, RowsArePaddedToFourBytes)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(GetParam().format);
    bitmap.SetSize(5, 2);
    // A 15-bit pixel occupies two bytes, like a 16-bit one, so it is counted as 16.
    const int bits = PixelFormatBits(GetParam().format) == 15 ? 16 : PixelFormatBits(GetParam().format);
    // Rows round up to whole 32-bit words: 5 pixels at 24 bits gives (120 + 31) / 32 = 4 words =
    // 16 bytes, and at 1 bit (5 + 31) / 32 = 1 word = 4 bytes.
    EXPECT_EQ(bitmap.BytesPerLine(), ((5 * bits + 31) / 32) * 4);
    // Rows lie one after another in memory at a stride of BytesPerLine, with row 1 above row 0 in
    // address.
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), bitmap.BytesPerLine());
}

TEST_P(BitmapFormats, BmpRoundTripKeepsPixelsAndPalette)
{
    auto bitmap = StripeBitmap(GetParam().format, ExactColors(GetParam().format), 7, 3);
    TBitmap loaded;
    LoadBytes(loaded, SaveBytes(*bitmap));
    // A device-format bitmap is expected to reload as 32 bits; every other format reloads as
    // itself.
    const TPixelFormat expected = GetParam().format == TPixelFormat::pfDevice ? TPixelFormat::pf32bit : GetParam().format;
    EXPECT_EQ(loaded.PixelFormat(), expected);
    ASSERT_EQ(loaded.Width(), 7);
    ASSERT_EQ(loaded.Height(), 3);
    for (int y = 0; y < 3; ++y) {
        // Only PixelFormatBits * 7 / 8 bytes of each row are compared, which leaves out the
        // padding bytes; at 24 bits that is 21 bytes.
        EXPECT_EQ(std::memcmp(loaded.ScanLine(y), bitmap->ScanLine(y), static_cast<size_t>(PixelFormatBits(expected) * 7 / 8)), 0) << y;
    }
    // Palettes are compared only for paletted formats; true-colour bitmaps have none to compare.
    if (bitmap->IsPaletted()) {
        EXPECT_EQ(loaded.Palette()->Entries(), bitmap->Palette()->Entries());
    }
}

// Qt's own BMP reader is the peer: it must see the colours we meant in the files we write.
// (Qt widens 5- and 6-bit channels by shifting, we by repeating the top bits so that white stays
// white; hence the tolerance for those formats.)
TEST_P(BitmapFormats, SavedBmpReadsBackInQt)
{
    const bool words = GetParam().format == TPixelFormat::pf15bit || GetParam().format == TPixelFormat::pf16bit;
    const int tolerance = words ? 7 : 0;
    const std::vector<TColor> colors = ExactColors(GetParam().format);
    auto bitmap = StripeBitmap(GetParam().format, colors, 9, 4);
    const std::vector<uint8_t> bytes = SaveBytes(*bitmap);
    QImage image;
    // The explicit "BMP" hint makes Qt decode the bytes as BMP rather than guess the format.
    ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
    ASSERT_EQ(image.width(), 9);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 9; ++x) {
            const QRgb c = image.pixel(x, y);
            // The expected colour is recomputed with the same (x + 2y) mod count rule that
            // StripeBitmap used.
            const TColor want = colors[static_cast<size_t>((x + 2 * y) % static_cast<int>(colors.size()))];
            ASSERT_NEAR(qRed(c), GetRValue(want), tolerance) << x << "," << y;
            ASSERT_NEAR(qGreen(c), GetGValue(want), tolerance) << x << "," << y;
            ASSERT_NEAR(qBlue(c), GetBValue(want), tolerance) << x << "," << y;
        }
    }
}

// Runs all four format tests once for each of the eight kFormats entries, each suffixed with its
// name.
INSTANTIATE_TEST_SUITE_P(Bitmap, BitmapFormats, testing::ValuesIn(kFormats), FormatName);

TEST(Bitmap, RowLayouts)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(2, 2);
    // Pixel 1 of a 24-bit row starts at byte 3 and is stored as blue, green, red.
    bitmap.SetPixelColor(1, 0, RGBColor(10, 20, 30));
    const uint8_t* top = bitmap.ScanLine(0);
    EXPECT_EQ(top[3], 30);  // blue first
    EXPECT_EQ(top[4], 20);
    EXPECT_EQ(top[5], 10);

    // Packed rows: 4-bit high nibble first, 1-bit most significant bit first.
    TBitmap four;
    four.SetPixelFormat(TPixelFormat::pf4bit);
    four.SetSize(3, 1);
    // 0x12, 0x30 packs indices 1, 2 and 3 into the first three nibbles; the fourth nibble is
    // padding.
    four.ScanLine(0)[0] = 0x12;
    four.ScanLine(0)[1] = 0x30;
    // The expected colours come from the bitmap's own default 4-bit palette, so the test does not
    // rely on its values.
    const auto& vga = four.Palette()->Entries();
    EXPECT_EQ(four.PixelColor(0, 0), RGBColor(vga[1].peRed, vga[1].peGreen, vga[1].peBlue));
    EXPECT_EQ(four.PixelColor(1, 0), RGBColor(vga[2].peRed, vga[2].peGreen, vga[2].peBlue));
    EXPECT_EQ(four.PixelColor(2, 0), RGBColor(vga[3].peRed, vga[3].peGreen, vga[3].peBlue));

    TBitmap mono;
    mono.SetPixelFormat(TPixelFormat::pf1bit);
    mono.SetSize(9, 1);
    // Bit 7 of byte 0 is pixel 0 and bit 7 of byte 1 is pixel 8; set bits read as white and the
    // clear pixel 1 as black.
    mono.ScanLine(0)[0] = 0x80;
    mono.ScanLine(0)[1] = 0x80;
    EXPECT_EQ(mono.PixelColor(0, 0), clWhite);
    EXPECT_EQ(mono.PixelColor(1, 0), clBlack);
    EXPECT_EQ(mono.PixelColor(8, 0), clWhite);
}

TEST(Bitmap, ScanLineOutsideRaises)
{
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    try {
        // Valid rows are 0 to Height - 1; both 2 and -1 must throw.
        bitmap.ScanLine(2);
        FAIL() << "row 2 of a 2-row bitmap";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Scan line index out of range");
    }
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, PaletteSwitchesKeepIndicesEvenWithDuplicateColours)
{
    // Entries 0 and 2 are both black: a nearest-colour round trip would turn index 2 into 0.
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap.SetPalette(CreatePalette({{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}}));
    bitmap.SetSize(3, 1);
    // Indices are written directly, with no colour matching, so the format round trip has to keep
    // them byte for byte.
    bitmap.ScanLine(0)[0] = 2;
    bitmap.ScanLine(0)[1] = 1;
    bitmap.ScanLine(0)[2] = 0;
    // 8 → 4 → 8: three entries fit in 4 bits, so each index is expected to carry over unchanged.
    bitmap.SetPixelFormat(TPixelFormat::pf4bit);
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 2);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 1);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 0);
}

TEST(Bitmap, SettingThePaletteKeepsIndices)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap.SetSize(1, 1);
    bitmap.ScanLine(0)[0] = 1;
    // Replacing the palette reinterprets the stored indices rather than remapping them, so index 1
    // now means (4,5,6).
    bitmap.SetPalette(CreatePalette({{1, 2, 3, 0}, {4, 5, 6, 0}}));
    EXPECT_EQ(bitmap.ScanLine(0)[0], 1);
    EXPECT_EQ(bitmap.PixelColor(0, 0), RGBColor(4, 5, 6));
}

TEST(Bitmap, TrueColourToPaletteUsesTheColoursWhenTheyFit)
{
    auto bitmap = StripeBitmap(TPixelFormat::pf8bit, {RGBColor(1, 2, 3), RGBColor(200, 100, 50)}, 4, 1);
    // Two distinct colours yield a palette of exactly those two entries, so both stay exact.
    ASSERT_EQ(bitmap->Palette()->EntryCount(), 2);
    EXPECT_EQ(bitmap->PixelColor(0, 0), RGBColor(1, 2, 3));
    EXPECT_EQ(bitmap->PixelColor(1, 0), RGBColor(200, 100, 50));
}

TEST(Bitmap, SizesBeyondTheBudgetAreRefusedAndTheBitmapKept)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(4, 3);
    // The limit applies only while budget is in scope; 1 << 20 bytes is 1 MiB.
    const ScopedMemoryBudget budget(uint64_t{1} << 20);
    try {
        // 1000 x 1000 x 3 bytes = 3,000,000 bytes ≈ 2.86 MiB, which the message rounds to 2.9 MiB.
        bitmap.SetSize(1000, 1000);
        FAIL() << "3 MB allocated under a budget of 1 MB";
    } catch (const EOutOfMemory& e) {
        EXPECT_EQ(e.Message(), "A picture of 1000 x 1000 pixels needs 2.9 MiB of memory, more than the limit of 1.0 MiB");
    }
    // The refused resize leaves the earlier 4 x 3 bitmap as it was.
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 3);
    // 500 x 500 x 3 = 750,000 bytes, under 1 MiB, so this resize succeeds.
    bitmap.SetSize(500, 500);
    EXPECT_EQ(bitmap.Width(), 500);
}

TEST(Bitmap, ResizeKeepsTopLeftAndWhitensTheRest)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf4bit);
    bitmap.SetSize(3, 1);
    bitmap.SetPixelColor(0, 0, clBlack);
    // Growing from 3 x 1 to 5 x 2 keeps the old pixel at (0,0) and fills the new columns and the
    // new row with white.
    bitmap.SetSize(5, 2);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clBlack);
    EXPECT_EQ(bitmap.PixelColor(4, 0), clWhite);
    EXPECT_EQ(bitmap.PixelColor(0, 1), clWhite);
}

TEST(Bitmap, AssignCopiesPixelsPaletteAndTransparency)
{
    auto source = StripeBitmap(TPixelFormat::pf8bit, {clBlack, clWhite, clRed}, 5, 2);
    source->SetTransparent(true);
    source->SetTransparentColor(clRed);
    TBitmap copy;
    // Assign takes a pointer to the source and copies its format, palette and transparency
    // settings along with the pixels.
    copy.Assign(source.get());
    EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_TRUE(copy.GetTransparent());
    EXPECT_EQ(copy.TransparentColor(), clRed);
    EXPECT_EQ(copy.Palette()->Entries(), source->Palette()->Entries());
    copy.SetPixelColor(0, 0, clRed);
    EXPECT_EQ(source->PixelColor(0, 0), clBlack);  // a copy, not a share
}

TEST(Bitmap, MaskMarksTheTransparentColour)
{
    auto bitmap = StripeBitmap(TPixelFormat::pf24bit, {clBlack, clWhite, clRed}, 4, 2);
    // tmAuto: the bottom-left pixel decides: (0,1) has colour index 2 = red.
    EXPECT_EQ(bitmap->TransparentMode(), TTransparentMode::tmAuto);
    EXPECT_EQ(bitmap->TransparentColor(), clRed);
    const std::unique_ptr<TBitmap> mask = bitmap->CreateMask();
    EXPECT_EQ(mask->PixelFormat(), TPixelFormat::pf1bit);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool red = bitmap->PixelColor(x, y) == clRed;
            // Each 4-pixel mask row fits in one byte, with pixel x at bit 7 - x and a set bit for
            // the transparent colour; red falls where (x + 2y) mod 3 == 2, i.e. x = 2 in row 0 and
            // x = 0 and 3 in row 1.
            EXPECT_EQ((mask->ScanLine(y)[0] >> (7 - x)) & 1, red ? 1 : 0) << x << "," << y;
        }
    }
    // Naming a colour switches the mode to tmFixed; pixel (0,0) is black, so its mask bit becomes
    // 1.
    bitmap->SetTransparentColor(clBlack);
    EXPECT_EQ(bitmap->TransparentMode(), TTransparentMode::tmFixed);
    EXPECT_EQ(bitmap->CreateMask()->ScanLine(0)[0] >> 7, 1);
}

TEST(BitmapFile, EmptyStreamGivesEmptyBitmapAndEmptyBitmapSavesNothing)
{
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    // A zero-length stream empties the previously sized 3 x 3 bitmap instead of throwing, and an
    // empty bitmap then saves zero bytes.
    LoadBytes(bitmap, {});
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_TRUE(SaveBytes(bitmap).empty());
}

TEST(BitmapFile, BottomUpAndTopDownRows)
{
    // 1 x 2, 24 bits: rows of 3 bytes padded to 4; the first stored row is the bottom one.
    const std::vector<uint8_t> bits = {0, 0, 255, 0, /* bottom: red */ 255, 0, 0, 0 /* top: blue */};
    TBitmap bitmap;
    // Positive height: the first stored row is the bottom one, so row 0 of the bitmap comes from
    // the second stored row.
    LoadBytes(bitmap, MakeBmp(1, 2, 24, 0, 0, {}, bits));
    EXPECT_EQ(bitmap.PixelColor(0, 0), clBlue);
    EXPECT_EQ(bitmap.PixelColor(0, 1), clRed);
    // Negative height: the same bytes are read top-down, so the two colours swap rows.
    LoadBytes(bitmap, MakeBmp(1, -2, 24, 0, 0, {}, bits));
    EXPECT_EQ(bitmap.PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap.PixelColor(0, 1), clBlue);
}

TEST(BitmapFile, ShortColourTableAndFileSizeZero)
{
    // A 4-bit bitmap listing 3 colours, with the file size field left 0 as video decoders do.
    const std::vector<uint8_t> table = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    TBitmap bitmap;
    // Byte 0x12 gives indices 1 and 2, and byte 0x00 gives index 0 for the third pixel; the row is
    // padded to 4 bytes.
    LoadBytes(bitmap, MakeBmp(3, 1, 4, 0, 3, table, {0x12, 0x00, 0, 0}, 0));
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ(bitmap.Palette()->EntryCount(), 3);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clLime);
    EXPECT_EQ(bitmap.PixelColor(2, 0), clBlack);
}

TEST(BitmapFile, PixelsPastTheColourTableShowBlackAndKeepATableThatCoversThem)
{
    // Damaged files from picture fuzzing: the table lists 2 colours, the pixels use indices up to 5
    // (4-bit) and 200 (8-bit). Such a picture used to reach the GIF writer with colours missing from
    // its table and fail there.
    const std::vector<uint8_t> table = {0, 0, 255, 0, 0, 255, 0, 0};
    struct Case {
        uint16_t bitCount;
        std::vector<uint8_t> bits;
        int highestIndex;
    };
    // For 4 bits, byte 0x15 holds indices 1 and 5; for 8 bits, the bytes are 1 and 200. Index 1
    // lies in the table and the other lies past it.
    const std::vector<Case> cases = {{4, {0x15, 0x00, 0, 0}, 5}, {8, {1, 200, 0, 0}, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        TBitmap bitmap;
        LoadBytes(bitmap, MakeBmp(2, 1, c.bitCount, 0, 2, table, c.bits));
        // The palette is extended to highestIndex + 1 entries so that every stored index has one;
        // the check below expects the added entries to be black.
        EXPECT_EQ(bitmap.Palette()->EntryCount(), c.highestIndex + 1);
        EXPECT_EQ(bitmap.PixelColor(0, 0), clLime);
        EXPECT_EQ(bitmap.PixelColor(1, 0), clBlack);
        TBitmap copy;
        // Reloading the saved file checks that the extended table is written out together with the
        // pixels.
        LoadBytes(copy, SaveBytes(bitmap));
        EXPECT_EQ(copy.PixelColor(1, 0), clBlack);
    }
}

TEST(BitmapFile, RunLengthEncoded)
{
    const std::vector<uint8_t> table = {0, 0, 0, 0, 0, 0, 255, 0};
    // Bottom row: 3 x index 1, end of line; top row: absolute run 0,1,0 (padded), end of bitmap.
    const std::vector<uint8_t> rle = {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1};
    TBitmap bitmap;
    // Compression 1 is RLE8; rows are bottom-up, so the first encoded row lands at y = 1.
    LoadBytes(bitmap, MakeBmp(3, 2, 8, 1, 2, table, rle));
    EXPECT_EQ(bitmap.PixelColor(0, 1), clRed);
    EXPECT_EQ(bitmap.PixelColor(2, 1), clRed);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clBlack);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clRed);
}

TEST(BitmapFile, BitFields565)
{
    std::vector<uint8_t> masks;
    // Three 32-bit masks take the place of a colour table after the 40-byte header: red 0xF800,
    // green 0x07E0, blue 0x001F, a 5-6-5 layout.
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    TBitmap bitmap;
    // The pixels are the little-endian words 0xF800 (every red bit) and 0x07E0 (every green bit);
    // compression 3 selects bit fields.
    LoadBytes(bitmap, MakeBmp(2, 1, 16, 3, 0, masks, {0x00, 0xF8, 0xE0, 0x07}));
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf16bit);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clLime);
}

// Run-length data that wanders off the picture: runs are clipped at the right edge, deltas may
// move past it, and millions of runs or deltas on one line must neither wrap the column counter
// round (which once wrote before the pixel buffer) nor take time for pixels that are dropped.
struct RleCase {
    const char* name;
    int width;
    int height;
    uint16_t bits;  // 8: RLE8, 4: RLE4
    std::function<std::vector<uint8_t>()> data;  // made when the case runs: some are megabytes
    std::vector<uint8_t> rows;                   // as decoded: top row first, each padded to 4 bytes
};

std::string RleName(const testing::TestParamInfo<RleCase>& info) { return info.param.name; }
// Lets gtest print a case by its name instead of dumping the std::function and the byte vectors.
void PrintTo(const RleCase& c, std::ostream* out) { *out << c.name; }

std::function<std::vector<uint8_t>()> Bytes(std::vector<uint8_t> bytes)
{
    // The lambda captures the bytes by value, so the case owns them and each call returns a fresh
    // copy.
    return [bytes] { return bytes; };
}

// Enough commands of 255 columns each to carry a 32-bit column counter past its largest value,
// then tail.
std::function<std::vector<uint8_t>()> PastIntMax(std::vector<uint8_t> command, std::vector<uint8_t> tail)
{
    return [command, tail] {
        // (2^31) / 255 + 2 = 8,421,506 commands cover 2,147,484,030 columns, beyond the largest
        // signed 32-bit value, 2,147,483,647.
        const size_t times = (size_t{1} << 31) / 255 + 2;
        std::vector<uint8_t> data;
        // Reserving up front avoids regrowing a buffer that reaches about 16.8 MB for a 2-byte
        // command.
        data.reserve(command.size() * times + tail.size());
        for (size_t i = 0; i < times; ++i) {
            data.insert(data.end(), command.begin(), command.end());
        }
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
}

class RleBitmaps : public testing::TestWithParam<RleCase> {};

TEST_P(RleBitmaps, DecodeWithinThePicture)
{
    const RleCase& c = GetParam();
    // A zeroed colour table with room for every index: 4 * 256 bytes for RLE8, 4 * 16 for RLE4.
    const std::vector<uint8_t> table(4 * (size_t{1} << c.bits), 0);
    // Compression 1 for 8 bits and 2 for 4 bits; data() is called only here, so the large inputs
    // exist only while their case runs.
    const std::vector<uint8_t> file = MakeBmp(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, 0, table, c.data());
    // DecodeBmp is called directly so the raw decoded rows can be compared byte for byte.
    const TBmpPicture picture = DecodeBmp(file.data(), file.size());
    EXPECT_EQ(picture.Rows, c.rows);
}

// In the three PastIntMax cases, only the first run lands on the single pixel; the repeated runs
// and the tail's run fall past the right edge, and the delta case leaves the pixel 0.
INSTANTIATE_TEST_SUITE_P(
    Bitmap, RleBitmaps,
    testing::Values(
        // Bottom row: a run of 5 clipped to 3; top row: two columns skipped, then a run of 3 clipped to 1.
        RleCase{"RunsClippedAtTheEdge", 3, 2, 8, Bytes({5, 1, 0, 0, 0, 2, 2, 0, 3, 2, 0, 1}), {0, 0, 2, 0, 1, 1, 1, 0}},
        RleCase{"AbsoluteRunClipped", 3, 1, 8, Bytes({0, 4, 7, 8, 9, 6, 0, 1}), {7, 8, 9, 0}},
        RleCase{"FourBitRunClipped", 3, 1, 4, Bytes({7, 0x12, 0, 1}), {0x12, 0x10, 0, 0}},
        RleCase{"MillionsOfRunsOnOneLine", 1, 1, 8, PastIntMax({255, 7}, {1, 9, 0, 1}), {7, 0, 0, 0}},
        RleCase{"MillionsOfFourBitRunsOnOneLine", 1, 1, 4, PastIntMax({255, 0x70}, {1, 0x90, 0, 1}), {0x70, 0, 0, 0}},
        RleCase{"MillionsOfDeltasOnOneLine", 1, 1, 8, PastIntMax({0, 2, 255, 0}, {1, 9, 0, 1}), {0, 0, 0, 0}}),
    RleName);

struct BadBmpCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::string BadBmpName(const testing::TestParamInfo<BadBmpCase>& info) { return info.param.name; }

class BadBitmapFiles : public testing::TestWithParam<BadBmpCase> {};

TEST_P(BadBitmapFiles, FailClearlyAndKeepTheOldPicture)
{
    TBitmap bitmap;
    // Sized 2 x 2 beforehand; the width check after the throw shows that the failed load left the
    // bitmap untouched.
    bitmap.SetSize(2, 2);
    try {
        LoadBytes(bitmap, GetParam().bytes);
        FAIL() << "loaded";
    } catch (const EInvalidGraphic& e) {
        // Every malformed file produces the same message.
        EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    }
    EXPECT_EQ(bitmap.Width(), 2);
}

// Takes the vector by value, so kGood itself is never altered and each case gets its own damaged
// copy.
std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

// A valid 1 x 1, 24-bit file of 14 + 40 + 4 = 58 bytes; offset 14 is the low byte of the info
// header size, normally 40.
const std::vector<uint8_t> kGood = MakeBmp(1, 1, 24, 0, 0, {}, {1, 2, 3, 0});

// RowsMissing declares 2 rows but carries 1; ColourTableCut ends after 4 table bytes; HugeButTiny
// declares 2^20 x 2^20 pixels with 4 bytes of data; TopDownRle pairs a negative height with RLE8.
INSTANTIATE_TEST_SUITE_P(
    Bitmap, BadBitmapFiles,
    testing::Values(BadBmpCase{"NotBM", WithByte(kGood, 0, 'X')},
                    BadBmpCase{"HeaderSize7", WithByte(kGood, 14, 7)},
                    BadBmpCase{"WidthZero", MakeBmp(0, 1, 24, 0, 0, {}, {1, 2, 3, 0})},
                    BadBmpCase{"HeightZero", MakeBmp(1, 0, 24, 0, 0, {}, {1, 2, 3, 0})},
                    BadBmpCase{"SevenBitsPerPixel", MakeBmp(1, 1, 7, 0, 0, {}, {1, 2, 3, 0})},
                    BadBmpCase{"JpegCompression", MakeBmp(1, 1, 24, 4, 0, {}, {1, 2, 3, 0})},
                    BadBmpCase{"RowsMissing", MakeBmp(1, 2, 24, 0, 0, {}, {1, 2, 3, 0})},
                    BadBmpCase{"ColourTableCut", MakeBmp(1, 1, 8, 0, 0, {1, 2, 3, 4}, {})},
                    BadBmpCase{"HugeButTiny", MakeBmp(1 << 20, 1 << 20, 24, 0, 0, {}, {1, 2, 3, 0})},
                    BadBmpCase{"TopDownRle", MakeBmp(1, -1, 8, 1, 0, std::vector<uint8_t>(1024, 0), {0, 1})}),
    BadBmpName);

TEST(BitmapFile, EveryTruncationFailsCleanly)
{
    auto bitmap = StripeBitmap(TPixelFormat::pf8bit, {clBlack, clWhite, clRed}, 5, 3);
    const std::vector<uint8_t> bytes = SaveBytes(*bitmap);
    // Every prefix from 1 byte up to one byte short of the whole file must throw; length 0 is left
    // out because an empty stream loads as an empty bitmap.
    for (size_t length = 1; length < bytes.size(); ++length) {
        TBitmap target;
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(LoadBytes(target, cut), EInvalidGraphic) << length;
    }
}
