/*
 * Tests the picture classes. TJPEGImage decoding is checked against Qt's JPEG reader, and the
 * tests also cover its encoding and failures. Qt-read formats (PNG, ICO) build their masks from
 * alpha, and SVG is drawn through TMetafile. TPicture picks a graphic class by file extension or
 * clipboard format from a registry, which tests can extend and shrink. A failed load throws
 * EInvalidGraphic and leaves the object empty or holding its old graphic. Test data is encoded in
 * memory with Qt or with the encoder under test, and written into a TempDir where a file path is
 * needed.
 */
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TIcon.h"
#include "platform/TJPEGImage.h"
#include "platform/TMetafile.h"
#include "platform/TPicture.h"
#include "platform/TQtImage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <fstream>

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Encodes through a QBuffer into a QByteArray. A failed write is recorded as a test failure, but
// the bytes written so far are still returned.
std::vector<uint8_t> QtEncode(const QImage& image, const char* format)
{
    QByteArray array;
    QBuffer buffer(&array);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// A smooth picture with some detail: JPEG handles it as it handles photographs.
TBitmap& Gradient(TBitmap& bitmap, int width, int height)
{
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The first two channels ramp from 0 to just under 255 across and down. The third
            // repeats every 64 steps of x+y in steps of 4 (x+y = 63 gives 252, 64 gives 0), which
            // adds sharp edges.
            row[3 * x] = static_cast<uint8_t>(x * 255 / width);
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / height);
            row[3 * x + 2] = static_cast<uint8_t>((x + y) % 64 * 4);
        }
    }
    return bitmap;
}

std::vector<uint8_t> JpegBytes(int width, int height, int quality = 90)
{
    TBitmap bitmap;
    return EncodeJpeg(Gradient(bitmap, width, height), quality, false, false);
}

const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)";

} // namespace

