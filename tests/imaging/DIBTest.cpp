/*
 * Checks that TDIBWriter builds a bottom-up device-independent bitmap, refuses formats and sizes
 * it cannot write, and moves its pixels into the target TBitmap. The writer takes the row count
 * before the row width, creates its pixel buffer when DIBRow is first called, and writes it into
 * the bitmap either when CommitToBitmap is called or when it is destroyed; a writer whose rows are
 * never used leaves the bitmap unchanged. TDIBReader switches an existing bitmap to another pixel
 * format when it is built and then hands out rows to read. ErrorOf turns a thrown Exception into
 * its message so refusals can be compared as text.
 */
#include "gif/GIFException.h"
#include "imaging/TDIBReader.h"
#include "imaging/TDIBWriter.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    // The four bytes are read as little-endian; the last one is widened to uint32_t first, so the
    // shift by 24 does not take place in int.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }

// Returns the message of any Exception the action throws, or an empty string if it throws none;
// other exception types are not caught.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

} // namespace

TEST(DIBWriter, RefusesFormatsAndSizesItCannotWrite)
{
    TBitmap bitmap;
    EXPECT_EQ(ErrorOf([&] { TDIBWriter w(bitmap, nullptr, 2, 2, TPixelFormat::pf4bit); }), "Unsupported PixelFormat");
    EXPECT_EQ(ErrorOf([&] { TDIBWriter w(bitmap, nullptr, 2, 2, TPixelFormat::pf1bit); }), "Unsupported PixelFormat");
    // A width of 0 is refused, and so is a height of 0 on the next line.
    EXPECT_EQ(ErrorOf([&] { TDIBWriter w(bitmap, nullptr, 2, 0, TPixelFormat::pf8bit); }), "Invalid image dimensions");
    EXPECT_EQ(ErrorOf([&] { TDIBWriter w(bitmap, nullptr, 0, 2, TPixelFormat::pf24bit); }), "Invalid image dimensions");
    EXPECT_THROW(TDIBWriter(bitmap, nullptr, -1, 2, TPixelFormat::pf8bit), GIFException);
}

TEST(DIBWriter, HeaderAndColourTableOfAnEightBitPicture)
{
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < 20; ++i) {
        entries.push_back(TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i + 1), 0});
    }
    TBitmap bitmap;
    TDIBWriter writer(bitmap, CreatePalette(entries), 3, 5, TPixelFormat::pf8bit);
    writer.DIBRow(0);
    const std::vector<uint8_t>& info = writer.InfoBlock();
    // 1064 bytes is the 40-byte header followed by 256 four-byte colour entries.
    ASSERT_EQ(info.size(), 1064u);
    EXPECT_EQ(U32(info, 0), 40u);
    EXPECT_EQ(U32(info, 4), 5u);
    EXPECT_EQ(U32(info, 8), 3u);  // positive: bottom-up
    EXPECT_EQ(U16(info, 12), 1);
    EXPECT_EQ(U16(info, 14), 8);
    EXPECT_EQ(U32(info, 16), 0u);
    EXPECT_EQ(U32(info, 20), 0u);
    EXPECT_EQ(U32(info, 32), 256u);
    EXPECT_EQ(U32(info, 36), 20u);
    // Entry 19 as blue, green, red, 0; the 236 entries after it all zero.
    EXPECT_EQ(info[40 + 4 * 19], 58);
    EXPECT_EQ(info[40 + 4 * 19 + 1], 38);
    EXPECT_EQ(info[40 + 4 * 19 + 2], 19);
    for (size_t i = 40 + 4 * 20; i < info.size(); ++i) {
        ASSERT_EQ(info[i], 0) << i;
    }
    EXPECT_EQ(writer.Bits().size(), 3u * 8u);  // rows of 5 bytes padded to 8
}

