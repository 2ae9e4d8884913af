/*
 * Checks how TGIFSubImage::Assign builds a GIF frame from other graphics. Paletted bitmaps are
 * taken index for index. True-colour sources are reduced with the owning document's reduction and
 * dither settings. Transparency from bitmaps, icons, PNG alpha and vector pictures becomes a
 * transparent index marked by a graphic control extension. Progress goes to the document's
 * OnProgress handler, so every test creates the TGIFImage before its frames. The last tests cover
 * document-level Assign, which wraps one picture as a single frame or copies another document's
 * frames without taking its playback speed or reduction depth.
 */
#include "gif/GIFException.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TIcon.h"
#include "platform/TJPEGImage.h"
#include "platform/TMetafile.h"
#include "platform/TPicture.h"
#include "platform/TQtImage.h"
#include "tests/imaging/Photograph.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstring>

namespace {

// One captured OnProgress call: the stage, the percent widened from the callback's uint8_t, and
// the message text.
struct ProgressRecord {
    TProgressStage stage;
    int percent;
    std::string message;
};

// Installs a handler that appends every progress call to a heap vector and returns that vector.
// The caller owns it, and it must outlive every report because the lambda holds only the raw
// pointer.
std::vector<ProgressRecord>* Record(TGIFImage& document)
{
    auto* records = new std::vector<ProgressRecord>();
    document.OnProgress = [records](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& message) {
        records->push_back({stage, percent, message});
    };
    return records;
}

// Builds a bitmap whose format and palette are set before SetSize; callers then write raw palette
// indices through ScanLine.
std::unique_ptr<TBitmap> Paletted(TPixelFormat format, const std::vector<TPaletteEntry>& palette, int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetPalette(CreatePalette(palette));
    bitmap->SetSize(width, height);
    return bitmap;
}

// Encodes a QImage into an in-memory file of the named Qt format ("ico" or "png") and returns its
// bytes. A failed write is only a non-fatal test failure, so the bytes may then be incomplete.
std::vector<uint8_t> QtEncode(const QImage& image, const char* format)
{
    QByteArray array;
    QBuffer buffer(&array);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image));
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Feeds bytes to any graphic's LoadFromStream through a read-only stream over the vector's own
// storage, so the vector must stay alive during the call.
template <typename Graphic>
void LoadInto(Graphic& graphic, const std::vector<uint8_t>& bytes)
{
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    graphic.LoadFromStream(stream);
}

// Colour a frame actually shows at (x, y): the pixel's index looked up in the frame's active
// table.
TColor FrameColor(TGIFSubImage& frame, int x, int y) { return frame.ActiveTable().ColorAt(frame.PixelAt(x, y)); }

} // namespace

// Indices pass through unchanged, and all five palette entries become the local table, even though
// index 4 repeats index 0's black. With no transparency set, no control extension is created.
TEST(FrameConversion, EightBitBitmapKeepsItsIndicesAndTable)
{
    TGIFImage document;
    auto bitmap = Paletted(TPixelFormat::pf8bit, {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {9, 9, 9, 0}, {0, 0, 0, 0}}, 3, 2);
    const uint8_t indices[2][3] = {{4, 1, 2}, {3, 0, 4}};
    for (int y = 0; y < 2; ++y) {
        std::memcpy(bitmap->ScanLine(y), indices[y], 3);
    }
    TGIFSubImage frame(&document);
    frame.Assign(bitmap.get());
    ASSERT_EQ(frame.FrameWidth(), 3);
    ASSERT_EQ(frame.FrameHeight(), 2);
    EXPECT_EQ(frame.LocalTable().EntryCount(), 5);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(frame.PixelAt(x, y), indices[y][x]) << x << "," << y;
        }
    }
    EXPECT_FALSE(frame.HasTransparency());
    EXPECT_EQ(frame.ControlExtension(), nullptr);
}