TEST(Jpeg, DecodesLikeQtsJpegReader)
{
    const std::vector<uint8_t> bytes = JpegBytes(40, 30);
    TBitmap ours;
    DecodeJpeg(bytes.data(), bytes.size(), ours);
    QImage theirs;
    ASSERT_TRUE(theirs.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG"));
    ASSERT_EQ(ours.Width(), 40);
    ASSERT_EQ(ours.Height(), 30);
    EXPECT_EQ(ours.PixelFormat(), TPixelFormat::pf24bit);
    // worst is the largest difference in any channel over all pixels. One level is allowed because
    // the two decoders may round differently.
    int worst = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const TColor c = ours.PixelColor(x, y);
            const QRgb q = theirs.pixel(x, y);
            worst = std::max({worst, std::abs(GetRValue(c) - qRed(q)), std::abs(GetGValue(c) - qGreen(q)),
                              std::abs(GetBValue(c) - qBlue(q))});
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(Jpeg, TruncatedFileFailsWherePixelsAreMissing)
{
    const std::vector<uint8_t> bytes = JpegBytes(64, 64);
    // Cut at many places from inside the header to just before the end marker's scan data.
    for (size_t length = 2; length + 40 < bytes.size(); length += 37) {
        TJPEGImage image;
        TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(length));
        EXPECT_THROW(image.LoadFromStream(stream), EInvalidGraphic) << length;
        // A load that throws must leave the image empty.
        EXPECT_TRUE(image.Empty());
    }
}

TEST(Jpeg, ClearErrorsForGarbageAndEmptyData)
{
    TJPEGImage image;
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
    TReadOnlyMemoryStream stream(garbage.data(), static_cast<int64_t>(garbage.size()));
    try {
        image.LoadFromStream(stream);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        // rfind at position 0 tests for a prefix.
        EXPECT_EQ(e.Message().rfind("JPEG error: ", 0), 0u) << e.Message();
    }
    TMemoryStream empty;
    EXPECT_THROW(image.LoadFromStream(empty), EInvalidGraphic);
}

TEST(Jpeg, SavesLoadedBytesUnchangedAndEncodesAssignedBitmaps)
{
    const std::vector<uint8_t> bytes = JpegBytes(16, 16, 75);
    TJPEGImage image;
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.LoadFromStream(in);
    TMemoryStream out;
    image.SaveToStream(out);
    // Saving a loaded image writes back the loaded bytes unchanged, without encoding again.
    EXPECT_EQ(out.Bytes(), bytes);

    TBitmap source;
    Gradient(source, 64, 64);
    TJPEGImage fine;
    fine.Assign(&source);
    TJPEGImage coarse;
    coarse.Assign(&source);
    // Quality is set after Assign and still changes the saved size, so the encoding happens at
    // save time.
    coarse.CompressionQuality = 10;
    TMemoryStream fineOut, coarseOut;
    fine.SaveToStream(fineOut);
    coarse.SaveToStream(coarseOut);
    EXPECT_GT(fineOut.Size(), coarseOut.Size());

    TBitmap back;
    back.Assign(&fine);
    EXPECT_EQ(back.Width(), 64);
    EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
}

TEST(Jpeg, GrayscaleAndProgressiveFiles)
{
    TBitmap source;
    Gradient(source, 24, 8);
    const std::vector<uint8_t> gray = EncodeJpeg(source, 90, true, true);
    TBitmap decoded;
    DecodeJpeg(gray.data(), gray.size(), decoded);
    const TColor c = decoded.PixelColor(5, 5);
    // Equal channels show the file was decoded as grayscale.
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_EQ(GetGValue(c), GetBValue(c));
}

TEST(QtPictures, PngWithAlphaGivesItsMask)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(3, 1, qRgba(255, 0, 0, 100));
    const std::vector<uint8_t> png = QtEncode(image, "png");
    TQtImage picture("png");
    TReadOnlyMemoryStream stream(png.data(), static_cast<int64_t>(png.size()));
    picture.LoadFromStream(stream);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_TRUE(picture.GetTransparent());
    const std::unique_ptr<TBitmap> mask = picture.CreateMask();
    // A set bit marks a transparent pixel, starting at the most significant bit. Row 0 has pixel 0
    // fully transparent, giving 0x80. Row 1 has pixel 3 at alpha 100, giving 0x80 >> 3 = 0x10, so
    // partial alpha counts too.
    EXPECT_EQ(mask->ScanLine(0)[0], 0x80);
    EXPECT_EQ(mask->ScanLine(1)[0], 0x10);

    // As a bitmap it looks as it does on a white page.
    TBitmap bitmap;
    bitmap.Assign(&picture);
    // The transparent pixel comes out white, and the opaque blue pixel stays blue.
    EXPECT_EQ(bitmap.PixelColor(0, 0), clWhite);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clBlue);
}

TEST(QtPictures, DamagedAndEmptyPngFail)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::vector<uint8_t> png = QtEncode(image, "png");
    // The lengths are: nothing, eight bytes, a few chunks' worth, and half the file.
    for (size_t length : {size_t(0), size_t(8), size_t(30), png.size() / 2}) {
        TQtImage picture("png");
        TReadOnlyMemoryStream stream(png.data(), static_cast<int64_t>(length));
        EXPECT_THROW(picture.LoadFromStream(stream), EInvalidGraphic) << length;
        EXPECT_TRUE(picture.Empty());
    }
}

TEST(QtPictures, IconMaskComesFromItsTransparentPixels)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(0, 128, 0, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const std::vector<uint8_t> ico = QtEncode(image, "ico");
    TIcon icon;
    TReadOnlyMemoryStream stream(ico.data(), static_cast<int64_t>(ico.size()));
    icon.LoadFromStream(stream);
    EXPECT_STREQ(icon.ClassName(), "TIcon");
    EXPECT_EQ(icon.Width(), 16);
    const std::unique_ptr<TBitmap> mask = icon.CreateMask();
    EXPECT_EQ(mask->ScanLine(0)[0], 0x80);
    // Row 1 is fully opaque, so its mask byte is 0.
    EXPECT_EQ(mask->ScanLine(1)[0], 0x00);
}

