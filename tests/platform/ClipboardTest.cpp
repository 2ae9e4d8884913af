/*
 * Checks the clipboard layer against Qt's clipboard: registered format numbers, the order formats
 * are offered in, the rule that data is set only while open, and bitmaps passing both ways between
 * TBitmap and QImage. Each fixture test first makes sure a QGuiApplication exists and clears the
 * Qt clipboard, so no data carries over between tests. The last test needs a process that has no
 * GUI application.
 */
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The clipboard needs a GUI application; the tests run on Qt's offscreen platform, where the
// clipboard lives inside the process.
void EnsureGuiApplication()
{
    // Static because QGuiApplication keeps referring to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    // Created once per process on the first call and never deleted, so later tests reuse the same
    // application.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        QGuiApplication::clipboard()->clear();
    }
};

// Copies the characters without the terminating zero.
std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

TClipboardData Block(const char* text)
{
    TClipboardData data;
    data.Block = Bytes(text);
    return data;
}

QImage TwoPixels()
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    return image;
}

} // namespace

TEST_F(ClipboardTest, RegisteringTheSameNameGivesTheSameNumber)
{
    const TClipboardFormat a = RegisterClipboardFormat("Flipvane Test A");
    // Registered formats are expected to be numbered from 0xC000 upwards, and a repeated name maps
    // back to the same number.
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(RegisterClipboardFormat("Flipvane Test A"), a);
    EXPECT_NE(RegisterClipboardFormat("Flipvane Test B"), a);
    EXPECT_EQ(ClipboardFormatName(a), "Flipvane Test A");
}

TEST_F(ClipboardTest, FormatsAreOfferedInTheOrderTheyWereSet)
{
    const TClipboardFormat format = RegisterClipboardFormat("Flipvane Order");
    // The extra MIME type is offered ahead of the format's own name, as the checks below show.
    AddClipboardFormatMimeType(format, "application/x-flipvane-order");
    TClipboard& clipboard = Clipboard();
    clipboard.Open();
    ASSERT_TRUE(clipboard.SetClipboardData(format, Block("GIF89a")));
    TClipboardData bitmap;
    bitmap.Bitmap = TwoPixels();
    // A CF_BITMAP entry carries its picture in Bitmap rather than Block.
    ASSERT_TRUE(clipboard.SetClipboardData(CF_BITMAP, bitmap));
    clipboard.Close();

    EXPECT_EQ(clipboard.Formats(), (std::vector<TClipboardFormat>{format, CF_BITMAP}));
    // Other programs see the block under the extra MIME type first, then under its name.
    const QStringList types = QGuiApplication::clipboard()->mimeData()->formats();
    // At least three types: the extra MIME type, the format name, and at least one more for the
    // bitmap.
    ASSERT_GE(types.size(), 3);
    EXPECT_EQ(types[0], "application/x-flipvane-order");
    EXPECT_EQ(types[1], "Flipvane Order");
    EXPECT_EQ(clipboard.GetClipboardData(format).Block, Bytes("GIF89a"));
    EXPECT_EQ(clipboard.GetClipboardData(CF_BITMAP).Bitmap.pixel(1, 0), qRgb(0, 0, 255));
}

TEST_F(ClipboardTest, DataIsPlacedOnlyWhileOpen)
{
    const TClipboardFormat format = RegisterClipboardFormat("Flipvane Closed");
    // Refused because the clipboard is not open yet.
    EXPECT_FALSE(Clipboard().SetClipboardData(format, Block("x")));
    Clipboard().Open();
    // Empty data is refused even while the clipboard is open.
    EXPECT_FALSE(Clipboard().SetClipboardData(format, TClipboardData()));
    EXPECT_FALSE(Clipboard().SetClipboardData(0x7777, Block("x")));  // never registered
    Clipboard().Close();
    // None of the three attempts placed anything.
    EXPECT_FALSE(Clipboard().HasFormat(format));
}

TEST_F(ClipboardTest, APictureOfAnotherProgramPastesAsBitmap)
{
    // Qt's clipboard takes ownership of the QMimeData passed to setMimeData.
    auto* mime = new QMimeData;
    mime->setImageData(TwoPixels());
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_EQ(Clipboard().Formats(), std::vector<TClipboardFormat>{CF_BITMAP});

    TBitmap bitmap;
    // The data argument is empty, and the two-pixel width afterwards shows the picture was taken
    // from the system clipboard instead.
    bitmap.LoadFromClipboardFormat(CF_BITMAP, TClipboardData(), nullptr);
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.ToImage().pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(ClipboardTest, CopyingABitmapPutsItsPixelsOnTheClipboard)
{
    TBitmap bitmap;
    bitmap.FromImage(TwoPixels());
    Clipboard().Assign(bitmap);
    ASSERT_TRUE(Clipboard().HasFormat(CF_BITMAP));
    const QImage pasted = Clipboard().GetClipboardData(CF_BITMAP).Bitmap;
    ASSERT_EQ(pasted.size(), QSize(2, 1));
    EXPECT_EQ(pasted.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pasted.pixel(1, 0), qRgb(0, 0, 255));
}

TEST_F(ClipboardTest, PastingAFormatWithoutPictureFails)
{
    const TClipboardFormat format = RegisterClipboardFormat("Flipvane Text");
    TBitmap bitmap;
    try {
        // A block that holds no picture under a non-bitmap format throws EInvalidGraphic.
        bitmap.LoadFromClipboardFormat(format, Block("not a picture"), nullptr);
        FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Unsupported clipboard format");
    }
}

TEST(ClipboardWithoutGui, OpeningFailsWithoutAGuiApplication)
{
    if (QGuiApplication::instance() != nullptr) {
        // The tests above leave theirs for the rest of the process; ctest runs this one alone.
        GTEST_SKIP() << "a GUI application exists in this process";
    }
    try {
        // Without a GUI application, Open throws EPlatformError rather than returning.
        Clipboard().Open();
        FAIL() << "opened";
    } catch (const EPlatformError& e) {
        EXPECT_EQ(e.Message(), "Cannot open clipboard");
    }
}
