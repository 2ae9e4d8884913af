/*
 * Tests a picture control that shows a TGraphic: it sizes itself to the picture, paints it over
 * the palette's window colour, places it by stretch and centre, repaints when the picture
 * announces a change from another thread, plays a two-frame GIF built in memory, and lets the
 * picture be taken or cleared. SolidPicture is a one-colour graphic that counts its draws.
 * RedThenGreen builds the animation, and At reads one pixel of the control's last painted image.
 */
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/TCanvas.h"
#include "platform/TGraphic.h"
#include "platform/ui/TImage.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// A picture of one colour that counts how often it was drawn.
class SolidPicture : public TGraphic {
public:
    SolidPicture(int width, int height, TColor color) : width_(width), height_(height), color_(color) {}

    void Draw(TCanvas& canvas, const TRect& rect) override
    {
        // The counter lets a test wait for a real paint before it reads pixels.
        ++draws;
        // The colour is atomic because Recolour may run on another thread while the GUI thread
        // draws.
        canvas.Brush.Color = color_.load();
        canvas.FillRect(rect);
    }
    // Either side being zero makes the picture empty.
    bool GetEmpty() const override { return width_ == 0 || height_ == 0; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    void SetWidth(int value) override { width_ = value; }
    void SetHeight(int value) override { height_ = value; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}

    // Changes colour and announces it, as a painter thread does with its composite.
    void Recolour(TColor color)
    {
        color_ = color;
        // Changed is called on the caller's thread, so in the thread test the control gets the
        // notice off its own thread.
        Changed(this);
    }

    std::atomic<int> draws{0};

private:
    int width_;
    int height_;
    std::atomic<TColor> color_;
};

// A 4 x 2 animation that plays for ever: a red screen, then a green frame on its right half.
std::unique_ptr<TGIFImage> RedThenGreen()
{
    auto doc = std::make_unique<TGIFImage>();
    doc->SetWidth(4);
    doc->SetHeight(2);
    doc->GlobalTable().AddColor(RGBColor(255, 0, 0));
    doc->GlobalTable().AddColor(RGBColor(0, 255, 0));
    // Frame 0 covers all 4 x 2 pixels with palette index 0 (red); frame 1 starts at column 2 and
    // covers the right half with index 1 (green).
    const struct {
        int left;
        uint8_t index;
    } frames[] = {{0, 0}, {2, 1}};
    for (const auto& recipe : frames) {
        auto* frame = new TGIFSubImage(doc.get());
        // Width is 4 - left, so left 2 gives bounds (2, 0, 2, 2).
        frame->SetFrameBounds(recipe.left, 0, 4 - recipe.left, 2);
        std::fill_n(frame->WritablePixelBuffer(), frame->PixelBufferSize(), recipe.index);
        auto* control = new TGIFGraphicControlExtension(frame);
        // GIF delays are in hundredths of a second, so each frame shows for about 50 ms.
        control->SetDelayTime(5);
        // Disposal 1 leaves the red frame in place under the next frame; disposal 2 clears the
        // green frame afterwards, so the animation shows red again.
        control->SetDisposalMethod(recipe.left == 0 ? 1 : 2);
        frame->ExtensionItems().AppendItem(control);
        doc->FrameList().AppendItem(frame);
    }
    auto* loop = new TGIFAppExtNSLoop(doc->FrameList().FrameAt(0));
    // A loop count of 0 means the animation repeats for ever.
    loop->SetLoopCount(0);
    // The loop extension is inserted at index 0, ahead of frame 0's graphic control extension.
    doc->FrameList().FrameAt(0)->ExtensionItems().InsertItem(0, loop);
    return doc;
}

// The mask drops alpha, so the expected values below mask qRgb the same way.
QRgb At(const TImage& control, int x, int y) { return control.Screen().pixel(x, y) & 0xFFFFFF; }

} // namespace

class PictureControlTest : public QObject {
    Q_OBJECT

private slots:
    void sizesItselfToThePicture()
    {
        TImage control;
        control.SetGraphic(std::make_unique<SolidPicture>(30, 20, clRed));
        QCOMPARE(control.size(), QSize(30, 20));
        QCOMPARE(control.sizeHint(), QSize(30, 20));
    }