TEST(Metafiles, SvgDrawsWhereItPaintsOnly)
{
    TMetafile metafile;
    TReadOnlyMemoryStream stream(kSvg, static_cast<int64_t>(std::strlen(kSvg)));
    metafile.LoadFromStream(stream);
    EXPECT_EQ(metafile.Width(), 20);
    EXPECT_EQ(metafile.Height(), 10);
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(20, 10);
    bitmap.Canvas().Draw(0, 0, metafile);
    // (5,5) lies inside the red rectangle. (15,5) lies outside it, so it keeps the bitmap's own
    // white.
    EXPECT_EQ(bitmap.PixelColor(5, 5), clRed);
    EXPECT_EQ(bitmap.PixelColor(15, 5), clWhite);

    // Unclosed markup must fail to load rather than give an empty drawing.
    const char* bad = "<svg";
    TReadOnlyMemoryStream badStream(bad, 4);
    TMetafile broken;
    EXPECT_THROW(broken.LoadFromStream(badStream), EInvalidGraphic);
}

struct ExtensionCase {
    const char* file;
    const char* className;
};

class PictureByExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(PictureByExtension, LoadsTheRegisteredClass)
{
    TempDir dir;
    const std::string path = dir.File(GetParam().file);
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const std::string extension = TPicture::ExtensionOf(path);
    if (extension == "bmp") {
        TBitmap bitmap;
        bitmap.FromImage(image);
        bitmap.SaveToFile(path);
    } else if (extension == "jpg" || extension == "jpeg") {
        WriteFile(path, JpegBytes(3, 2));
    } else if (extension == "svg") {
        WriteFile(path, std::vector<uint8_t>(kSvg, kSvg + std::strlen(kSvg)));
    } else {
        // The remaining extensions are encoded by Qt, with the extension used as the format name.
        WriteFile(path, QtEncode(image, extension.c_str()));
    }
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_STREQ(picture.Graphic()->ClassName(), GetParam().className);
    EXPECT_GT(picture.Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(Picture, PictureByExtension,
                         testing::Values(ExtensionCase{"a.bmp", "TBitmap"}, ExtensionCase{"UPPER.BMP", "TBitmap"},
                                         ExtensionCase{"a.jpg", "TJPEGImage"}, ExtensionCase{"a.jpeg", "TJPEGImage"},
                                         ExtensionCase{"a.png", "TQtImage"}, ExtensionCase{"a.ico", "TIcon"},
                                         ExtensionCase{"a.svg", "TMetafile"}, ExtensionCase{"a.webp", "TQtImage"},
                                         ExtensionCase{"a.tif", "TQtImage"}),
                         [](const testing::TestParamInfo<ExtensionCase>& info) {
                             // Test names may hold only letters, digits and underscores, so dots
                             // are replaced.
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

TEST(Picture, UnknownExtensionFailsAndKeepsTheOldGraphic)
{
    TempDir dir;
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.SaveToFile(dir.File("ok.bmp"));
    TPicture picture;
    picture.LoadFromFile(dir.File("ok.bmp"));
    try {
        picture.LoadFromFile(dir.File("x.nope"));
        FAIL();
    } catch (const EInvalidGraphic& e) {
        // The message quotes the extension with its dot.
        EXPECT_EQ(e.Message(), "Unknown picture file extension (.nope)");
    }
    // A name without an extension and a damaged bitmap both fail as well. After all three failures
    // the 2×2 bitmap is still held.
    EXPECT_THROW(picture.LoadFromFile(dir.File("noextension")), EInvalidGraphic);
    WriteFile(dir.File("bad.bmp"), {'B', 'M', 0});
    EXPECT_THROW(picture.LoadFromFile(dir.File("bad.bmp")), EInvalidGraphic);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 2);
}

namespace {
// A bitmap with its own class name, so the tests can tell which factory made a graphic.
class TTestGraphic : public TBitmap {
public:
    const char* ClassName() const override { return "TTestGraphic"; }
};
} // namespace

TEST(Picture, RegistrationReplacesListsAndUnregisters)
{
    // The extension is registered in upper case but listed as *.tst. Both extensions share one
    // description, so they appear in one filter entry.
    TPicture::RegisterFileFormat("TST", "Test Pictures", [] { return std::make_unique<TTestGraphic>(); });
    TPicture::RegisterFileFormat("bmq", "Test Pictures", [] { return std::make_unique<TTestGraphic>(); });
    const TClipboardFormat clip = RegisterClipboardFormat("application/x-flipvane-test-clip");
    TPicture::RegisterClipboardFormat(clip, [] { return std::make_unique<TTestGraphic>(); });
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(clip));
    const std::string filter = TPicture::GraphicFilter();
    // The filter uses the Qt file dialog form, with entries separated by ";;", and begins with an
    // entry covering all formats.
    EXPECT_EQ(filter.rfind("All (*.bmp *.jpg *.jpeg *.ico *.svg", 0), 0u) << filter;
    EXPECT_NE(filter.find(";;Bitmaps (*.bmp);;"), std::string::npos) << filter;
    EXPECT_NE(filter.find(";;Test Pictures (*.tst *.bmq)"), std::string::npos) << filter;
    // The extension is taken from the file name, not from the dot in the folder name, and it
    // matches regardless of case.
    auto graphic = TPicture::CreateForFileName("/some/dir.x/file.TsT");
    ASSERT_NE(graphic, nullptr);
    EXPECT_STREQ(graphic->ClassName(), "TTestGraphic");
    ASSERT_NE(TPicture::CreateForClipboardFormat(clip), nullptr);

    // Unregistering by class name removes both extensions, the clipboard format and the filter
    // entry.
    TPicture::UnregisterGraphicClass("TTestGraphic");
    EXPECT_EQ(TPicture::CreateForFileName("file.tst"), nullptr);
    EXPECT_EQ(TPicture::CreateForClipboardFormat(clip), nullptr);
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(clip));
    EXPECT_EQ(TPicture::GraphicFilter().find("Test Pictures"), std::string::npos);
    // The dot in the folder name does not count as an extension.
    EXPECT_EQ(TPicture::CreateForFileName("dir.x/noext"), nullptr);
}

TEST(Picture, WebpAndTiffAreOfferedWhenQtReadsThem)
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    const std::string filter = TPicture::GraphicFilter();
    // Only formats that Qt's reader lists on this system are expected in the filter.
    for (const char* format : {"png", "webp", "tiff"}) {
        if (formats.contains(format)) {
            EXPECT_NE(filter.find(std::string("*.") + format), std::string::npos) << format;
        }
    }
    EXPECT_EQ(filter.find("*.gif"), std::string::npos);  // GIF registers its own class
}