// A 1-bit row 9 pixels wide spans two bytes. Pixel 8 is the high bit of the second byte, and the
// seven bits after it are padding.
TEST(FrameConversion, OneBitRowsGiveEightPixelsPerByteMostSignificantFirst)
{
    TGIFImage document;
    auto bitmap = Paletted(TPixelFormat::pf1bit, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 9, 1);
    bitmap->ScanLine(0)[0] = 0xA5;  // 1010 0101
    bitmap->ScanLine(0)[1] = 0x80;  // ninth pixel 1
    TGIFSubImage frame(&document);
    frame.Assign(bitmap.get());
    const int expected[9] = {1, 0, 1, 0, 0, 1, 0, 1, 1};
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(frame.PixelAt(x, 0), expected[x]) << x;
    }
    EXPECT_EQ(frame.LocalTable().EntryCount(), 2);
}

// 0x7C yields pixels 7 and 12. Pixel 2 is the high nibble of 0xF0, which is 15, and its low nibble
// is padding. The 16 all-zero palette entries still give a 16-entry local table.
TEST(FrameConversion, FourBitRowsGiveTwoPixelsPerByteHighNibbleFirst)
{
    TGIFImage document;
    std::vector<TPaletteEntry> palette(16);
    auto bitmap = Paletted(TPixelFormat::pf4bit, palette, 3, 1);
    bitmap->ScanLine(0)[0] = 0x7C;
    bitmap->ScanLine(0)[1] = 0xF0;
    TGIFSubImage frame(&document);
    frame.Assign(bitmap.get());
    EXPECT_EQ(frame.PixelAt(0, 0), 7);
    EXPECT_EQ(frame.PixelAt(1, 0), 12);
    EXPECT_EQ(frame.PixelAt(2, 0), 15);
    EXPECT_EQ(frame.LocalTable().EntryCount(), 16);
}

// With octree reduction and Floyd-Steinberg dithering, every channel of every pixel must stay
// within 47 levels of the 24-bit source.
TEST(FrameConversion, TrueColourIsReducedWithTheDocumentsSettings)
{
    TGIFImage document;
    document.SetReductionMethod(crOctree);
    document.SetDitherMethod(dtFloydSteinberg);
    auto photo = Photograph(40, 30);
    // Separate copy of the source pixels, used for the per-pixel comparison below.
    TBitmap original;
    original.Assign(photo.get());
    TGIFSubImage frame(&document);
    frame.Assign(photo.get());
    EXPECT_EQ(photo->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(frame.LocalTable().EntryCount(), 256);  // the DIB's full colour table
    // Dithered, so not every pixel is its nearest colour, but each stays close to the original.
    int worst = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const TColor a = FrameColor(frame, x, y), b = original.PixelColor(x, y);
            // Keeps the largest single-channel difference seen over all pixels and all three
            // channels.
            worst = std::max({worst, std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                              std::abs(GetBValue(a) - GetBValue(b))});
        }
    }
    EXPECT_LT(worst, 48);

    // A 32-bit source is read through a copy and left as it is.
    TBitmap deep;
    deep.Assign(&original);
    deep.SetPixelFormat(TPixelFormat::pf32bit);
    TGIFSubImage other(&document);
    other.Assign(&deep);
    // Assign must not change the caller's bitmap, so the source is still 32-bit afterwards.
    EXPECT_EQ(deep.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(other.FrameWidth(), 40);
}

