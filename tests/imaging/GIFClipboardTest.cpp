/*
 * Checks how GIF documents move through the system clipboard, and how registering the GIF format
 * links it to pictures and file types. The fixture creates one Qt GUI application and registers
 * the format once per suite. It clears the clipboard before each test. Copying must offer the GIF
 * stream ahead of a bitmap, and pasting a stream must restore frames, control extensions and the
 * loop count. A plain image pastes as one frame, while empty documents and foreign formats cover
 * the edges.
 */
#include "AnimationBuilder.h"

#include "gif/GIFException.h"
#include "gif/GIFRegistration.h"
#include "platform/Clipboard.h"
#include "platform/TBitmap.h"
#include "platform/TPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace anim;

namespace {

// The clipboard needs a GUI application; on Qt's offscreen platform it lives in the process.
class GIFClipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt keeps references to argc and argv, so they are statics that outlive the application.
        // The application pointer is a function-local static, so a repeated setup never builds a
        // second one, and it is never deleted.
        static int argc = 1;
        static char name[] = "imaging_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
        RegisterGIFImage();
    }
    // Clearing here is what lets the empty-document test expect no formats at all.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }

    // Three frames with delays, a transparent one, disposal and a loop count of 4.
    static std::unique_ptr<TGIFImage> ThreeFrames()
    {
        auto doc = MakeDocument(3, 2);
        TGIFSubImage* first = AddFrame(*doc, {0, 0, 3, 2, "012301", 1, -1, 7});
        AddLoop(*first, 4);
        AddFrame(*doc, {1, 0, 2, 2, "2332", 2, 3, 25});
        AddFrame(*doc, {0, 1, 1, 1, "1", 3, -1, 0});
        return doc;
    }
};

} // namespace

TEST_F(GIFClipboard, RegistrationNamesTheFormatAndTheFileExtension)
{
    EXPECT_NE(GifClipFormat, 0);
    EXPECT_EQ(ClipboardFormatName(GifClipFormat), "GIF Image");
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(GifClipFormat));
    std::unique_ptr<TGraphic> graphic = TPicture::CreateForFileName("animation.GIF");
    ASSERT_NE(graphic, nullptr);
    EXPECT_STREQ(graphic->ClassName(), "TGIFImage");
    bool listed = false;
    // The OR keeps a match once found. The entry must read lower-case "gif" although the name
    // above was "animation.GIF".
    for (const TFileFormat& format : TPicture::FileFormats()) {
        listed = listed || (format.Extension == "gif" && format.Description == "GIF Image");
    }
    EXPECT_TRUE(listed);
}