TEST(Picture, AssignCopiesTheGraphic)
{
    TBitmap bitmap;
    bitmap.SetSize(5, 4);
    TPicture picture;
    picture.Assign(&bitmap);
    ASSERT_NE(picture.Graphic(), nullptr);
    // Assign stores a copy, not the bitmap it was given.
    EXPECT_NE(picture.Graphic(), &bitmap);
    EXPECT_EQ(picture.Width(), 5);
    TPicture other;
    other.Assign(&picture);
    EXPECT_EQ(other.Height(), 4);
    TBitmap fromPicture;
    fromPicture.Assign(&other);
    EXPECT_EQ(fromPicture.Width(), 5);
    // When the graphic is a bitmap, Bitmap() returns that same object.
    EXPECT_EQ(&picture.Bitmap(), picture.Graphic());
}

TEST(Picture, BitmapsComeFromTheClipboardsBitmapFormat)
{
    // The clipboard's bitmap format is supported without any registration in the test.
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
    TClipboardData data;
    data.Bitmap = QImage(3, 2, QImage::Format_RGB32);
    data.Bitmap.fill(Qt::red);
    TPicture picture;
    picture.LoadFromClipboardFormat(CF_BITMAP, data, nullptr);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_STREQ(picture.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(picture.Bitmap().PixelColor(2, 1), clRed);
}