// Pixels in the bitmap's transparent colour, blue, are mapped to a new transparent index, and the
// control extension marks that index.
TEST(FrameConversion, TransparentBitmapGetsATransparentIndex)
{
    TGIFImage document;
    auto bitmap = Paletted(TPixelFormat::pf8bit, {{255, 0, 0, 0}, {0, 0, 255, 0}, {7, 7, 7, 0}}, 4, 1);
    const uint8_t row[4] = {0, 1, 1, 0};
    std::memcpy(bitmap->ScanLine(0), row, 4);
    bitmap->SetTransparentColor(clBlue);
    bitmap->SetTransparent(true);
    TGIFSubImage frame(&document);
    frame.Assign(bitmap.get());
    // Sorted by use, unused grey dropped, black appended as the transparent colour.
    ASSERT_EQ(frame.LocalTable().EntryCount(), 3);
    EXPECT_EQ(frame.LocalTable().ColorAt(2), clBlack);
    ASSERT_NE(frame.ControlExtension(), nullptr);
    EXPECT_TRUE(frame.HasTransparency());
    EXPECT_TRUE(frame.ControlExtension()->TransparentColorFlag());
    EXPECT_EQ(frame.ControlExtension()->TransparentColorIndex(), 2);
    // Both blue pixels now point at the appended black transparent entry, not at any blue entry.
    EXPECT_EQ(frame.PixelAt(1, 0), 2);
    EXPECT_EQ(frame.PixelAt(2, 0), 2);
    EXPECT_EQ(FrameColor(frame, 0, 0), clRed);
    EXPECT_EQ(FrameColor(frame, 3, 0), clRed);
}

// All 256 palette entries are distinct and used, leaving no free slot for a transparent entry. The
// transparent setting is therefore dropped: the table stays at 256 and no control extension is
// created.
TEST(FrameConversion, FullTableLeavesNoRoomForTransparency)
{
    TGIFImage document;
    std::vector<TPaletteEntry> palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(TPaletteEntry{static_cast<uint8_t>(i), 0, 0, 0});
    }
    auto bitmap = Paletted(TPixelFormat::pf8bit, palette, 256, 1);
    for (int x = 0; x < 256; ++x) {
        bitmap->ScanLine(0)[x] = static_cast<uint8_t>(x);
    }
    // RGB(5, 0, 0) is palette entry 5, which pixel 5 shows, so the colour really occurs in the
    // image.
    bitmap->SetTransparentColor(RGBColor(5, 0, 0));
    bitmap->SetTransparent(true);
    TGIFSubImage frame(&document);
    frame.Assign(bitmap.get());
    EXPECT_EQ(frame.LocalTable().EntryCount(), 256);
    EXPECT_EQ(frame.ControlExtension(), nullptr);
    EXPECT_FALSE(frame.HasTransparency());
}

// The icon's fully transparent corner gets the transparent index, which is the last table entry
// and holds black. The opaque green survives exactly.
TEST(FrameConversion, IconCornerBecomesTransparent)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(0, 128, 0, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    TIcon icon;
    LoadInto(icon, QtEncode(image, "ico"));
    TGIFImage document;
    document.SetReductionMethod(crOctree);  // exact colours for a picture with few of them
    TGIFSubImage frame(&document);
    frame.Assign(&icon);
    ASSERT_EQ(frame.FrameWidth(), 16);
    ASSERT_NE(frame.ControlExtension(), nullptr);
    const int transparent = frame.ControlExtension()->TransparentColorIndex();
    EXPECT_EQ(transparent, frame.LocalTable().EntryCount() - 1);
    EXPECT_EQ(frame.LocalTable().ColorAt(transparent), clBlack);
    EXPECT_EQ(frame.PixelAt(0, 0), transparent);
    EXPECT_NE(frame.PixelAt(1, 0), transparent);
    EXPECT_EQ(FrameColor(frame, 5, 5), RGBColor(0, 128, 0));

    // Without transparent pixels: no extra entry, no extension.
    image.setPixel(0, 0, qRgba(0, 128, 0, 255));
    TIcon solid;
    LoadInto(solid, QtEncode(image, "ico"));
    TGIFSubImage opaque(&document);
    opaque.Assign(&solid);
    EXPECT_EQ(opaque.ControlExtension(), nullptr);
    // One colour and no transparent pixel give a table holding only that green.
    EXPECT_EQ(opaque.LocalTable().EntryCount(), 1);
}

