// The preview: Play and Stop with the copy of the document, the still picture, the refresh after
// edits, and the four background swatches.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"
#include "editor/TPaintBox.h"
#include "imaging/TScreenStepper.h"
#include "platform/Checkerboard.h"
#include "platform/Clock.h"
#include "platform/TBitmap.h"
#include "platform/TEvent.h"
#include "platform/ui/TImage.h"
#include "platform/ui/WidgetColors.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace fixtures;

namespace {

// Time the test moves by hand: the preview's waits end once it has moved far enough, or when its
// painter is told to stop.
class HandClock : public TClock {
public:
    std::atomic<int64_t> now{1000};

    int64_t Now() override { return now; }
    void Sleep(int milliseconds) override { WaitUntil(now + milliseconds, nullptr); }
    bool WaitFor(TEvent& event, int64_t milliseconds) override { return WaitUntil(now + milliseconds, &event); }

private:
    bool WaitUntil(int64_t time, TEvent* event)
    {
        while (now < time) {
            if (event != nullptr && event->WaitFor(1) == TWaitResult::wrSignaled) {
                return true;
            }
            if (event == nullptr) {
                ::Sleep(1);
            }
        }
        return false;
    }
};

// A full red frame, then a 4 x 4 one in its corner (a green column, then blue), then a full blue
// one; 2 tenths of a second each.
std::vector<FrameRecipe> CornerOverRed()
{
    std::vector<FrameRecipe> frames(3);
    frames[0].colors = {Red};
    frames[0].pixel = [](int, int) { return 0; };
    frames[1].width = 4;
    frames[1].height = 4;
    frames[1].colors = {Green, Blue};
    frames[1].pixel = [](int x, int) { return x == 0 ? 0 : 1; };
    frames[2].colors = {Blue};
    frames[2].pixel = [](int, int) { return 0; };
    for (FrameRecipe& frame : frames) {
        frame.delay = 20;
        frame.disposal = 1;
    }
    return frames;
}

// An edit made through the window's own boxes while the preview plays the second frame.
using PreviewEdit = std::function<void(TMainForm& form)>;

// Replaces the box's text by typing, as a user does after selecting all of it.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Two frames of 16 x 8 covering the whole animation: the first red with its left column
// transparent, the second blue.
std::vector<FrameRecipe> TwoFrames(int delay)
{
    std::vector<FrameRecipe> frames(2);
    frames[0].colors = {Green, Red};
    frames[0].pixel = [](int x, int) { return x == 0 ? 0 : 1; };
    frames[0].transparent = true;
    frames[0].transparentIndex = 0;
    frames[0].delay = delay;
    frames[1].colors = {Blue};
    frames[1].pixel = [](int, int) { return 0; };
    frames[1].delay = delay;
    return frames;
}

TGIFImage* PlayingCopy(TMainForm& form) { return dynamic_cast<TGIFImage*>(form.PreviewImage->Graphic()); }

TBitmap* Still(TMainForm& form) { return dynamic_cast<TBitmap*>(form.StopImage->Graphic()); }

TColor PixelOf(TBitmap& bitmap, int x, int y) { return bitmap.Canvas().Pixel(x, y); }

std::vector<TColor> Pixels(const TBitmap& bitmap)
{
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            pixels.push_back(bitmap.PixelColor(x, y));
        }
    }
    return pixels;
}

// Lets the preview paint until its copy's play shows the frame.
bool PlaysFrame(TMainForm& form, int frame)
{
    return QTest::qWaitFor([&] {
        TGIFImage* copy = PlayingCopy(form);
        return copy != nullptr && copy->CachedBitmap() && copy->PlayPosition().frame == frame;
    });
}

QColor ViewportColor(TMainForm& form)
{
    QWidget* viewport = form.PreviewScrollBox->viewport();
    return viewport->palette().color(viewport->backgroundRole());
}

