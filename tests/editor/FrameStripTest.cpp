// The frame strip: panels, their layout and painting, selection, reordering by dragging panels,
// moving frames within the animation (Ctrl+drag on pictures, Alt+arrows), the delay line under
// each picture and its box in place, the context menu and the panel list.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"
#include "editor/TDropMark.h"
#include "platform/Checkerboard.h"
#include "platform/ui/WidgetColors.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <QTemporaryDir>

#include <memory>
#include <set>

using namespace fixtures;

namespace {

// Counts which of the watched widgets have been painted since it was made.
class PaintCounter : public QObject {
public:
    // Installs itself as an event filter on each given panel, so every paint event those panels
    // receive passes through eventFilter first; panels added to the strip later are not watched.
    explicit PaintCounter(const std::vector<TImagePanel*>& panels)
    {
        for (TImagePanel* panel : panels) {
            panel->installEventFilter(this);
        }
    }
    // Counts distinct panels, not paint events: a panel painted three times still counts once. So
    // reaching 3 in the colour test means each of the three panels was painted at least once.
    int Panels() const { return int(painted_.size()); }

protected:
    // Only records which object received a Paint event. Returning false lets the event go on to
    // the panel, so the panel paints as usual and the grabs taken afterwards show real output.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted_.insert(watched);
        }
        return false;
    }

private:
    // A set, so repeated paints of the same panel do not add up, and Panels() can never exceed the
    // number of panels watched.
    std::set<QObject*> painted_;
};

}  // namespace

// Each test slot builds its own form inside a fresh configuration directory made by init, so
// selections, zoom settings and the settings file never carry over from one test to the next.
class FrameStripTest : public QObject {
    Q_OBJECT

private:
    // Recreated before every test and dropped after it, so a settings file written by one test
    // (the zoom test writes one when its form goes) is never read by the next.
    std::unique_ptr<TestConfigDir> dir;

    // Builds a path inside the temporary configuration directory. The frames are saved as
    // "strip.gif" there, which is why every title label reads "strip.gif".
    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // A shown window, tall enough for a handful of small panels, holding the frames.
    std::unique_ptr<TMainForm> ShownFormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // The 900 x 1000 window is tall enough that a few 8-pixel-high default frames leave empty
        // strip below the last panel; the colour and empty-strip drop tests rely on that empty
        // part.
        return fixtures::ShownFormWith(dialogs, Path("strip.gif"), frames, {900, 1000});
    }

    // Walks the panels in strip order, so the returned numbers are always ascending and can be
    // compared with literal lists such as {0, 3}.
    static QList<int> SelectedNumbers(TMainForm& form)
    {
        QList<int> numbers;
        for (TImagePanel* panel : form.Panels->Items()) {
            if (panel->Selected()) {
                numbers << panel->Number();
            }
        }
        return numbers;
    }