// PNG alpha is honoured the same way: the clear pixel at (3, 3) takes the transparent index, and
// the opaque red is kept exactly.
TEST(FrameConversion, PngAlphaBecomesTransparent)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(200, 10, 10, 255));
    image.setPixel(3, 3, qRgba(0, 0, 0, 0));
    TQtImage png("png");
    LoadInto(png, QtEncode(image, "png"));
    TGIFImage document;
    document.SetReductionMethod(crOctree);
    TGIFSubImage frame(&document);
    frame.Assign(&png);
    ASSERT_NE(frame.ControlExtension(), nullptr);
    EXPECT_EQ(frame.PixelAt(3, 3), frame.ControlExtension()->TransparentColorIndex());
    EXPECT_EQ(FrameColor(frame, 0, 0), RGBColor(200, 10, 10));
}

// The SVG is 8 wide, with a blue rectangle over its left 4 columns. Pixels inside the rectangle
// come out blue, and pixels in the unpainted right half get the transparent index.
TEST(FrameConversion, VectorPictureIsTransparentWhereItPaintsNothing)
{
    const char* svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4"><rect x="0" y="0" width="4" height="4" fill="#0000ff"/></svg>)";
    TMetafile metafile;
    LoadInto(metafile, std::vector<uint8_t>(svg, svg + std::strlen(svg)));
    TGIFImage document;
    TGIFSubImage frame(&document);
    frame.Assign(&metafile);
    ASSERT_EQ(frame.FrameWidth(), 8);
    ASSERT_NE(frame.ControlExtension(), nullptr);
    const int transparent = frame.ControlExtension()->TransparentColorIndex();
    EXPECT_EQ(FrameColor(frame, 1, 1), clBlue);
    EXPECT_EQ(frame.PixelAt(6, 2), transparent);
}

// An 8×8 JPEG, made from a blank bitmap and round-tripped through a stream, converts at its own
// size both directly and inside a TPicture. Assigning an empty TPicture blanks the frame.
TEST(FrameConversion, JpegAndPictureContainers)
{
    TBitmap source;
    source.SetPixelFormat(TPixelFormat::pf24bit);
    source.SetSize(8, 8);
    TJPEGImage jpeg;
    jpeg.Assign(&source);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    // Rewinds so that LoadFromStream reads from the start of the bytes just written.
    stream.SetPosition(0);
    TJPEGImage loaded;
    loaded.LoadFromStream(stream);

    TGIFImage document;
    TGIFSubImage frame(&document);
    frame.Assign(&loaded);
    EXPECT_EQ(frame.FrameWidth(), 8);

    TPicture picture;
    picture.Assign(&loaded);
    TGIFSubImage fromPicture(&document);
    fromPicture.Assign(&picture);
    EXPECT_EQ(fromPicture.FrameHeight(), 8);
    TPicture empty;
    fromPicture.Assign(&empty);
    EXPECT_TRUE(fromPicture.IsBlank());
}

// A 70-row bitmap yields five reports: a start, running reports at 0, 46 and 91 percent, and an
// end at 100. Running reports come every 32 rows, with percent equal to rows done times 100 over
// the height, rounded.
TEST(FrameConversion, ReportsConvertingProgress)
{
    TGIFImage document;
    std::unique_ptr<std::vector<ProgressRecord>> records(Record(document));
    auto bitmap = Paletted(TPixelFormat::pf8bit, {{0, 0, 0, 0}}, 2, 70);
    TGIFSubImage frame(&document);
    frame.Assign(bitmap.get());
    ASSERT_EQ(records->size(), 5u);
    EXPECT_EQ((*records)[0].stage, TProgressStage::psStarting);
    EXPECT_EQ((*records)[1].percent, 0);
    EXPECT_EQ((*records)[2].percent, 46);  // MulDiv(32, 100, 70)
    EXPECT_EQ((*records)[3].percent, 91);  // MulDiv(64, 100, 70)
    EXPECT_EQ((*records)[4].stage, TProgressStage::psEnding);
    EXPECT_EQ((*records)[4].percent, 100);
    for (const ProgressRecord& r : *records) {
        EXPECT_EQ(r.message, "Converting...");
    }
}

