#include "platform/TCanvas.h"
#include "platform/TGraphic.h"
#include "platform/ui/TImage.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// A picture of one colour that counts how often it was drawn.
class SolidPicture : public TGraphic {
public:
    SolidPicture(int width, int height, TColor color) : width_(width), height_(height), color_(color) {}

    void Draw(TCanvas& canvas, const TRect& rect) override
    {
        ++draws;
        canvas.Brush.Color = color_.load();
        canvas.FillRect(rect);
    }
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
        Changed(this);
    }

    std::atomic<int> draws{0};

private:
    int width_;
    int height_;
    std::atomic<TColor> color_;
};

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
        control.SetAutoSize(false);
        control.resize(40, 40);
        QPalette palette = control.palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 255));
        control.setPalette(palette);
        control.SetGraphic(std::make_unique<SolidPicture>(10, 10, clRed));
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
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
        QTRY_VERIFY(raw->draws.load() > 0);
        QTRY_COMPARE(At(control, 1, 1), qRgb(255, 0, 0) & 0xFFFFFF);

        std::thread painter([raw] { raw->Recolour(clLime); });
        painter.join();
        QTRY_COMPARE(At(control, 1, 1), qRgb(0, 255, 0) & 0xFFFFFF);
    }

    void clearingFreesThePictureAndStopsListening()
    {
        TImage control;
        control.SetGraphic(std::make_unique<SolidPicture>(10, 10, clRed));
        std::unique_ptr<TGraphic> taken = control.TakeGraphic();
        QVERIFY(control.Graphic() == nullptr);
        QVERIFY(!taken->OnChange);
        control.SetGraphic(std::make_unique<SolidPicture>(5, 5, clRed));
        control.Clear();
        QVERIFY(control.Graphic() == nullptr);
    }
};

QTEST_MAIN(PictureControlTest)
#include "PictureControlTest.moc"