    void showsThePictureOverTheBackground()
    {
        TImage control;
        // Autosize is turned off first, because otherwise the control would take the picture's
        // size, as the first test shows.
        control.SetAutoSize(false);
        control.resize(40, 40);
        QPalette palette = control.palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 255));
        control.setPalette(palette);
        control.SetGraphic(std::make_unique<SolidPicture>(10, 10, clRed));
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        // Screen() stays null until the first paint has happened.
        QTRY_VERIFY(!control.Screen().isNull());
        QCOMPARE(At(control, 5, 5), qRgb(255, 0, 0) & 0xFFFFFF);
        QCOMPARE(At(control, 20, 20), qRgb(0, 0, 255) & 0xFFFFFF);
    }

    void centresAndStretches_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<bool>("center");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("top-left") << false << false << QRect(0, 0, 10, 10);
        // Centring gives (40 - 10) / 2 = 15 and (30 - 10) / 2 = 10.
        QTest::newRow("centred") << false << true << QRect(15, 10, 10, 10);
        QTest::newRow("stretched") << true << false << QRect(0, 0, 40, 30);
    }
    void centresAndStretches()
    {
        QFETCH(bool, stretch);
        QFETCH(bool, center);
        QFETCH(QRect, expected);
        TImage control;
        control.SetAutoSize(false);
        control.resize(40, 30);
        control.SetStretch(stretch);
        control.SetCenter(center);
        control.SetGraphic(std::make_unique<SolidPicture>(10, 10, clRed));
        const TRect r = control.DestRect();
        QCOMPARE(QRect(r.Left, r.Top, r.Width(), r.Height()), expected);
    }

    void repaintsWhenThePictureChangesOnAnotherThread()
    {
        TImage control;
        auto picture = std::make_unique<SolidPicture>(10, 10, clRed);
        SolidPicture* raw = picture.get();
        control.SetGraphic(std::move(picture));
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        // The test waits for a real draw, so that the red it reads next comes from a paint.
        QTRY_VERIFY(raw->draws.load() > 0);
        QTRY_COMPARE(At(control, 1, 1), qRgb(255, 0, 0) & 0xFFFFFF);

        // The join ends the colour change before checking; QTRY then waits for the repaint on the
        // GUI thread.
        std::thread painter([raw] { raw->Recolour(clLime); });
        painter.join();
        QTRY_COMPARE(At(control, 1, 1), qRgb(0, 255, 0) & 0xFFFFFF);
    }

    void animatesAGifDocumentThroughDraw()
    {
        const QRgb red = qRgb(255, 0, 0) & 0xFFFFFF;
        const QRgb green = qRgb(0, 255, 0) & 0xFFFFFF;
        auto control = std::make_unique<TImage>();
        control->SetGraphic(RedThenGreen());
        // The control keeps ownership; doc is only borrowed to inspect the painter after playback.
        auto* doc = dynamic_cast<TGIFImage*>(control->Graphic());
        QCOMPARE(control->size(), QSize(4, 2));
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));
        // Each frame the painter composes repaints the control, which draws the document again.
        QTRY_COMPARE_WITH_TIMEOUT(At(*control, 3, 1), green, 20000);
        // Column 0 lies outside the green frame, so it still shows frame 0's red.
        QCOMPARE(At(*control, 0, 0), red);
        QTRY_COMPARE_WITH_TIMEOUT(At(*control, 3, 1), red, 20000);  // disposed, and round again
        QVERIFY(doc->DrawPainter() != nullptr);
        QCOMPARE(doc->PainterList().Count(), 1);
        // Freeing the control frees the playing document, which waits for its painter.
        control.reset();
    }

    void clearingFreesThePictureAndStopsListening()
    {
        TImage control;
        control.SetGraphic(std::make_unique<SolidPicture>(10, 10, clRed));
        std::unique_ptr<TGraphic> taken = control.TakeGraphic();
        QVERIFY(control.Graphic() == nullptr);
        // Taking the picture also unhooks its OnChange, so it no longer notifies the control.
        QVERIFY(!taken->OnChange);
        control.SetGraphic(std::make_unique<SolidPicture>(5, 5, clRed));
        control.Clear();
        QVERIFY(control.Graphic() == nullptr);
    }
};

QTEST_MAIN(PictureControlTest)
#include "PictureControlTest.moc"