TEST_F(GIFClipboard, CopyOffersTheStreamFirstAndABitmapAfterIt)
{
    auto doc = ThreeFrames();
    Clipboard().Assign(*doc);
    // At the Qt level the standard MIME type comes before the registered name, while Formats()
    // below reports just the two format ids.
    const QStringList types = QGuiApplication::clipboard()->mimeData()->formats();
    ASSERT_GE(types.size(), 3);
    EXPECT_EQ(types[0], "image/gif");
    EXPECT_EQ(types[1], "GIF Image");
    EXPECT_EQ(Clipboard().Formats(), (std::vector<TClipboardFormat>{GifClipFormat, CF_BITMAP}));
    const TClipboardData stream = Clipboard().GetClipboardData(GifClipFormat);
    // The first six bytes hold the GIF89a signature, so a shorter block cannot be a GIF stream.
    ASSERT_GE(stream.Block.size(), 6u);
    EXPECT_EQ(std::string(stream.Block.begin(), stream.Block.begin() + 6), "GIF89a");
    // Other programs see the first frame on the logical screen.
    const QImage bitmap = Clipboard().GetClipboardData(CF_BITMAP).Bitmap;
    ASSERT_EQ(bitmap.size(), QSize(3, 2));
    // The first frame's "012301" fills rows of three, so (1,0) is index 1 and (0,1) is index 3,
    // which appear as red and blue. The mask drops the alpha byte.
    EXPECT_EQ(bitmap.pixel(1, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(bitmap.pixel(0, 1) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
}

TEST_F(GIFClipboard, PasteBringsBackFramesDelaysTransparencyAndLoopCount)
{
    auto doc = ThreeFrames();
    Clipboard().Assign(*doc);

    TPicture picture;
    ASSERT_TRUE(Clipboard().AssignToPicture(picture));
    auto* pasted = dynamic_cast<TGIFImage*>(picture.Graphic());
    ASSERT_NE(pasted, nullptr);
    ASSERT_EQ(pasted->FrameList().ItemCount(), 3);
    const int delays[] = {7, 25, 0};
    const int disposals[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        TGIFSubImage* frame = pasted->FrameList().FrameAt(i);
        ASSERT_NE(frame->ControlExtension(), nullptr) << i;
        EXPECT_EQ(frame->ControlExtension()->DelayTime(), delays[i]) << i;
        EXPECT_EQ(frame->ControlExtension()->DisposalMethod(), disposals[i]) << i;
    }
    TGIFSubImage* second = pasted->FrameList().FrameAt(1);
    EXPECT_TRUE(second->HasTransparency());
    EXPECT_EQ(second->ControlExtension()->TransparentColorIndex(), 3);
    EXPECT_EQ(second->FrameLeft(), 1);
    // The second frame's "2332" starts at x=1, and its pixel (1,0) is 3, the transparent index,
    // which must come back unchanged.
    EXPECT_EQ(second->PixelAt(1, 0), 3);
    // -1 marks a missing loop extension, so its absence fails the check. The scan accepts the
    // extension at any position in the list.
    int loops = -1;
    TGIFExtensionList& extensions = pasted->FrameList().FrameAt(0)->ExtensionItems();
    for (int i = 0; i < extensions.ItemCount(); ++i) {
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extensions.ExtensionAt(i))) {
            loops = loop->LoopCount();
        }
    }
    EXPECT_EQ(loops, 4);
}

TEST_F(GIFClipboard, APlainPicturePastesAsOneFrame)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    image.setPixel(2, 1, qRgb(255, 255, 0));
    auto* mime = new QMimeData;
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);

    TGIFImage doc;
    // The data argument is empty, so the pixels can only come from the image placed on the system
    // clipboard above.
    doc.LoadFromClipboardFormat(CF_BITMAP, TClipboardData(), nullptr);
    ASSERT_EQ(doc.FrameList().ItemCount(), 1);
    EXPECT_EQ(doc.Width(), 4);
    EXPECT_EQ(doc.Height(), 3);
    TGIFSubImage* frame = doc.FrameList().FrameAt(0);
    // The paste does not fix indices, so colours are read back through the frame's active table.
    EXPECT_EQ(frame->ActiveTable().ColorAt(frame->PixelAt(2, 1)), RGBColor(255, 255, 0));
    EXPECT_EQ(frame->ActiveTable().ColorAt(frame->PixelAt(0, 0)), RGBColor(0, 0, 255));
}

TEST_F(GIFClipboard, CopyingAnEmptyDocumentPutsNothingOfItsOwn)
{
    TGIFImage doc;
    Clipboard().Assign(doc);
    EXPECT_TRUE(Clipboard().Formats().empty());
}

TEST_F(GIFClipboard, OtherFormatsAreRefused)
{
    // A non-empty block under an unrelated registered format shows that the refusal depends on the
    // format, not on missing data.
    const TClipboardFormat text = RegisterClipboardFormat("Flipvane Notes");
    TClipboardData data;
    data.Block = {1, 2, 3};
    TGIFImage doc;
    try {
        doc.LoadFromClipboardFormat(text, data, nullptr);
        FAIL() << "loaded";
    } catch (const GIFException& e) {
        EXPECT_EQ(e.Message(), "Unsupported clipboard format");
    }
}

TEST(GIFRegistrationDepth, PalettedOnlyUpToEightBits)
{
    EXPECT_TRUE(IsPalettedDepth(8));
    EXPECT_TRUE(IsPalettedDepth(4));
    EXPECT_FALSE(IsPalettedDepth(16));
    EXPECT_FALSE(IsPalettedDepth(24));
}