// The handler throws EAbort at the first running report. Assign lets the exception escape, leaves
// the frame blank with an empty local table, and still sends a final ending report at 0.
TEST(FrameConversion, AbortLeavesTheFrameClearedAndReportsTheEndAtZero)
{
    TGIFImage document;
    std::vector<ProgressRecord> records;
    document.OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& message) {
        records.push_back({stage, percent, message});
        if (stage == TProgressStage::psRunning) {
            throw EAbort();
        }
    };
    auto bitmap = Paletted(TPixelFormat::pf8bit, {{0, 0, 0, 0}}, 2, 2);
    TGIFSubImage frame(&document);
    EXPECT_THROW(frame.Assign(bitmap.get()), EAbort);
    EXPECT_TRUE(frame.IsBlank());
    EXPECT_EQ(frame.LocalTable().EntryCount(), 0);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().stage, TProgressStage::psEnding);
    EXPECT_EQ(records.back().percent, 0);
}

// A zero-size bitmap gives a blank frame with no error. An oversized width throws GIFException and
// leaves the frame blank. A frame list is not a type Assign accepts, so it throws EConvertError.
TEST(FrameConversion, EmptyTooLargeAndUnsupportedSources)
{
    TGIFImage document;
    TGIFSubImage frame(&document);
    TBitmap empty;
    frame.Assign(&empty);
    EXPECT_TRUE(frame.IsBlank());

    TBitmap wide;
    wide.SetPixelFormat(TPixelFormat::pf8bit);
    // 70000 is above 65535, the largest width a GIF's 16-bit dimension field can store.
    wide.SetSize(70000, 1);
    try {
        frame.Assign(&wide);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_EQ(e.Message(), "Invalid image dimensions");
    }
    EXPECT_TRUE(frame.IsBlank());

    TGIFImage other;
    try {
        frame.Assign(&other.FrameList());
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("Cannot assign a "), std::string::npos);
    }
}

// Assigning one picture to the document yields exactly one frame, and the document's width and
// height follow the picture.
TEST(DocumentConversion, APictureBecomesOneFrame)
{
    auto photo = Photograph(30, 20);
    TGIFImage document;
    document.SetReductionMethod(crOctreeSystem20);
    document.Assign(photo.get());
    ASSERT_EQ(document.FrameList().ItemCount(), 1);
    EXPECT_EQ(document.FrameList().FrameAt(0)->FrameWidth(), 30);
    EXPECT_EQ(document.Width(), 30);
    EXPECT_EQ(document.Height(), 20);
}

// The copy gets all three frames but keeps its own speed of 100 and reduction depth of 4, not the
// source's 50 and 5. The source's handler sees "Copying..." at one step per frame: 100/3 rounds to
// 33 and 200/3 to 67, followed by two reports of 100.
TEST(DocumentConversion, CopyReportsCopyingAndKeepsSpeedAndDepth)
{
    TGIFImage source;
    for (int i = 0; i < 3; ++i) {
        auto bitmap = Paletted(TPixelFormat::pf8bit, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 4, 4);
        source.AddFrameFrom(bitmap.get());
    }
    source.SetPlaybackSpeed(50);
    source.SetReductionDepth(5);
    std::vector<ProgressRecord> records;
    source.OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& message) {
        records.push_back({stage, percent, message});
    };
    TGIFImage copy;
    copy.SetReductionDepth(4);
    copy.Assign(&source);
    EXPECT_EQ(copy.FrameList().ItemCount(), 3);
    EXPECT_EQ(copy.PlaybackSpeed(), 100);
    EXPECT_EQ(copy.ReductionDepth(), 4);
    std::vector<int> copying;
    for (const ProgressRecord& r : records) {
        if (r.message == "Copying...") {
            copying.push_back(r.percent);
        }
    }
    EXPECT_EQ(copying, (std::vector<int>{0, 33, 67, 100, 100}));
}