private slots:
    // Runs before every test slot. 0xFF8080 is stored with blue in the high byte, as the red
    // 0x0000FF in panelPainting shows, so the strip and panel margins are expected as QColor(128,
    // 128, 255).
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        ListBgColor = 0xFF8080;
    }

    void cleanup()
    {
        // Deleting the directory after each test leaves no settings behind for the next slot.
        dir.reset();
    }

    // ---- Panels and their layout ----

    void panelsAreNumberedAndStackedWithoutGaps()
    {
        // The default frames are 16 x 8, so at 100 % the 8 in the height sum is the picture
        // height. The 14 is the remaining chrome that the zoom test names
        // TImagePanel::ExtraHeight.
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        QCOMPARE(form->PanelCount(), 4);
        int top = 0;
        for (int i = 0; i < 4; ++i) {
            TImagePanel* panel = PanelAt(*form, i);
            QCOMPARE(panel->Number(), i);
            QCOMPARE(panel->Frame, form->Document->FrameList().FrameAt(i));
            QCOMPARE(panel->y(), top);
            QCOMPARE(panel->height(), panel->TitleHeight() + 8 + panel->DelayLineHeight() + 14);
            QCOMPARE(panel->width(), form->ImagesScrollBox->viewport()->width());
            // The picture sits 6 pixels in from the left. Its top, TitleHeight() + 8, is where the
            // assertion places it.
            QCOMPARE(panel->PictureImage->geometry(), QRect(6, panel->TitleHeight() + 8, 16, 8));
            QCOMPARE(panel->TitleLabel->y(), 5);
            // QRect::right() is left + width - 1, so this checks the title ends 5 pixels short of
            // the panel's right edge, mirroring its 5-pixel top offset.
            QCOMPARE(panel->TitleLabel->geometry().right(), panel->width() - 5 - 1);
            QCOMPARE(panel->TitleLabel->text(), QString("strip.gif"));
            top += panel->height();
        }
        // The content widget is exactly as tall as the panels together: no gap between panels and
        // none after the last.
        QCOMPARE(form->ImagesScrollBox->widget()->height(), top);
    }

    // Inserting at index 0 keeps the existing panel objects: the old first panel is the same
    // pointer afterwards, only renumbered to 1, while the new panel takes slot 0 and the
    // document's frame 0.
    void aFrameInsertedInFrontRenumbersTheOthers()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        TImagePanel* first = PanelAt(*form, 0);
        TGIFImage extra;
        AddFrame(extra, FrameRecipe{});
        form->InsertGifFrames(extra, "extra.gif", 0);
        QCOMPARE(first->Number(), 1);
        QCOMPARE(PanelAt(*form, 0)->ShortName(), std::string("extra.gif"));
        QCOMPARE(form->Document->FrameList().FrameAt(0), PanelAt(*form, 0)->Frame);
    }

    // Twelve 60-pixel frames in a 400-high window overflow the viewport, so the scroll bar gets a
    // range. QTRY_VERIFY waits for the resize's layout pass before scrolling to the middle.
    void insertingWhileScrolledKeepsThePanelsStacked()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(12);
        for (FrameRecipe& recipe : frames) {
            recipe.height = 60;
            recipe.pixel = [](int, int) { return 1; };
        }
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        form->resize(700, 400);
        QTRY_VERIFY(form->ImagesScrollBox->verticalScrollBar()->maximum() > 0);
        QScrollBar* bar = form->ImagesScrollBox->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();

        TGIFImage extra;
        FrameRecipe recipe;
        recipe.height = 60;
        AddFrame(extra, recipe);
        // Inserting at index 5 while scrolled must still place panel 0 at y = 0. Panels are laid
        // out in content coordinates, and the scroll position is left where it was.
        form->InsertGifFrames(extra, "middle.gif", 5);

        QCOMPARE(form->PanelCount(), 13);
        QCOMPARE(PanelAt(*form, 0)->y(), 0);
        for (int i = 1; i < 13; ++i) {
            QCOMPARE(PanelAt(*form, i)->y(), PanelAt(*form, i - 1)->y() + PanelAt(*form, i - 1)->height());
            QCOMPARE(PanelAt(*form, i)->Number(), i);
        }
        QCOMPARE(bar->value(), scrolled);
    }

    // A 10 x 6 red frame at left 0 shares a 16-wide animation with a default frame. The picture is
    // therefore painted 16 wide, with the frame covering only part of it.
    void panelPainting()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].left = 0;
        frames[0].width = 10;
        frames[0].height = 6;
        frames[0].colors = {0x0000FF};  // red
        frames[0].pixel = [](int, int) { return 0; };
        FrameRecipe wider;  // makes the animation 16 wide so the first frame leaves face showing
        frames.push_back(wider);
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        TImagePanel* panel = PanelAt(*form, 0);
        const QImage image = panel->grab().toImage();
        const QRect picture = panel->PictureImage->geometry();

        // Checks the layers from the outside in: strip-coloured margin at x = 0 and at the right
        // edge, light raised edge at x = 3, shadow edge 4 from the right, then the button face.
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(128, 128, 255));                    // margin
        QCOMPARE(QColor(image.pixel(panel->width() - 1, 10)), QColor(128, 128, 255));  // margin
        QCOMPARE(QColor(image.pixel(3, 10)), ToQColor(clBtnHighlight));                // raised edge
        QCOMPARE(QColor(image.pixel(panel->width() - 4, 10)), ToQColor(clBtnShadow));
        QCOMPARE(QColor(image.pixel(4, panel->height() - 6)), ToQColor(clBtnFace));    // face
        // The outline just outside the picture.
        QCOMPARE(QColor(image.pixel(picture.left() - 1, picture.top() - 1)), ToQColor(clWindowText));
        QCOMPARE(QColor(image.pixel(picture.right() + 1, picture.bottom() + 1)), ToQColor(clWindowText));
        // The picture: the frame at its offset, the face beside it.
        QCOMPARE(QColor(image.pixel(picture.left() + 2, picture.top() + 2)), QColor(255, 0, 0));
        // The frame spans picture columns 0 to 9 and rows 0 to 5, so +9/+5 is its last red pixel.
        // +12 in x and +7 in y fall outside it and show the face.
        QCOMPARE(QColor(image.pixel(picture.left() + 9, picture.top() + 5)), QColor(255, 0, 0));
        QCOMPARE(QColor(image.pixel(picture.left() + 12, picture.top() + 2)), ToQColor(clBtnFace));
        QCOMPARE(QColor(image.pixel(picture.left() + 2, picture.top() + 7)), ToQColor(clBtnFace));
        // The bitmap behind the picture is the full 16 x 8 animation with the face filled in where
        // the frame does not reach, not just the 10 x 6 frame.
        QCOMPARE(panel->PictureImage->Bitmap().size(), QSize(16, 8));
        QCOMPARE(QColor(panel->PictureImage->Bitmap().pixel(12, 2)), ToQColor(clBtnFace));
    }

    // Transparent pixels show as a checkerboard; the bitmap colour picks read keeps the frame's
    // own colours.
    void transparentPixelsShowAsACheckerboard()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].colors = {0x00FF00, 0x0000FF};  // green (transparent), red
        frames[0].pixel = [](int x, int) { return x < 12 ? 0 : 1; };
        frames[0].transparent = true;
        frames[0].transparentIndex = 0;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        TImagePanel* panel = PanelAt(*form, 0);
        const QImage shown = panel->PictureImage->grab().toImage();

        QCOMPARE(QColor(shown.pixel(1, 1)), ToQColor(CheckerboardLight));
        // CheckerboardCell + 1 lands in the second cell of the top row, which must be the dark
        // shade where the first cell is light.
        QCOMPARE(QColor(shown.pixel(CheckerboardCell + 1, 1)), ToQColor(CheckerboardDark));
        QCOMPARE(QColor(shown.pixel(13, 1)), QColor(255, 0, 0));
        // The on-screen grab shows the checkerboard, while Bitmap() still holds the transparent
        // index's own green at the same spot.
        QCOMPARE(QColor(panel->PictureImage->Bitmap().pixel(1, 1)), QColor(0, 255, 0));
    }

    // One to four digits check that the title is moved right far enough for wider numbers too, not
    // only for a single digit.
    void frameNumbersAreNotClipped_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("one digit") << 7;
        QTest::newRow("three digits") << 123;
        QTest::newRow("four digits") << 1234;
    }

    // A bare panel, not in any form: SetNumber alone must move the title label clear of the drawn
    // number.
    void frameNumbersAreNotClipped()
    {
        QFETCH(int, number);
        TImagePanel panel;
        panel.resize(200, 60);
        panel.SetNumber(number);
        // The number is written from x = 5 (the face's left + 2); the title must start past it.
        const int numberRight = 5 + panel.fontMetrics().horizontalAdvance(QString::number(number));
        QVERIFY2(panel.TitleLabel->x() > numberRight, qPrintable(QString::number(panel.TitleLabel->x())));
    }

    // ---- Zoom ----

    void theZoomScalesThePictures_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("label");
        QTest::newRow("25 %") << 25 << QSize(4, 2) << "25 %";
        QTest::newRow("50 %") << 50 << QSize(8, 4) << "50 %";
        QTest::newRow("100 %") << 100 << QSize(16, 8) << "100 %";
        QTest::newRow("200 %") << 200 << QSize(32, 16) << "200 %";
        QTest::newRow("below 25 % is 25 %") << 10 << QSize(4, 2) << "25 %";
    }

    void theZoomScalesThePictures()
    {
        QFETCH(int, zoom);
        QFETCH(QSize, picture);
        QFETCH(QString, label);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);

        form->StripZoomSlider->setValue(zoom);

        for (int i = 0; i < 3; ++i) {
            TImagePanel* panel = PanelAt(*form, i);
            QCOMPARE(panel->PictureImage->size(), picture);
            // Panel height tracks the zoomed picture height. At 200 % it is TitleHeight() + 16 +
            // DelayLineHeight() + ExtraHeight, and panels still stack without gaps.
            QCOMPARE(panel->height(),
                     panel->TitleHeight() + picture.height() + panel->DelayLineHeight() + TImagePanel::ExtraHeight);
            QCOMPARE(panel->y(), i == 0 ? 0 : PanelAt(*form, i - 1)->y() + PanelAt(*form, i - 1)->height());
            // Picks and frame moves still work in the animation's pixels.
            QCOMPARE(panel->PictureImage->Bitmap().size(), QSize(16, 8));
        }
        QCOMPARE(form->StripZoomLabel->text(), label);
        // A point of the picture on the screen maps to the pixel of the animation under it.
        TPanelPicture* shown = PanelAt(*form, 0)->PictureImage;
        // The centre of the scaled picture maps back to animation pixel (8, 4) at every zoom. For
        // example, at 200 % screen (16, 8) halves to (8, 4), and at 25 % screen (2, 1) times four
        // gives (8, 4).
        QCOMPARE(shown->ToPicture(QPointF(picture.width() / 2, picture.height() / 2)), QPoint(8, 4));
        // The last screen pixel must map inside the 16 x 8 animation, so rounding at small zooms
        // never yields x = 16 or y = 8.
        QVERIFY(QRect(0, 0, 16, 8).contains(shown->ToPicture(QPointF(picture.width() - 1, picture.height() - 1))));
    }

    // A 2000-pixel-wide frame is far wider than the strip. Fit has to scale it down so the picture
    // fits the viewport, with 12 pixels left for the margins either side.
    void fitShrinksAWideAnimationToTheStrip()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(2);
        frames[0].width = 2000;
        frames[0].pixel = [](int, int) { return 0; };
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);

        form->StripFitButton->click();

        // Fit is stored as the sentinel StripZoomFit in StripZoom rather than as a percentage.
        QCOMPARE(form->StripZoom, TConfiguration::StripZoomFit);
        const int room = form->ImagesScrollBox->viewport()->width();
        TImagePanel* panel = PanelAt(*form, 0);
        QVERIFY(panel->PictureImage->width() <= room - 12);
        // Greater than half the room shows Fit fills the strip rather than merely shrinking below
        // it.
        QVERIFY(panel->PictureImage->width() > room / 2);
        QVERIFY(panel->width() <= room);
    }

    void ctrlAndTheWheelZoom()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        QWidget* viewport = form->ImagesScrollBox->viewport();
        // Builds a Ctrl+wheel event of the given number of standard notches and delivers it
        // straight to the viewport, where the strip handles zooming.
        auto wheel = [&](int notches) {
            QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                              QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &event);
        };
        wheel(1);
        // Each notch steps the zoom by 25: 100 + 25 = 125, then three notches down give 125 - 75 =
        // 50. The slider follows, and the 16 x 8 picture becomes 8 x 4.
        QCOMPARE(form->StripZoom, 125);
        wheel(-3);
        QCOMPARE(form->StripZoom, 50);
        QCOMPARE(form->StripZoomSlider->value(), 50);
        QCOMPARE(PanelAt(*form, 0)->PictureImage->size(), QSize(8, 4));
    }

    void theZoomIsKeptInTheSettingsFile_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::newRow("a percentage") << false;
        QTest::newRow("fit") << true;
    }

    // The first form writes its zoom to the settings file in the fresh config directory when it is
    // destroyed at the closing brace. The second form must read it back when it is built.
    void theZoomIsKeptInTheSettingsFile()
    {
        QFETCH(bool, fit);
        {
            TMainForm form;
            form.StripZoomSlider->setValue(75);
            form.StripFitButton->setChecked(fit);
        }  // written when the window goes
        TMainForm again;
        QCOMPARE(again.StripZoom, fit ? TConfiguration::StripZoomFit : 75);
        QCOMPARE(again.StripFitButton->isChecked(), fit);
        // In fit mode only StripZoom and the button are checked; the slider's value is not
        // asserted then.
        if (!fit) {
            QCOMPARE(again.StripZoomSlider->value(), 75);
        }
    }

    // A new strip colour (from the preferences) shows at once: the strip and the margin of every
    // panel are painted again in it.
    void aNewStripColourRepaintsTheStripAndEveryPanel()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        // Lets the form finish its first paints before the counter is installed, so the count
        // measures only the repaints the colour change causes.
        QCoreApplication::processEvents();
        PaintCounter painted(form->Panels->Items());

        // 0x00FF00 is green in the same blue-high order. ListColorChanged is then the one call
        // expected to push the new colour to the strip and every panel.
        ListBgColor = 0x00FF00;
        form->ListColorChanged();
        // QTRY_COMPARE waits for the event loop to deliver the paints, since repaints are queued
        // rather than done inside ListColorChanged.
        QTRY_COMPARE(painted.Panels(), 3);

        for (TImagePanel* panel : form->Panels->Items()) {
            const QImage image = panel->grab().toImage();
            QCOMPARE(QColor(image.pixel(0, 0)), QColor(0, 255, 0));
            QCOMPARE(QColor(image.pixel(panel->width() - 1, 10)), QColor(0, 255, 0));
        }
        QWidget* viewport = form->ImagesScrollBox->viewport();
        const QImage strip = viewport->grab().toImage();
        // Three 8-pixel frames leave the viewport's bottom-right corner on empty strip, so that
        // pixel shows the strip's own background.
        QCOMPARE(QColor(strip.pixel(strip.width() - 1, strip.height() - 1)), QColor(0, 255, 0));
    }

    void titleColoursFollowTheSelection()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        TImagePanel* panel = PanelAt(*form, 0);
        // An unselected panel's title uses the inactive-caption colours, and selecting it switches
        // the background to the active caption.
        QCOMPARE(panel->TitleLabel->palette().color(QPalette::Window), ToQColor(clInactiveCaption));
        QCOMPARE(panel->TitleLabel->palette().color(QPalette::WindowText), ToQColor(clCaptionText));
        ClickTitle(panel);
        QCOMPARE(panel->TitleLabel->palette().color(QPalette::Window), ToQColor(clActiveCaption));
    }

    // ---- Selection ----

    void selectionByTheTitle()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        ClickTitle(PanelAt(*form, 1));
        QCOMPARE(SelectedNumbers(*form), QList<int>({1}));
        QCOMPARE(form->CurrentFrame, 1);

        // The press alone selects, as in any film strip: a panel not yet selected alone.
        QTest::mousePress(PanelAt(*form, 3)->TitleLabel, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(SelectedNumbers(*form), QList<int>({3}));
        QCOMPARE(form->CurrentFrame, 3);
        // The release without Ctrl leaves that panel alone selected.
        QTest::mouseRelease(PanelAt(*form, 3)->TitleLabel, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(SelectedNumbers(*form), QList<int>({3}));
        QCOMPARE(form->CurrentFrame, 3);

        // Ctrl adds; a Ctrl click on a selected panel keeps it.
        ClickTitle(PanelAt(*form, 0), Qt::ControlModifier);
        QCOMPARE(SelectedNumbers(*form), QList<int>({0, 3}));
        // With two panels selected there is no single current frame, so CurrentFrame becomes -1.
        QCOMPARE(form->CurrentFrame, -1);
        ClickTitle(PanelAt(*form, 0), Qt::ControlModifier);
        QCOMPARE(SelectedNumbers(*form), QList<int>({0, 3}));

        // A click on the panel's face outside title and picture selects too.
        TImagePanel* second = PanelAt(*form, 2);
        // (width - 8, height - 6) lies on the face, right of the picture and below the title, yet
        // still selects that panel alone.
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() - 8, second->height() - 6));
        QCOMPARE(SelectedNumbers(*form), QList<int>({2}));
    }

    // The picture is most of the panel: it selects as the title does, Ctrl adding to the
    // selection also on the frame itself (where Ctrl+drag would move it).
    void clickingThePictureSelects()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        ClickTitle(PanelAt(*form, 0));
        QTest::mouseClick(PanelAt(*form, 1)->PictureImage, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(SelectedNumbers(*form), QList<int>({1}));
        QCOMPARE(form->CurrentFrame, 1);
        QTest::mouseClick(PanelAt(*form, 2)->PictureImage, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
        QCOMPARE(SelectedNumbers(*form), QList<int>({1, 2}));
        // The Ctrl click selects frame 2 without moving it: a Ctrl press and release on the
        // picture, with no motion between, leaves FrameLeft at 0.
        QCOMPARE(PanelAt(*form, 2)->Frame->FrameLeft(), 0);
    }

    void aRightPressShowsTheContextMenuAndKeepsTheSelection()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        ClickTitle(PanelAt(*form, 0));
        QTest::mouseClick(PanelAt(*form, 2)->TitleLabel, Qt::RightButton, {}, QPoint(3, 3));
        QTRY_VERIFY(form->PanelContextMenu->isVisible());
        // The menu is hidden before the next click so the open popup does not swallow the
        // following mouse event.
        form->PanelContextMenu->hide();
        // A right press on an unselected panel opens the menu without changing the selection;
        // panel 0 stays the only one selected.
        QCOMPARE(SelectedNumbers(*form), QList<int>({0}));

        QTest::mouseClick(PanelAt(*form, 1)->PictureImage, Qt::RightButton, {}, QPoint(2, 2));
        QTRY_VERIFY(form->PanelContextMenu->isVisible());
        form->PanelContextMenu->hide();
        QCOMPARE(SelectedNumbers(*form), QList<int>({0}));
    }

    // ---- Reordering by dragging titles ----

    void aDragStartsOnlyAfterMoreThanFivePixels_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("drags");
        QTest::newRow("5 right") << QPoint(5, 0) << false;
        QTest::newRow("5 down") << QPoint(0, 5) << false;
        QTest::newRow("5 left and 5 up") << QPoint(-5, -5) << false;
        QTest::newRow("6 right") << QPoint(6, 0) << true;
        QTest::newRow("6 up") << QPoint(0, -6) << true;
    }

    void aDragStartsOnlyAfterMoreThanFivePixels()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, drags);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        TImagePanel* panel = PanelAt(*form, 0);
        const QPoint start(20, 6);
        QTest::mousePress(panel->TitleLabel, Qt::LeftButton, {}, start);
        QTest::mouseMove(panel->TitleLabel, start + move);
        // Dragging() is checked before the release; the release must always end the drag and leave
        // the drop mark hidden.
        QCOMPARE(panel->Dragging(), drags);
        QTest::mouseRelease(panel->TitleLabel, Qt::LeftButton, {}, start + move);
        QVERIFY(!panel->Dragging());
        QVERIFY(!form->DropMarkVisible);
        QVERIFY(!form->DropMark->isVisible());
    }

    // Each row gives the selection, the panel whose title is dragged, the target panel, and
    // whether the drop lands in its upper half. Selected panels move together in strip order: in
    // "two before panel 3", 0 and 1 land just above 3, giving 2, 0, 1, 3, 4.
    void droppingReordersBySelection_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("dragFrom");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("upperHalf");
        QTest::addColumn<QList<int>>("order");  // original numbers in their new order; empty = unchanged
        QTest::newRow("two before panel 3") << QList<int>{0, 1} << 1 << 3 << true << QList<int>{2, 0, 1, 3, 4};
        QTest::newRow("one after panel 0") << QList<int>{3} << 3 << 0 << false << QList<int>{0, 3, 1, 2, 4};
        QTest::newRow("first after the last") << QList<int>{0} << 0 << 4 << false << QList<int>{1, 2, 3, 4, 0};
        QTest::newRow("last before the first") << QList<int>{4} << 4 << 0 << true << QList<int>{4, 0, 1, 2, 3};
        QTest::newRow("scattered, kept in strip order") << QList<int>{0, 4} << 4 << 2 << true
                                                        << QList<int>{1, 0, 4, 2, 3};
        // Dropping below panel 2 with panel 3 selected would put 3 exactly where it is, so nothing
        // happens; the same holds above 2 with 1 selected. A drop on a selected panel is ignored
        // too.
        QTest::newRow("below 2 with 3 selected does nothing") << QList<int>{3} << 3 << 2 << false << QList<int>{};
        QTest::newRow("above 2 with 1 selected does nothing") << QList<int>{1} << 1 << 2 << true << QList<int>{};
        QTest::newRow("on a selected panel does nothing") << QList<int>{1, 3} << 1 << 3 << true << QList<int>{};
    }

    void droppingReordersBySelection()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, dragFrom);
        QFETCH(int, target);
        QFETCH(bool, upperHalf);
        QFETCH(QList<int>, order);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(5));
        QVERIFY(form);
        const std::vector<TImagePanel*> original = form->Panels->Items();
        ClickTitle(original[static_cast<size_t>(selected[0])]);
        for (int n : selected.mid(1)) {
            ClickTitle(original[static_cast<size_t>(n)], Qt::ControlModifier);
        }
        // Cleared after the selection clicks, so a true value afterwards can only come from the
        // drop itself.
        form->DocumentModified = false;

        TImagePanel* to = original[static_cast<size_t>(target)];
        // height/2 - 1 is the last row of the upper half and height/2 the first row of the lower
        // half, so each row tests the boundary exactly.
        const int y = upperHalf ? to->height() / 2 - 1 : to->height() / 2;
        DragTitle(original[static_cast<size_t>(dragFrom)], to, QPoint(40, y));

        QVERIFY(!form->DropMarkVisible);
        QVERIFY(!form->DropMark->isVisible());
        std::vector<int> expectedDelays;
        if (order.isEmpty()) {
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(PanelAt(*form, i), original[static_cast<size_t>(i)]);
            }
            QVERIFY(!form->DocumentModified);
            // The fixture's numbered frames carry delays 10, 20, 30, 40 and 50, so a delay list
            // identifies the frame order. The no-op rows expect that order unchanged.
            expectedDelays = {10, 20, 30, 40, 50};
        } else {
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(PanelAt(*form, i), original[static_cast<size_t>(order[i])]);
                QCOMPARE(PanelAt(*form, i)->Number(), i);
                // Frame n carries delay 10 * (n + 1), so the reordered list follows from order.
                // For example {2, 0, 1, 3, 4} gives 30, 10, 20, 40, 50.
                expectedDelays.push_back(10 * (order[i] + 1));
            }
            // A successful drop clears the selection and the current frame.
            QCOMPARE(SelectedNumbers(*form), QList<int>());
            QCOMPARE(form->CurrentFrame, -1);
            QVERIFY(form->DocumentModified);
            for (int i = 1; i < 5; ++i) {
                QCOMPARE(PanelAt(*form, i)->y(), PanelAt(*form, i - 1)->y() + PanelAt(*form, i - 1)->height());
            }
        }
        // Both the document's frames and the strip's delay lines must show the new order, so the
        // panels and the frame list cannot drift apart.
        QCOMPARE(DocumentDelays(*form), expectedDelays);
        QCOMPARE(StripDelays(*form), expectedDelays);
    }

    void theDropMarkShowsWhereTheFramesWillGo()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        TImagePanel* source = PanelAt(*form, 0);
        TImagePanel* target = PanelAt(*form, 2);
        QWidget* window = form->ImagesScrollBox->viewport();
        const int top = target->mapTo(window, QPoint(0, 0)).y();

        QTest::mousePress(source->TitleLabel, Qt::LeftButton, {}, QPoint(3, 3));
        // Moving 9 pixels down passes the 5-pixel threshold and starts the drag before the pointer
        // goes over the target.
        QTest::mouseMove(source->TitleLabel, QPoint(3, 12));
        QTest::mouseMove(source->TitleLabel, InTitleOf(source, target, QPoint(30, 2)));
        QVERIFY(form->DropMarkVisible);
        // Near the top of the target's title the mark sits at the target's top edge, in viewport
        // coordinates.
        QCOMPARE(form->DropMarkY, top);
        QVERIFY(form->DropMark->isVisible());
        QCOMPARE(form->DropMark->MarkY(), top);
        // Two pixels high, in a colour that stands out from the strip's own light blue.
        const QImage shown = window->grab().toImage();
        // The mark colour is derived from the strip colour and the highlight colour, and it must
        // differ from the strip's (128, 128, 255).
        const QColor mark = TDropMark::MarkColorOn(QColor(128, 128, 255), form->palette().color(QPalette::Highlight));
        QVERIFY(mark != QColor(128, 128, 255));
        QCOMPARE(QColor(shown.pixel(window->width() / 2, top)), mark);
        // The mark is two rows tall: top - 1 and top both show the mark colour.
        QCOMPARE(QColor(shown.pixel(window->width() / 2, top - 1)), mark);

        QTest::mouseMove(source->TitleLabel, InTitleOf(source, target, QPoint(30, target->height() - 2)));
        // Near the target's bottom the mark moves to its lower edge, top + height, where frames
        // would go after it.
        QCOMPARE(form->DropMarkY, top + target->height());
        QCOMPARE(form->DropMark->MarkY(), top + target->height());

        // Over the empty part of the strip nobody accepts: the mark stays where it was.
        QTest::mouseMove(source->TitleLabel, source->TitleLabel->mapFromGlobal(window->mapToGlobal(
                                                 QPoint(30, window->height() - 3))));
        QCOMPARE(form->DropMarkY, top + target->height());

        // Escape cancels the drag: no change, no mark.
        QTest::keyClick(source->TitleLabel, Qt::Key_Escape);
        QVERIFY(!source->Dragging());
        QVERIFY(!form->DropMarkVisible);
        QVERIFY(!form->DropMark->isVisible());
        QCOMPARE(StripDelays(*form), std::vector<int>({10, 20, 30, 40}));
        QTest::mouseRelease(source->TitleLabel, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(StripDelays(*form), std::vector<int>({10, 20, 30, 40}));
    }

    // Strip and highlight pairs include the highlight itself and a colour close to it, where the
    // highlight alone could not stand out.
    void theDropMarkStandsOutOnEveryStripColour_data()
    {
        QTest::addColumn<QColor>("strip");
        QTest::addColumn<QColor>("highlight");
        QTest::newRow("the built-in light blue") << QColor(128, 128, 255) << QColor(48, 140, 198);
        QTest::newRow("the highlight colour itself") << QColor(48, 140, 198) << QColor(48, 140, 198);
        QTest::newRow("near the highlight colour") << QColor(60, 130, 200) << QColor(48, 140, 198);
        QTest::newRow("black") << QColor(0, 0, 0) << QColor(0, 0, 128);
        QTest::newRow("white") << QColor(255, 255, 255) << QColor(230, 230, 255);
        QTest::newRow("mid grey") << QColor(128, 128, 128) << QColor(120, 120, 140);
    }

    void theDropMarkStandsOutOnEveryStripColour()
    {
        QFETCH(QColor, strip);
        QFETCH(QColor, highlight);
        const QColor mark = TDropMark::MarkColorOn(strip, highlight);
        // Contrast is measured as the sum of the absolute channel differences. For example, black
        // (0, 0, 0) against a mark of (255, 255, 0) gives 510.
        const int difference = std::abs(mark.red() - strip.red()) + std::abs(mark.green() - strip.green()) +
                               std::abs(mark.blue() - strip.blue());
        QVERIFY2(difference >= TDropMark::MinimumContrast, qPrintable(mark.name()));
    }

    // Three 8-pixel frames leave the bottom of the viewport empty. A press and release there after
    // a drag-length move must leave order, mark and selection as the press made them.
    void droppingOnTheEmptyStripChangesNothing()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        TImagePanel* source = PanelAt(*form, 0);
        QWidget* window = form->ImagesScrollBox->viewport();
        QTest::mousePress(source->TitleLabel, Qt::LeftButton, {}, QPoint(3, 3));
        const QPoint empty = source->TitleLabel->mapFromGlobal(window->mapToGlobal(QPoint(30, window->height() - 3)));
        QTest::mouseMove(source->TitleLabel, empty);
        QTest::mouseRelease(source->TitleLabel, Qt::LeftButton, {}, empty);
        QCOMPARE(StripDelays(*form), std::vector<int>({10, 20, 30}));
        QVERIFY(!form->DropMarkVisible);
        // The drag's release is no click: the selection made by the press stays.
        QCOMPARE(SelectedNumbers(*form), QList<int>({0}));
    }

    // ---- Reordering by dragging anywhere on a panel ----

    void draggingAnywhereOnAPanelReordersTheSelection_data()
    {
        // The same reorder is driven from the title label, the picture and the plain face of the
        // panel.
        QTest::addColumn<QString>("grip");
        QTest::newRow("title") << "title";
        QTest::newRow("picture") << "picture";
        QTest::newRow("face") << "face";
    }

    // The selected panels go together, the mark shows where while dragging, no frame moves within
    // the animation, and one Undo puts the order back.
    void draggingAnywhereOnAPanelReordersTheSelection()
    {
        QFETCH(QString, grip);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        ClickTitle(PanelAt(*form, 0));
        ClickTitle(PanelAt(*form, 1), Qt::ControlModifier);
        TImagePanel* source = PanelAt(*form, 1);
        TImagePanel* target = PanelAt(*form, 3);
        // Picks the widget that receives the mouse events for this grip. For "face" the panel
        // itself receives them, pressed at (width - 8, height / 2), clear of title and picture.
        QWidget* widget = grip == "title" ? static_cast<QWidget*>(source->TitleLabel)
                          : grip == "picture" ? static_cast<QWidget*>(source->PictureImage)
                                              : static_cast<QWidget*>(source);
        const QPoint from = grip == "face" ? QPoint(source->width() - 8, source->height() / 2) : QPoint(3, 3);
        // Three pixels above the bottom of panel 3 is its lower half, so the selection goes after
        // panel 3.
        const QPoint to = widget->mapFromGlobal(target->mapToGlobal(QPoint(40, target->height() - 3)));

        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        // Pressing a panel that is already selected keeps the whole selection, so both selected
        // panels move.
        QCOMPARE(SelectedNumbers(*form), QList<int>({0, 1}));  // pressing a selected panel keeps them
        QTest::mouseMove(widget, from + QPoint(0, 9));
        QVERIFY(source->Dragging());
        QTest::mouseMove(widget, to);
        QVERIFY(form->DropMark->isVisible());
        QCOMPARE(form->DropMark->MarkY(), target->mapTo(form->ImagesScrollBox->viewport(), QPoint(0, target->height())).y());
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);

        // Panels 0 and 1 move after panel 3, giving 2, 3, 0, 1 and delays 30, 40, 10, 20.
        QCOMPARE(StripDelays(*form), std::vector<int>({30, 40, 10, 20}));
        QCOMPARE(DocumentDelays(*form), std::vector<int>({30, 40, 10, 20}));
        QVERIFY(!form->DropMark->isVisible());
        for (TImagePanel* panel : form->Panels->Items()) {
            // A plain drag on the picture reorders only: every frame keeps its (0, 0) offset,
            // because a move within the animation needs Ctrl.
            QCOMPARE(QPoint(panel->Frame->FrameLeft(), panel->Frame->FrameTop()), QPoint(0, 0));
        }
        // The whole reorder is one history step, named "Move frames", and one Undo restores the
        // original delay order.
        QCOMPARE(form->UndoAction->text(), QString("Undo Move frames"));
        form->UndoActionExecute();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30, 40}));
    }

    // Pressing a panel that is not selected drags it alone, whatever was selected before.
    void draggingAnUnselectedPanelTakesItAlone()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        ClickTitle(PanelAt(*form, 0));
        TImagePanel* source = PanelAt(*form, 2);
        TImagePanel* target = PanelAt(*form, 0);
        // Two pixels into panel 0 is its upper half, so the lone panel 2 goes before it, giving 2,
        // 0, 1, 3 and delays 30, 10, 20, 40. Panel 0, selected before, is not carried along.
        const QPoint to = source->PictureImage->mapFromGlobal(target->mapToGlobal(QPoint(40, 2)));
        QTest::mousePress(source->PictureImage, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseMove(source->PictureImage, QPoint(3, 12));
        QTest::mouseMove(source->PictureImage, to);
        QTest::mouseRelease(source->PictureImage, Qt::LeftButton, {}, to);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({30, 10, 20, 40}));
    }

    // ---- Moving a frame within the animation ----

    void ctrlDragMovesTheFrameInAnimationPixels_data()
    {
        // Screen motion is divided by the zoom: at 25 % a move of (5, 2) is (20, 8) in animation
        // pixels, taking (10, 10) to (30, 18). At 200 % (10, 6) halves to (5, 3), giving (15, 13).
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("press");  // on the screen, inside the frame at every zoom
        QTest::addColumn<QPoint>("move");   // on the screen
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("25 %: a screen pixel is 4") << 25 << QPoint(5, 5) << QPoint(5, 2) << QPoint(30, 18);
        QTest::newRow("100 %") << 100 << QPoint(15, 15) << QPoint(7, 3) << QPoint(17, 13);
        QTest::newRow("200 %: two screen pixels are 1") << 200 << QPoint(30, 30) << QPoint(10, 6) << QPoint(15, 13);
    }

    // A 40 x 30 frame at (10, 10) in a 400 x 300 animation. A drag far past the edges (the
    // 250-pixel drag at 25 % that moved a frame 1000 pixels) stops the frame at the screen's edge:
    // the animation never grows.
    void ctrlDragMovesTheFrameInAnimationPixels()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, press);
        QFETCH(QPoint, move);
        QFETCH(QPoint, offset);
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(2);
        frames[0].left = 10;
        frames[0].top = 10;
        frames[0].width = 40;
        frames[0].height = 30;
        frames[1].width = 400;
        frames[1].height = 300;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        form->StripZoomSlider->setValue(zoom);
        TImagePanel* panel = PanelAt(*form, 0);
        TGIFSubImage* frame = panel->Frame;
        form->DocumentModified = false;

        // The frame covers screen 10 to 50 at 100 %, 2.5 to 12.5 at 25 % and 20 to 100 at 200 %,
        // so each press point lies on it and starts an offset drag.
        QTest::mousePress(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, press);
        QVERIFY(panel->OffsetDragging);
        QCOMPARE(panel->PictureImage->cursor().shape(), Qt::SizeAllCursor);
        QTest::mouseMove(panel->PictureImage, press + move);
        QCOMPARE(QPoint(frame->FrameLeft(), frame->FrameTop()), offset);
        // An offset drag is not a reorder: the panel's Dragging() stays false.
        QVERIFY(!panel->Dragging());

        // zoom / 25 is 1, 4 or 8, so the push is 250 animation pixels or more at each zoom. The
        // frame stops at 400 - 40 = 360 and 300 - 30 = 270, and at 0 going the other way.
        QTest::mouseMove(panel->PictureImage, press + QPoint(250, 250) * (zoom / 25));
        QCOMPARE(QPoint(frame->FrameLeft(), frame->FrameTop()), QPoint(360, 270));
        QTest::mouseMove(panel->PictureImage, press - QPoint(250, 250) * (zoom / 25));
        QCOMPARE(QPoint(frame->FrameLeft(), frame->FrameTop()), QPoint(0, 0));
        QTest::mouseMove(panel->PictureImage, press + move);
        QTest::mouseRelease(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, press + move);
        QVERIFY(!panel->OffsetDragging);

        QCOMPARE(QPoint(frame->FrameLeft(), frame->FrameTop()), offset);
        // The clamping keeps the animation at 400 x 300: neither the form's nor the document's
        // size grows.
        QCOMPARE(QSize(form->AnimationWidth, form->AnimationHeight), QSize(400, 300));
        QCOMPARE(QSize(form->Document->GetWidth(), form->Document->GetHeight()), QSize(400, 300));
        QCOMPARE(form->LeftEdit->text(), QString::number(offset.x()));
        QCOMPARE(form->TopEdit->text(), QString::number(offset.y()));
        QVERIFY(form->DocumentModified);
        // The Left and Top boxes show the final offset. The whole drag is one history step, and
        // one Undo returns the frame to (10, 10).
        QCOMPARE(form->UndoAction->text(), QString("Undo Move frame offset"));
        form->UndoActionExecute();
        QCOMPARE(QPoint(PanelAt(*form, 0)->Frame->FrameLeft(), PanelAt(*form, 0)->Frame->FrameTop()), QPoint(10, 10));
    }

    // A frame the Left box put past the screen's edge may be dragged back, not further out.
    void ctrlDragNeverTakesAFrameFurtherOut()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(2);
        frames[0].left = 30;
        frames[0].width = 8;
        frames[0].height = 4;
        frames[1].width = 20;
        frames[1].height = 10;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        form->StripZoomSlider->setValue(100);
        // The frame at 30 with width 8 reaches 38, past the other frame's 20, so the animation is
        // 38 wide.
        QCOMPARE(form->AnimationWidth, 38);
        TImagePanel* panel = PanelAt(*form, 0);
        QTest::mousePress(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, QPoint(32, 2));
        QTest::mouseMove(panel->PictureImage, QPoint(36, 2));
        // A 4-pixel drag to the right would take the frame further out, so it stays at 30.
        QCOMPARE(panel->Frame->FrameLeft(), 30);
        QTest::mouseMove(panel->PictureImage, QPoint(22, 2));
        // Dragging 10 to the left from x = 32 to x = 22 moves it to 20. On release the width
        // shrinks to 20 + 8 = 28.
        QCOMPARE(panel->Frame->FrameLeft(), 20);
        QTest::mouseRelease(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, QPoint(22, 2));
        QCOMPARE(form->AnimationWidth, 28);
    }

    void aPlainDragOrAPressBesideTheFrameMovesNothing()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(2);
        frames[0].width = 4;
        frames[0].height = 4;
        frames[1].width = 20;
        frames[1].height = 10;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        form->StripZoomSlider->setValue(100);
        TImagePanel* panel = PanelAt(*form, 0);
        form->DocumentModified = false;
        // Without Ctrl a press on the picture does not start an offset drag, and the move after it
        // is under the 5-pixel threshold.
        QTest::mousePress(panel->PictureImage, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(!panel->OffsetDragging);
        QTest::mouseMove(panel->PictureImage, QPoint(3, 3));
        QTest::mouseRelease(panel->PictureImage, Qt::LeftButton, {}, QPoint(3, 3));
        // (10, 8) lies outside the 4 x 4 frame at (0, 0), so even with Ctrl no offset drag starts.
        QTest::mousePress(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 8));
        QVERIFY(!panel->OffsetDragging);
        QTest::mouseMove(panel->PictureImage, QPoint(15, 9));
        QTest::mouseRelease(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, QPoint(15, 9));
        QCOMPARE(QPoint(panel->Frame->FrameLeft(), panel->Frame->FrameTop()), QPoint(0, 0));
        QVERIFY(!form->DocumentModified);
        // The frame's right edge counts as inside.
        QTest::mousePress(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, QPoint(4, 4));
        QVERIFY(panel->OffsetDragging);
        QTest::mouseRelease(panel->PictureImage, Qt::LeftButton, Qt::ControlModifier, QPoint(4, 4));
    }

    // Moving over the picture with Ctrl held shows the move cursor; without it, the usual one.
    void theCursorShowsWhatADragWillDo()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(1));
        QVERIFY(form);
        TPanelPicture* picture = PanelAt(*form, 0)->PictureImage;
        // Sends a button-less mouse move with the given modifiers straight to the picture and
        // reports the cursor it then shows.
        const auto hover = [&](Qt::KeyboardModifiers modifiers) {
            QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), picture->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                             Qt::NoButton, modifiers);
            QApplication::sendEvent(picture, &move);
            return picture->cursor().shape();
        };
        QCOMPARE(hover(Qt::ControlModifier), Qt::SizeAllCursor);
        QCOMPARE(hover(Qt::NoModifier), Qt::ArrowCursor);
    }

    void altArrowsMoveTheCurrentFrameWithinTheScreen()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(2);
        frames[0].left = 2;
        frames[0].top = 1;
        frames[0].width = 8;
        frames[0].height = 4;
        frames[1].width = 20;
        frames[1].height = 10;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        ClickTitle(PanelAt(*form, 0));
        TGIFSubImage* frame = PanelAt(*form, 0)->Frame;
        const auto position = [&] { return QPoint(frame->FrameLeft(), frame->FrameTop()); };

        // Alt+Right moves the current frame one pixel: (2, 1) becomes (3, 1).
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(position(), QPoint(3, 1));
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
        // With Shift the step is 10, but the 4-high frame in a 10-high screen may go no lower than
        // 10 - 4 = 6.
        QCOMPARE(position(), QPoint(3, 6));  // 10 down would leave the 10-pixel screen
        // Five Alt+Left presses from x = 3 stop at 0, and Alt+Up takes y from 6 to 5.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(form->ImagesScrollBox, Qt::Key_Left, Qt::AltModifier);
        }
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(position(), QPoint(0, 5));
        QCOMPARE(form->LeftEdit->text(), QString("0"));
        QCOMPARE(form->TopEdit->text(), QString("5"));
        // The boxes follow the frame, and the animation stays 20 x 10 because the moves stop at
        // its edges.
        QCOMPARE(QSize(form->AnimationWidth, form->AnimationHeight), QSize(20, 10));
        QCOMPARE(form->CurrentFrame, 0);  // the selection stays

        // The run of presses is one step.
        form->UndoActionExecute();
        QCOMPARE(QPoint(PanelAt(*form, 0)->Frame->FrameLeft(), PanelAt(*form, 0)->Frame->FrameTop()), QPoint(2, 1));

        // With no current frame there is nothing to move, and the selection does not move either.
        ClickTitle(PanelAt(*form, 1), Qt::ControlModifier);
        QTest::keyClick(form->ImagesScrollBox, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(QPoint(PanelAt(*form, 0)->Frame->FrameLeft(), PanelAt(*form, 0)->Frame->FrameTop()), QPoint(2, 1));
        // With no current frame, Alt+Right moves neither the frame nor the selection.
        QCOMPARE(SelectedNumbers(*form), QList<int>({0, 1}));
    }

    // ---- The delay line under each picture ----

    void theDelayLineShowsMillisecondsAndHundredths()
    {
        // The delay is stored in hundredths of a second; milliseconds are ten times that. The
        // largest value, 65535, reads 655350 ms.
        QCOMPARE(TImagePanel::DelayText(4), QString::fromUtf8("40 ms \u00B7 4/100 s"));
        QCOMPARE(TImagePanel::DelayText(0), QString::fromUtf8("0 ms \u00B7 0/100 s"));
        QCOMPARE(TImagePanel::DelayText(65535), QString::fromUtf8("655350 ms \u00B7 65535/100 s"));
    }

    // Double-click, type, Enter: one step of the history; the settings box shows it as well.
    void aDoubleClickOnTheDelayLineEditsItInPlace()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        TImagePanel* panel = PanelAt(*form, 1);
        // As the window system delivers it: a click, the second press as a double-click, a release.
        const QPoint line = panel->DelayLineRect().center();
        QTest::mouseClick(panel, Qt::LeftButton, {}, line);
        QTest::mouseDClick(panel, Qt::LeftButton, {}, line);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, line);
        QLineEdit* editor = panel->DelayEditor();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QString("20"));
        // The editor opens with the whole value, 20, selected, so typing "4" replaces it rather
        // than giving "204".
        QCOMPARE(editor->selectedText(), QString("20"));
        QTest::keyClicks(editor, "4");
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits and closes the editor. DelayEditor() returns null once no edit is open.
        QVERIFY(!panel->DelayEditor());

        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 4, 30}));
        // The edited panel becomes the current frame, which is why the settings box DelayEdit
        // shows the new 4.
        QCOMPARE(form->CurrentFrame, 1);
        QCOMPARE(form->DelayEdit->text(), QString("4"));
        QVERIFY(form->DocumentModified);
        QCOMPARE(form->UndoAction->text(), QString("Undo Delay time"));
        form->UndoActionExecute();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30}));
    }

    // The box takes what the delay box takes: digits, a number past 65535 becoming 65535. Esc
    // leaves the delay as it was.
    void theDelayBoxInPlaceTakesOnlyStoredDelays()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        TImagePanel* panel = PanelAt(*form, 0);
        // BeginDelayEdit opens the same editor the double-click does, without any mouse events.
        panel->BeginDelayEdit();
        QTest::keyClicks(panel->DelayEditor(), "-1x5");
        // Only digits are accepted: the minus sign and the x are dropped, leaving "15".
        QCOMPARE(panel->DelayEditor()->text(), QString("15"));
        QTest::keyClick(panel->DelayEditor(), Qt::Key_Escape);
        QVERIFY(!panel->DelayEditor());
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20}));

        panel->BeginDelayEdit();
        QTest::keyClicks(panel->DelayEditor(), "0");
        QTest::keyClick(panel->DelayEditor(), Qt::Key_Enter);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({0, 20}));
        // A delay of 0 is stored as typed. The status bar then shows a note that mentions
        // "Browsers".
        QVERIFY(form->statusBar()->currentMessage().contains("Browsers"));

        panel->BeginDelayEdit();
        QTest::keyClicks(panel->DelayEditor(), "70000");
        QTest::keyClick(panel->DelayEditor(), Qt::Key_Return);
        // 70000 exceeds the largest storable delay and is stored as 65535.
        QCOMPARE(DocumentDelays(*form), std::vector<int>({65535, 20}));
    }

    // ---- Widths ----

    void panelsAreAsWideAsTheStripOrTheAnimation()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].width = 40;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        // With a 40-wide animation each panel is exactly as wide as the viewport.
        const int window = form->ImagesScrollBox->viewport()->width();
        QCOMPARE(PanelAt(*form, 0)->width(), window);

        ClickTitle(PanelAt(*form, 0));
        // Setting Left to the viewport width pushes the frame's right edge to window + 40, and the
        // animation widens to match.
        form->LeftEdit->setText(QString::number(window));
        QCOMPARE(form->AnimationWidth, window + 40);
        // The panel widens to the animation width plus 12, the 6-pixel picture inset either side.
        // The content widget widens too, which gives the strip horizontal room.
        QCOMPARE(PanelAt(*form, 0)->width(), window + 40 + 12);
        QCOMPARE(form->ImagesScrollBox->widget()->width(), window + 40 + 12);
    }

    // ---- What a panel does to its frame ----

    // A delay of 0 that a file holds stays (browsers show it as 10, and the box says so); only a
    // frame without timing gets the default delay.
    void aNewPanelDropsTheFirstCommentAndTimesAFrameWithoutTiming()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(3);
        // Frame 0 holds two comments and an explicit delay of 0. Frame 1 has no control extension,
        // and frame 2 has a delay of 35.
        frames[0].comments = {"first", "second"};
        frames[0].delay = 0;
        frames[1].withControl = false;
        frames[2].delay = 35;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        TGIFSubImage* frame = PanelAt(*form, 0)->Frame;
        QStringList comments;
        // Gathers the first line of every comment extension left on the frame; only "second" must
        // remain.
        for (int i = 0; i < frame->ExtensionItems().ItemCount(); ++i) {
            if (auto* comment = dynamic_cast<TGIFCommentExtension*>(frame->ExtensionItems().ExtensionAt(i))) {
                comments << QString::fromStdString(comment->CommentLines().at(0));
            }
        }
        QCOMPARE(comments, QStringList({"second"}));
        QCOMPARE(frame->ControlExtension()->DelayTime(), 0);

        // A frame that came without a control extension gets one: restore previous, default delay.
        TGIFSubImage* bare = PanelAt(*form, 1)->Frame;
        QVERIFY(bare->ControlExtension() != nullptr);
        // The added control extension uses disposal method 3 and a delay of 10, while frame 2
        // keeps its own 35.
        QCOMPARE(bare->ControlExtension()->DisposalMethod(), 3);
        QCOMPARE(bare->ControlExtension()->DelayTime(), 10);
        QCOMPARE(PanelAt(*form, 2)->GetDelay(), 35);
    }

    // ---- The panel list ----

    void panelListOperations()
    {
        // The list is exercised on its own: panels are made as children of the scroll area's
        // content widget, and the list numbers and stacks them.
        QScrollArea area;
        area.setWidget(new QWidget);
        TImagePanelList list(&area);
        std::vector<TImagePanel*> panels;
        for (int i = 0; i < 4; ++i) {
            auto* panel = new TImagePanel(area.widget());
            // Picture heights 10, 20, 30 and 40 give each panel a different height, so the y
            // positions show which panels are stacked above which.
            panel->SetPictureHeight(10 * (i + 1));
            panels.push_back(panel);
            list.Add(panel);
        }
        // Extract with an index out of range returns nullptr, and IndexOf(nullptr) returns -1.
        QCOMPARE(list.Extract(-1), nullptr);
        QCOMPARE(list.Extract(4), nullptr);
        QCOMPARE(list.IndexOf(nullptr), -1);

        // Extracting index 1 returns that panel and renumbers and restacks the rest. The old index
        // 2 becomes number 1 at y equal to panel 0's height.
        TImagePanel* taken = list.Extract(1);
        QCOMPARE(taken, panels[1]);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.PanelAt(1)->Number(), 1);
        QCOMPARE(list.PanelAt(1)->y(), panels[0]->height());

        // An index past the end appends. The panel becomes number 3, stacked below the other three
        // heights.
        list.InsertRange({taken}, 99);  // past the end: appended
        QCOMPARE(list.PanelAt(3), taken);
        QCOMPARE(taken->Number(), 3);
        QCOMPARE(taken->y(), panels[0]->height() + panels[2]->height() + panels[3]->height());

        // Remove takes panels[0] out, and InsertRange at 0 puts it back at the top at y = 0.
        list.Remove(panels[0]);
        list.InsertRange({panels[0]}, 0);
        QCOMPARE(list.PanelAt(0), panels[0]);
        QCOMPARE(list.PanelAt(0)->y(), 0);

        // Delete removes panels[2] from the list, leaving three, so panels[3] moves up to index 1.
        list.Delete(panels[2]);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.IndexOf(panels[3]), 1);
        list.Clear();
        QCOMPARE(list.Count(), 0);
        // After Clear no panel is left as a child of the content widget.
        QCOMPARE(area.widget()->children().size(), 0);
    }
};

// QTEST_MAIN builds the application and runs every private slot, calling init before and cleanup
// after each one.
QTEST_MAIN(FrameStripTest)
#include "FrameStripTest.moc"