TEST(DIBWriter, TwentyFourBitHeaderHasNoColourTable)
{
    TBitmap bitmap;
    TDIBWriter writer(bitmap, CreatePalette({{1, 2, 3, 0}}), 2, 3, TPixelFormat::pf24bit);
    writer.DIBRow(1);
    const std::vector<uint8_t>& info = writer.InfoBlock();
    // A 24-bit picture has only the 40-byte header.
    ASSERT_EQ(info.size(), 40u);
    EXPECT_EQ(U16(info, 14), 24);
    EXPECT_EQ(U32(info, 32), 0u);
    EXPECT_EQ(U32(info, 36), 0u);
    // Three pixels of three bytes make 9 bytes, padded to 12, for each of the 2 rows.
    EXPECT_EQ(writer.Bits().size(), 2u * 12u);
}

TEST(DIBWriter, RowZeroIsTheTopRowStoredLast)
{
    TBitmap bitmap;
    TDIBWriter writer(bitmap, CreatePalette({{0, 0, 0, 0}, {255, 0, 0, 0}}), 3, 2, TPixelFormat::pf8bit);
    uint8_t* top = writer.DIBRow(0);
    // Rows of 3 bytes are padded to 4, and the top row is stored last, at offset 2 × 4.
    EXPECT_EQ(top, writer.Bits().data() + 2 * 4);
    EXPECT_EQ(writer.DIBRow(2), writer.Bits().data());
    top[0] = 1;
    // With 3 rows, indices 0 to 2 are valid.
    EXPECT_EQ(ErrorOf([&] { writer.DIBRow(3); }), "Scan line index out of range");
    EXPECT_THROW(writer.DIBRow(-1), EInvalidGraphicOperation);
    writer.CommitToBitmap();
    // Committing hands the pixels over, leaving the writer's buffer empty.
    EXPECT_TRUE(writer.Bits().empty());
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 1);
    // Index 1 selects the palette entry 255, 0, 0, which is red.
    EXPECT_EQ(bitmap.PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap.ScanLine(2)[0], 0);
    // The palette always has 256 entries, even though only two were supplied.
    EXPECT_EQ(bitmap.Palette()->EntryCount(), 256);
}

TEST(DIBWriter, DestroyingCommitsAndAnUntouchedWriterLeavesTheBitmap)
{
    TBitmap bitmap;
    bitmap.SetSize(7, 7);
    {
        TDIBWriter writer(bitmap, nullptr, 1, 1, TPixelFormat::pf24bit);
    }
    EXPECT_EQ(bitmap.Width(), 7);
    {
        TDIBWriter writer(bitmap, nullptr, 1, 2, TPixelFormat::pf24bit);
        uint8_t* row = writer.DIBRow(0);
        // Pixels are stored as blue, green, red, so byte 3 is the blue byte of the second pixel;
        // the first pixel's bytes stay at zero and read as black.
        row[3] = 255;  // second pixel blue
    }
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clBlack);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clBlue);
}

TEST(DIBWriter, ImpossibleSizeFailsAsOutOfMemory)
{
    TBitmap bitmap;
    // Construction succeeds, because the buffer is allocated only when DIBRow is first called.
    TDIBWriter writer(bitmap, nullptr, 1 << 20, 1 << 20, TPixelFormat::pf24bit);
    EXPECT_EQ(ErrorOf([&] { writer.DIBRow(0); }), "Failed to allocate memory for GIF DIB");
    // The failed allocation is not kept, so each later call throws again.
    EXPECT_THROW(writer.DIBRow(0), EOutOfMemory);
}

TEST(DIBReader, SwitchesTheBitmapInPlace)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap.SetPalette(CreatePalette({{10, 20, 30, 0}, {40, 50, 60, 0}}));
    bitmap.SetSize(2, 1);
    bitmap.ScanLine(0)[1] = 1;
    // The reader converts the bitmap to 24 bits as it is constructed.
    TDIBReader reader(bitmap, TPixelFormat::pf24bit);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    const uint8_t* row = reader.DIBRow(0);
    // Pixel 1 takes palette entry 40, 50, 60, stored as blue, green, red: 60, 50, 40.
    EXPECT_EQ(row[3], 60);
    EXPECT_EQ(row[4], 50);
    EXPECT_EQ(row[5], 40);
    EXPECT_THROW(reader.DIBRow(1), EInvalidGraphicOperation);
}