// The loop counts of the looping extensions of a frame, in order.
std::vector<int> LoopCounts(TGIFSubImage* frame)
{
    std::vector<int> counts;
    for (int i = 0; i < frame->ExtensionItems().ItemCount(); ++i) {
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(frame->ExtensionItems().ExtensionAt(i))) {
            counts.push_back(loop->LoopCount());
        }
    }
    return counts;
}

// The screen a play from the first frame shows while frame `index` of the document is on screen,
// over the colour the preview plays on.
std::vector<TColor> ScreenPlayedTo(TMainForm& form, int index)
{
    TBitmap screen;
    screen.SetPixelFormat(TPixelFormat::pf24bit);
    screen.SetSize(form.Document->Width(), form.Document->Height());
    screen.Canvas().Brush.Color = form.PreviewColors[static_cast<size_t>(form.PreviewColorIndex)];
    screen.Canvas().FillRect(TRect{0, 0, screen.Width(), screen.Height()});
    TScreenStepper stepper(*form.Document, screen.Canvas());
    stepper.StepTo(index);
    return Pixels(screen);
}

}  // namespace

Q_DECLARE_METATYPE(PreviewEdit)

class PreviewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // A shown window holding the frames, opened through Open (the preview is stopped).
    std::unique_ptr<TMainForm> ShownFormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        return fixtures::ShownFormWith(dialogs, Path("preview.gif"), frames);
    }

    static void ExpectStopped(TMainForm& form)
    {
        QVERIFY(!form.Playing);
        QVERIFY(form.StopImage->isVisible());
        QVERIFY(!form.PreviewImage->isVisible());
        QVERIFY(!form.StopAction->isEnabled());
    }

    static void ExpectPlaying(TMainForm& form)
    {
        QVERIFY(form.Playing);
        QVERIFY(form.PreviewImage->isVisible());
        QVERIFY(!form.StopImage->isVisible());
        QVERIFY(!form.PlayAction->isEnabled());
        QVERIFY(form.StopAction->isEnabled());
        QVERIFY(PlayingCopy(form) != nullptr);
        QVERIFY(PlayingCopy(form) != form.Document.get());
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        ListBgColor = 0xFF8080;
    }

    void cleanup()
    {
        dir.reset();
    }

    // ---- Start-up and an empty animation ----

    void theWindowOpensStoppedOnTheFirstSwatch()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExpectStopped(form);
        QVERIFY(!form.PlayAction->isEnabled());
        QCOMPARE(form.PreviewColorIndex, 0);
        QCOMPARE(form.SelectedSwatch, form.PaintBox1);
        QCOMPARE(ViewportColor(form), QColor(Qt::white));
        QVERIFY(form.PreviewImage->Graphic() == nullptr);
    }

    void playOnAnEmptyAnimationChangesNothing()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.PreviewButtonClick();
        ExpectStopped(form);
        QVERIFY(!form.PlayAction->isEnabled());
        QVERIFY(form.PreviewImage->Graphic() == nullptr);
    }

    // ---- Play ----

    void playShowsACopyWithTheLoopCount_data()
    {
        QTest::addColumn<bool>("infinite");
        QTest::addColumn<QString>("loops");
        QTest::addColumn<int>("expected");
        QTest::newRow("Infinite loops for ever") << true << "" << 0;
        QTest::newRow("three loops") << false << "3" << 3;
        QTest::newRow("70000 keeps its low 16 bits") << false << "70000" << 4464;
    }

    void playShowsACopyWithTheLoopCount()
    {
        QFETCH(bool, infinite);
        QFETCH(QString, loops);
        QFETCH(int, expected);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->InfCheck->setChecked(infinite);
        if (!infinite) {
            form->LoopsEdit->setText(loops);
        }

        form->PlayAction->trigger();

        ExpectPlaying(*form);
        TGIFImage* copy = PlayingCopy(*form);
        QCOMPARE(copy->FrameList().ItemCount(), 2);
        QCOMPARE(LoopCounts(copy->FrameList().FrameAt(0)), std::vector<int>({expected}));
        // The document itself never gets the extension.
        QCOMPARE(LoopCounts(form->Document->FrameList().FrameAt(0)), std::vector<int>());
    }

    // ---- Stop ----

    void stopRightAfterPlayShowsTheFirstFrameOverThePreviewColour()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(100));
        QVERIFY(form);
        QTest::mouseClick(form->PaintBox3, Qt::LeftButton);  // red
        form->PreviewButtonClick();
        TGIFImage* copy = PlayingCopy(*form);

        form->StopAction->trigger();

        ExpectStopped(*form);
        QVERIFY(form->PlayAction->isEnabled());
        // The copy stays with the hidden preview.
        QCOMPARE(PlayingCopy(*form), copy);
        TBitmap* still = Still(*form);
        QVERIFY(still != nullptr);
        QCOMPARE(still->Width(), 16);
        QCOMPARE(still->Height(), 8);
        QCOMPARE(PixelOf(*still, 0, 3), Red);    // the preview colour through the transparent column
        QCOMPARE(PixelOf(*still, 5, 3), Red);    // the frame's own red
        form->PreviewButtonClick();
        QTest::mouseClick(form->PaintBox2, Qt::LeftButton);  // blue, restarts playback
        form->StopButtonClick();
        still = Still(*form);
        QCOMPARE(PixelOf(*still, 0, 3), Blue);
        QCOMPARE(PixelOf(*still, 5, 3), Red);
    }

    void stopShowsTheFrameOnScreen()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(2));
        QVERIFY(form);
        // Played once, the animation ends on its last frame.
        form->InfCheck->setChecked(false);
        form->LoopsEdit->setText("1");
        form->PreviewButtonClick();
        QTest::qWait(1500);

        form->StopButtonClick();

        TBitmap* still = Still(*form);
        QVERIFY(still != nullptr);
        QCOMPARE(PixelOf(*still, 5, 3), Blue);
    }

    void stopWithoutACopyOnlyShowsTheStillPicture()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->PreviewButtonClick();
        form->StopButtonClick();
        // An edit while stopped drops the hidden copy (and shows the current frame); a Stop that
        // finds no copy takes no new picture.
        form->DocumentChanged();
        QVERIFY(form->PreviewImage->Graphic() == nullptr);
        TGraphic* still = form->StopImage->Graphic();
        form->StopButtonClick();
        QCOMPARE(form->StopImage->Graphic(), still);
        ExpectStopped(*form);
    }

    // ---- Refresh after edits ----

    void editsWhilePlayingPlayTheNewContent()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->PreviewButtonClick();
        // Marks the copy, which may be replaced by one at the same address.
        PlayingCopy(*form)->SetPlaybackSpeed(123);
        ClickTitle(PanelAt(*form, 1));
        QCOMPARE(form->CurrentFrame, 1);

        // The up arrow: 20 + 10.
        QTest::mouseClick(form->DelayUpDown, Qt::LeftButton, {}, QPoint(form->DelayUpDown->width() / 2, 2));

        ExpectPlaying(*form);
        TGIFImage* after = PlayingCopy(*form);
        QCOMPARE(after->PlaybackSpeed(), 100);
        QCOMPARE(after->FrameList().FrameAt(1)->ControlExtension()->DelayTime(), 30);
        // The file plays once (it has no looping extension), and so does the copy.
        QCOMPARE(LoopCounts(after->FrameList().FrameAt(0)), std::vector<int>());
    }

    void editsWhilePlayingGoOnFromTheFrameOnScreen_data()
    {
        QTest::addColumn<PreviewEdit>("edit");
        const auto second = [](TMainForm& form) { ClickTitle(PanelAt(form, 1)); };
        QTest::newRow("delay") << PreviewEdit([second](TMainForm& form) {
            second(form);
            Type(form.DelayEdit, "7");
        });
        QTest::newRow("loop count") << PreviewEdit([](TMainForm& form) {
            form.InfCheck->click();
            Type(form.LoopsEdit, "5");
        });
        QTest::newRow("left") << PreviewEdit([second](TMainForm& form) {
            second(form);
            Type(form.LeftEdit, "2");
        });
        QTest::newRow("top") << PreviewEdit([second](TMainForm& form) {
            second(form);
            Type(form.TopEdit, "3");
        });
        QTest::newRow("transparency") << PreviewEdit([second](TMainForm& form) {
            second(form);
            form.TranspCheck->click();
        });
        // The first frame now goes when the second comes: the second shows over the bare screen.
        QTest::newRow("disposal of the frame before") << PreviewEdit([](TMainForm& form) {
            ClickTitle(PanelAt(form, 0));
            form.PrevCheck->click();
        });
    }

    // Typing in a box leaves the preview on the frame it shows, now as the edited animation has
    // it, composed over what the frames before it leave; the frame goes when it was due to go, and
    // the play goes on.
    void editsWhilePlayingGoOnFromTheFrameOnScreen()
    {
        QFETCH(PreviewEdit, edit);
        HandClock clock;  // outlives the window's plays
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, CornerOverRed());
        QVERIFY(form);
        form->PreviewClock = &clock;
        form->InfCheck->setChecked(true);
        form->PlayAction->trigger();
        QVERIFY(PlaysFrame(*form, 0));
        clock.now += 200;
        QVERIFY(PlaysFrame(*form, 1));
        const TPlaybackPosition before = PlayingCopy(*form)->PlayPosition();

        edit(*form);

        ExpectPlaying(*form);
        QVERIFY(PlaysFrame(*form, 1));
        QCOMPARE(Pixels(*PlayingCopy(*form)->CachedBitmap()), ScreenPlayedTo(*form, 1));
        QCOMPARE(PlayingCopy(*form)->PlayPosition().nextDue, before.nextDue);
        clock.now = before.nextDue;
        QVERIFY(PlaysFrame(*form, 2));
    }

    // The comment plays no part in playback: typing it leaves the playing copy playing where it
    // is (a new copy would start from the first frame).
    void typingTheCommentLeavesPlaybackWhereItIs()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->PreviewButtonClick();
        PlayingCopy(*form)->SetPlaybackSpeed(123);

        form->CommentEdit->setFocus();
        QTest::keyClicks(form->CommentEdit, "made by hand");

        ExpectPlaying(*form);
        QCOMPARE(PlayingCopy(*form)->PlaybackSpeed(), 123);
        QVERIFY(form->DocumentModified);
        QVERIFY(form->UndoAction->isEnabled());
    }

    // While stopped the still picture follows the selection and the edits (the snapshot Stop took
    // gives way to the frame the user picks).
    void editsWhileStoppedShowInTheStillPictureAndPlayShowsThem()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->PreviewButtonClick();
        form->StopButtonClick();
        ClickTitle(PanelAt(*form, 1));
        QCOMPARE(PixelOf(*Still(*form), 5, 3), Blue);
        ClickTitle(PanelAt(*form, 0));
        QTest::mouseClick(form->DelayUpDown, Qt::LeftButton, {}, QPoint(form->DelayUpDown->width() / 2, 2));

        QCOMPARE(PixelOf(*Still(*form), 5, 3), Red);
        ExpectStopped(*form);
        form->PreviewButtonClick();
        QCOMPARE(PlayingCopy(*form)->FrameList().FrameAt(0)->ControlExtension()->DelayTime(), 30);
    }

    // The preview never shows an animation that is gone: Open shows the new first frame, New an
    // empty preview.
    void openAndNewRefreshTheStoppedPreview()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        ExpectStopped(*form);
        QVERIFY(Still(*form) != nullptr);
        QCOMPARE(PixelOf(*Still(*form), 5, 3), Red);

        dialogs.AnswerMessage(TModalResult::mrNo);  // New: do not save
        form->NewButtonClick();

        QVERIFY(form->StopImage->Graphic() == nullptr || form->StopImage->Graphic()->Empty());
        ExpectStopped(*form);
    }

    void theStillPictureShowsTheFrameComposed_data()
    {
        QTest::addColumn<int>("disposal");  // of the first frame
        QTest::addColumn<TColor>("besideTheSecond");
        QTest::newRow("the first frame stays under the second") << 1 << Red;
        // Restored to the background: the checkerboard of the preview colour (white) shows.
        QTest::newRow("the first frame is cleared") << 2 << CheckerboardPartner(White);
    }

    // A small second frame in the corner, drawn over what the first one left.
    void theStillPictureShowsTheFrameComposed()
    {
        QFETCH(int, disposal);
        QFETCH(TColor, besideTheSecond);
        std::vector<FrameRecipe> frames = TwoFrames(20);
        frames[0].transparent = false;
        frames[0].disposal = disposal;
        frames[1].width = 4;
        frames[1].height = 4;
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);

        ClickTitle(PanelAt(*form, 1));

        QCOMPARE(PixelOf(*Still(*form), 1, 1), Blue);
        QCOMPARE(PixelOf(*Still(*form), CheckerboardCell + 1, 1), besideTheSecond);
    }

    void transparentPixelsOfTheStillShowTheCheckerboard()
    {
        std::vector<FrameRecipe> frames = TwoFrames(20);
        frames[0].pixel = [](int x, int) { return x < 12 ? 0 : 1; };
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);

        ClickTitle(PanelAt(*form, 0));

        QCOMPARE(PixelOf(*Still(*form), 1, 3), White);
        QCOMPARE(PixelOf(*Still(*form), CheckerboardCell + 1, 3), CheckerboardPartner(White));
        QCOMPARE(PixelOf(*Still(*form), 13, 3), Red);
    }

    void anEmptiedAnimationKeepsPlayingWithAnEmptyPreview()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->PreviewButtonClick();
        dialogs.AnswerMessage(TModalResult::mrNo);  // New: do not save

        form->NewButtonClick();

        QVERIFY(form->Playing);
        QVERIFY(form->PreviewImage->Graphic() == nullptr);
        QVERIFY(!form->StopAction->isEnabled());
        QVERIFY(!form->PlayAction->isEnabled());

        // Frames coming back start playing without Play.
        const std::string more = Path("more.gif");
        WriteGif(more, TwoFrames(20));
        dialogs.AnswerFile({more});
        form->AddAction->trigger();
        ExpectPlaying(*form);
    }

    // ---- Swatches ----

    void aSwatchWhileStoppedChangesOnlyTheSurroundings()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->PreviewButtonClick();
        form->StopButtonClick();
        TGraphic* snapshot = form->StopImage->Graphic();

        QTest::mouseClick(form->PaintBox3, Qt::LeftButton);

        QCOMPARE(form->PreviewColorIndex, 2);
        QCOMPARE(form->SelectedSwatch, form->PaintBox3);
        QCOMPARE(ViewportColor(*form), ToQColor(Red));
        QCOMPARE(form->StopImage->Graphic(), snapshot);
        QCOMPARE(PixelOf(*Still(*form), 0, 3), White);
        ExpectStopped(*form);
    }

    void aSwatchWhilePlayingRestartsPlayback()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, TwoFrames(20));
        QVERIFY(form);
        form->PreviewButtonClick();
        PlayingCopy(*form)->SetPlaybackSpeed(123);  // marks the copy

        QTest::mouseClick(form->PaintBox2, Qt::LeftButton);

        ExpectPlaying(*form);
        QCOMPARE(PlayingCopy(*form)->PlaybackSpeed(), 100);
        QCOMPARE(ViewportColor(*form), ToQColor(Blue));
    }

    void aDoubleClickEditsTheSwatch()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The first click of the double-click selects; Cancel keeps the colour.
        dialogs.CancelColor();
        QTest::mouseClick(form.PaintBox4, Qt::LeftButton);
        QTest::mouseDClick(form.PaintBox4, Qt::LeftButton);
        QCOMPARE(dialogs.colorRequests, 1);
        QCOMPARE(form.PreviewColors[3], TColor(0x000000));
        QCOMPARE(form.PreviewColorIndex, 3);
        QCOMPARE(form.SelectedSwatch, form.PaintBox4);

        dialogs.AnswerColor(0x336699);
        QTest::mouseClick(form.PaintBox2, Qt::LeftButton);
        QTest::mouseDClick(form.PaintBox2, Qt::LeftButton);
        QCOMPARE(form.PreviewColors[1], TColor(0x336699));
        QCOMPARE(form.PreviewColorIndex, 1);
        QCOMPARE(form.SelectedSwatch, form.PaintBox2);
        QCOMPARE(ViewportColor(form), ToQColor(0x336699));
        QCOMPARE(form.PaintBox2->grab().toImage().pixelColor(3, 3), ToQColor(0x336699));
    }

    void theSelectionMark_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<QColor>("mark");
        QTest::newRow("white on black") << 0x000000 << QColor(Qt::white);
        QTest::newRow("black on a very dark grey") << 0x010101 << QColor(Qt::black);
        QTest::newRow("black on white") << 0xFFFFFF << QColor(Qt::black);
        QTest::newRow("black on blue") << 0xFF0000 << QColor(Qt::black);
    }

    void theSelectionMark()
    {
        QFETCH(int, color);
        QFETCH(QColor, mark);
        TMainForm form;
        form.PreviewColors[2] = TColor(color);
        form.PreviewColors[3] = 0x00FF00;
        QTest::mouseClick(form.PaintBox3, Qt::LeftButton);

        const QImage selected = form.PaintBox3->grab().toImage();
        const QPoint centre(form.PaintBox3->width() / 2, form.PaintBox3->height() / 2);
        QCOMPARE(selected.pixelColor(centre - QPoint(1, 1)), mark);
        QCOMPARE(selected.pixelColor(0, 0), QColor(Qt::black));  // the outline
        QCOMPARE(selected.pixelColor(2, 2), ToQColor(TColor(color)));
        const QImage other = form.PaintBox4->grab().toImage();
        QCOMPARE(other.pixelColor(centre - QPoint(1, 1)), ToQColor(0x00FF00));
    }

    // ---- Zoom and placement ----

    // The picture sits in the middle of the preview; Fit never enlarges a small animation.
    void theStillPictureIsCentredAtFit()
    {
        ScriptedDialogs dialogs;
        auto form = fixtures::ShownFormWith(dialogs, Path("preview.gif"), TwoFrames(10), {900, 900});
        QVERIFY(form);
        QVERIFY(form->PreviewFitButton->isChecked());
        QCOMPARE(form->StopImage->size(), QSize(16, 8));
        QCOMPARE(form->PreviewZoomLabel->text(), QString("100 %"));
        QVERIFY(form->PreviewZoomLabel->isVisible());
        QVERIFY(form->PreviewFitButton->toolTip().endsWith("(now 100 %)"));
        QWidget* viewport = form->PreviewScrollBox->viewport();
        const QPoint centre = form->StopImage->mapTo(viewport, form->StopImage->rect().center());
        QVERIFY2(std::abs(centre.x() - viewport->width() / 2) <= 1, qPrintable(QString::number(centre.x())));
        QVERIFY2(std::abs(centre.y() - viewport->height() / 2) <= 1, qPrintable(QString::number(centre.y())));
    }

    // In the window's designed size the zoom row stays right of the swatches and inside the
    // preview; the zoom shown beside the buttons gives way when the row is short of room.
    void theZoomRowNeverCoversTheSwatches()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* row = form.PreviewZoomLabel->parentWidget();
        QVERIFY(form.PreviewDoubleSizeButton->geometry().right() < row->width());
        QWidget* leftmost = form.PreviewZoomLabel->isVisible() ? static_cast<QWidget*>(form.PreviewZoomLabel)
                                                               : static_cast<QWidget*>(form.PreviewFitButton);
        QVERIFY(form.PaintBox4->geometry().right() < leftmost->geometry().left());
    }

    // The buttons and Ctrl with the wheel set the zoom of both the still and the playing
    // picture; the still picture shows every pixel of the animation at the zoom.
    void theButtonsAndTheWheelZoom()
    {
        ScriptedDialogs dialogs;
        auto form = fixtures::ShownFormWith(dialogs, Path("preview.gif"), TwoFrames(10), {900, 900});
        QVERIFY(form);
        QTest::mouseClick(form->PreviewDoubleSizeButton, Qt::LeftButton);
        QCOMPARE(form->StopImage->size(), QSize(32, 16));
        QCOMPARE(form->PreviewZoomLabel->text(), QString("200 %"));
        QVERIFY(form->PreviewDoubleSizeButton->isChecked());
        QVERIFY(!form->PreviewFitButton->isChecked());
        const QImage shown = form->StopImage->grab().toImage();
        QCOMPARE(shown.pixelColor(31, 15), ToQColor(Red));  // the last pixel of the first frame, doubled

        const auto wheel = [&](int notches) {
            QWidget* viewport = form->PreviewScrollBox->viewport();
            const QPointF at(viewport->width() / 2, viewport->height() / 2);
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        };
        wheel(1);
        QCOMPARE(form->PreviewZoomLabel->text(), QString("300 %"));
        QCOMPARE(form->StopImage->size(), QSize(48, 24));
        wheel(-3);
        QCOMPARE(form->PreviewZoomLabel->text(), QString("100 %"));
        QCOMPARE(form->StopImage->size(), QSize(16, 8));

        QTest::mouseClick(form->PreviewDoubleSizeButton, Qt::LeftButton);
        form->PreviewButtonClick();
        QCOMPARE(form->PreviewImage->size(), QSize(32, 16));
        form->StopButtonClick();
        QCOMPARE(form->StopImage->size(), QSize(32, 16));
        QTest::mouseClick(form->PreviewFitButton, Qt::LeftButton);
        QCOMPARE(form->StopImage->size(), QSize(16, 8));
    }

    // An animation wider than the preview: Fit shows all of it; 100 % scrolls over all of it.
    // Rotated, it is laid out anew and still not cut off.
    void aLargeOrRotatedAnimationIsNeverClipped()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].width = 1600;
        frames[0].height = 40;
        frames[0].colors = {Red, Blue};
        frames[0].pixel = [](int x, int) { return x >= 1590 ? 1 : 0; };  // a blue right end
        auto form = fixtures::ShownFormWith(dialogs, Path("preview.gif"), frames, {900, 900});
        QVERIFY(form);
        QWidget* viewport = form->PreviewScrollBox->viewport();
        const auto inView = [&](QWidget* image) {
            return QRect(QPoint(0, 0), viewport->size()).contains(QRect(image->mapTo(viewport, QPoint(0, 0)), image->size()));
        };
        QVERIFY(form->StopImage->width() < 1600);
        QVERIFY(inView(form->StopImage));
        const QImage fitted = form->StopImage->grab().toImage();
        QCOMPARE(fitted.pixelColor(fitted.width() - 1, fitted.height() / 2), ToQColor(Blue));

        QTest::mouseClick(form->PreviewActualSizeButton, Qt::LeftButton);
        QCOMPARE(form->StopImage->size(), QSize(1600, 40));
        QVERIFY(form->PreviewScrollBox->widget()->rect().contains(form->StopImage->geometry()));
        QVERIFY(form->PreviewScrollBox->horizontalScrollBar()->maximum() > 0);

        QTest::mouseClick(form->PreviewFitButton, Qt::LeftButton);
        form->RotateRightMenu->trigger();
        QCOMPARE(form->Document->GetHeight(), 1600);
        QVERIFY(form->StopImage->height() < 1600);
        QVERIFY(inView(form->StopImage));
        const QImage rotated = form->StopImage->grab().toImage();
        QCOMPARE(rotated.pixelColor(rotated.width() / 2, rotated.height() - 1), ToQColor(Blue));
    }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
