// The whole-animation operations of the Animation menu: each item reaches its operation and the
// strip, the size boxes and the preview show the result; the dialogs' previewed numbers; Cancel
// (in a dialog or in the progress window) and errors leave the animation as it was.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"
#include "platform/ui/TImage.h"
#include "tools/CropFormUnit.h"
#include "tools/FrameRateFormUnit.h"
#include "tools/OperationDialog.h"
#include "tools/ProgressFormUnit.h"
#include "tools/ResizeFormUnit.h"
#include "tools/SpeedFormUnit.h"
#include "tools/TOperationProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace fixtures;

namespace {

// Four frames of 8 x 4 at (4, 2), so that the animation is 12 x 6 with a border that never
// changes; the second and third show the same picture. Delays 10, 20, 30, 40 tell them apart.
std::vector<FrameRecipe> BorderedFrames()
{
    // The second and third palettes are equal, so those two frames show the same picture, which is
    // what lets resize and remove-duplicates merge them. Each palette has four entries, matching
    // the four values that the pixel function below can return.
    const std::vector<std::vector<TColor>> colors = {
        {Red, Green, Blue, White}, {Green, Blue, White, Red}, {Green, Blue, White, Red}, {Blue, White, Red, Green}};
    std::vector<FrameRecipe> frames;
    for (size_t i = 0; i < colors.size(); ++i) {
        FrameRecipe recipe;
        recipe.left = 4;
        recipe.top = 2;
        recipe.width = 8;
        recipe.height = 4;
        recipe.colors = colors[i];
        // Diagonal stripes: (x + y) % 4 is always 0 to 3, an index into the frame's four colours.
        recipe.pixel = [](int x, int y) { return (x + y) % 4; };
        // Delays 10, 20, 30 and 40 sum to 100 hundredths, the "now 1.00 s" that the speed and
        // frame-rate previews report.
        recipe.delay = 10 * static_cast<int>(i + 1);
        frames.push_back(recipe);
    }
    return frames;
}

// Converts to QList so that QCOMPARE can set the window's delays against the QList<int> columns of
// the data rows.
QList<int> ListOf(const std::vector<int>& values) { return QList<int>(values.begin(), values.end()); }

// "WidthEdit=6,KeepAspectCheck=0": the number boxes and check boxes of a dialog, by name.
void FillDialog(QDialog& dialog, const QString& values)
{
    // Empty pieces are skipped, so an empty string fills nothing. The value is everything after
    // the first '='.
    for (const QString& pair : values.split(',', Qt::SkipEmptyParts)) {
        const QString name = pair.section('=', 0, 0);
        const QString value = pair.section('=', 1);
        // Spin boxes are looked up first, then double spin boxes, then check boxes, so a name is
        // taken as the first kind that matches.
        if (auto* box = dialog.findChild<QSpinBox*>(name)) {
            box->setValue(value.toInt());
        } else if (auto* factor = dialog.findChild<QDoubleSpinBox*>(name)) {
            factor->setValue(value.toDouble());
        } else if (auto* check = dialog.findChild<QCheckBox*>(name)) {
            // Only "1" checks the box; any other value unchecks it.
            check->setChecked(value == "1");
        } else {
            // QFAIL records the failure and returns from this helper only, so the caller goes on.
            QFAIL(qPrintable("no control " + name));
        }
    }
}

// Runs whileOpen on the operation dialog the command opens, once it is up in its modal loop. A
// dialog still open 20 seconds later is cancelled, so a failed check ends the test instead of
// hanging it.
void WhenDialogOpens(TMainForm& form, std::function<void(TOperationDialog&)> whileOpen)
{
    // A zero-time timer fires only once the event loop runs; the modal loop of the dialog that the
    // command opens runs it. It must therefore be set up before the command is triggered.
    // whileOpen is captured by value because the lambda runs after this call returns.
    QTimer::singleShot(0, &form, [&form, whileOpen] {
        // The dialog is found as a child of the form; with none open, the check fails and the
        // lambda returns.
        auto* dialog = form.findChild<TOperationDialog*>();
        QVERIFY(dialog != nullptr);
        // Parented to the dialog, this timer goes away with it, so it only fires while that dialog
        // still exists.
        QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
        whileOpen(*dialog);
    });
}

// Opens the command's dialog, fills it and presses OK (or Cancel).
void RunWithDialog(TMainForm& form, QAction* item, const QString& values, bool ok = true)
{
    // values and ok are copied because the lambda runs later, inside the dialog's loop.
    WhenDialogOpens(form, [values, ok](TOperationDialog& dialog) {
        FillDialog(dialog, values);
        (ok ? dialog.OkButton : dialog.CancelButton)->click();
    });
    // Returns once the dialog has closed and any operation it started has run.
    item->trigger();
}

// What the window shows of its animation.
struct Shown {
    int width = 0;
    int height = 0;
    QList<int> delays;
    // Stays (0, 0) when the document has no frames.
    QPoint firstOffset;
};

Shown ShownBy(TMainForm& form)
{
    Shown shown{form.AnimationWidth, form.AnimationHeight, ListOf(DocumentDelays(form)), {}};
    // Guards FrameAt(0) on an empty frame list.
    if (form.Document->FrameList().ItemCount() > 0) {
        const TGIFSubImage* first = form.Document->FrameList().FrameAt(0);
        shown.firstOffset = QPoint(first->FrameLeft(), first->FrameTop());
    }
    return shown;
}

// Null when the preview holds no graphic or one that is not a TGIFImage.
TGIFImage* PlayingCopy(TMainForm& form) { return dynamic_cast<TGIFImage*>(form.PreviewImage->Graphic()); }

}  // namespace

class AnimationOperationsTest : public QObject {
    Q_OBJECT

private:
    // A fresh directory for each test, made in init and dropped in cleanup; the test animation is
    // written into it as anim.gif.
    std::unique_ptr<TestConfigDir> dir;

    std::unique_ptr<TMainForm> FormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // May return null, which every caller checks with QVERIFY(form).
        auto form = fixtures::ShownFormWith(dialogs, dir->filePath("anim.gif").toStdString(), frames, {900, 900});
        if (form) {
            // Cleared so that each test can tell an operation that marks the document from a
            // cancel or error that leaves it unmarked.
            form->DocumentModified = false;
        }
        return form;
    }

    // Null when no action has that object name; the data rows name actions such as "ResizeMenu".
    static QAction* Item(TMainForm& form, const QString& name) { return form.findChild<QAction*>(name); }

    // The window shows what the document holds: one panel per frame with its delay, as large as
    // the animation, and the size boxes give the size.
    static void ExpectStripShowsDocument(TMainForm& form)
    {
        // One panel per frame, and each panel holds the document's own frame object at the same
        // place, as well as the same delay.
        QCOMPARE(form.PanelCount(), form.Document->FrameList().ItemCount());
        QCOMPARE(StripDelays(form), DocumentDelays(form));
        for (int i = 0; i < form.PanelCount(); ++i) {
            QCOMPARE(PanelAt(form, i)->Frame, form.Document->FrameList().FrameAt(i));
            QCOMPARE(PanelAt(form, i)->PictureWidth(), form.AnimationWidth);
        }
        // The document, the form's size fields and the width and height boxes must all agree.
        QCOMPARE(form.Document->GetWidth(), form.AnimationWidth);
        QCOMPARE(form.Document->GetHeight(), form.AnimationHeight);
        QCOMPARE(form.WidthEdit->text(), QString::number(form.AnimationWidth));
        QCOMPARE(form.HeightEdit->text(), QString::number(form.AnimationHeight));
    }

private slots:
    void init()
    {
        // The progress window shows at the first report, not after some time.
        TOperationProgress::ShowAfterMilliseconds = 0;
        // Each test starts with a new configuration directory, so settings written by one test
        // cannot reach the next.
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // The global ListBgColor is set to the same value before every test.
        ListBgColor = 0xFF8080;
    }

    void cleanup()
    {
        // Deletes any progress window a test made, so that the next test gets its own; deleting
        // null does nothing.
        delete ProgressForm.data();
        dir.reset();
    }

    // ---- Each item reaches its operation ----

    void itemsChangeTheAnimation_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");  // the values typed into its dialog, if it has one
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<QPoint>("firstOffset");
        QTest::addColumn<QString>("step");  // its name in the Undo item

        // Rows whose delays stay 10, 20, 30, 40. In the resize row, width 6 with the aspect kept
        // halves 12 × 6 to 6 × 3 and moves (4, 2) to (2, 1); the two equal frames merge into one
        // of 20 + 30 = 50.
        const QList<int> same = {10, 20, 30, 40};
        // Resizing optimises the new frames, which merges the two that show the same picture.
        QTest::newRow("resize") << "ResizeMenu" << "WidthEdit=6" << 6 << 3 << QList<int>{10, 50, 40}
                                << QPoint(2, 1) << QString("Resize");
        // Cropping 6 × 3 from (2, 1) moves the frame at (4, 2) to (2, 1). Auto-crop keeps only the
        // 8 × 4 that changes, so the frame lands at (0, 0).
        QTest::newRow("crop") << "CropMenu" << "LeftEdit=2,TopEdit=1,WidthEdit=6,HeightEdit=3" << 6 << 3 << same
                              << QPoint(2, 1) << QString("Crop");
        QTest::newRow("auto-crop") << "AutoCropMenu" << "" << 8 << 4 << same << QPoint(0, 0) << QString("Auto-crop");
        // Clockwise, the frame's left becomes 6 - (2 + 4) = 0 and its top becomes its old left, 4.
        // Anticlockwise, the left becomes the old top, 2, and the top becomes 12 - (4 + 8) = 0.
        QTest::newRow("rotate 90 clockwise") << "RotateRightMenu" << "" << 6 << 12 << same
                                             << QPoint(0, 4) << QString("Rotate");
        QTest::newRow("rotate 90 anticlockwise") << "RotateLeftMenu" << "" << 6 << 12 << same
                                                 << QPoint(2, 0) << QString("Rotate");
        // Turned by 180, 12 - (4 + 8) = 0 and 6 - (2 + 4) = 0 give (0, 0). A horizontal flip
        // changes only the left (to 0) and a vertical flip only the top (to 0).
        QTest::newRow("rotate 180") << "Rotate180Menu" << "" << 12 << 6 << same << QPoint(0, 0) << QString("Rotate");
        QTest::newRow("flip horizontally") << "FlipHorizontalMenu" << "" << 12 << 6 << same
                                           << QPoint(0, 2) << QString("Flip horizontally");
        QTest::newRow("flip vertically") << "FlipVerticalMenu" << "" << 12 << 6 << same
                                         << QPoint(4, 0) << QString("Flip vertically");
        QTest::newRow("reverse") << "ReverseMenu" << "" << 12 << 6 << QList<int>{40, 30, 20, 10}
                                 << QPoint(4, 2) << QString("Reverse");
        // Yo-yo plays forward and then back without repeating either end frame: 10 20 30 40, then
        // 30 20.
        QTest::newRow("yo-yo") << "YoyoMenu" << "" << 12 << 6 << QList<int>{10, 20, 30, 40, 30, 20}
                               << QPoint(4, 2) << QString("Yo-yo");
        // Factor 2 halves each delay. Keeping every 2nd frame sums each pair, 10 + 20 = 30 and 30
        // + 40 = 70, so the total stays 100.
        QTest::newRow("change speed") << "ChangeSpeedMenu" << "FactorEdit=2" << 12 << 6 << QList<int>{5, 10, 15, 20}
                                      << QPoint(4, 2) << QString("Change speed");
        QTest::newRow("reduce frame rate") << "ReduceFrameRateMenu" << "EveryEdit=2" << 12 << 6 << QList<int>{30, 70}
                                           << QPoint(4, 2) << QString("Reduce frame rate");
        QTest::newRow("remove duplicates") << "RemoveDuplicatesMenu" << "" << 12 << 6 << QList<int>{10, 50, 40}
                                           << QPoint(4, 2) << QString("Remove duplicate frames");
    }

    // Runs the command, checks the window, the strip and the preview, then undoes and redoes it,
    // checking the window each time.
    void itemsChangeTheAnimation()
    {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, delays);
        QFETCH(QPoint, firstOffset);
        QFETCH(QString, step);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        const Shown before = ShownBy(*form);
        QCOMPARE(before.width, 12);
        // The preview is started first, so the test can check that it now plays the result instead
        // of the old animation.
        form->PreviewButtonClick();

        QAction* action = Item(*form, item);
        QVERIFY(action != nullptr);
        // With frames loaded, every row's item must be enabled.
        QVERIFY(action->isEnabled());
        // Rows with no dialog values are triggered directly; the others go through their dialog
        // and OK.
        if (dialog.isEmpty()) {
            action->trigger();
        } else {
            RunWithDialog(*form, action, dialog);
        }

        const Shown shown = ShownBy(*form);
        QCOMPARE(shown.width, width);
        QCOMPARE(shown.height, height);
        QCOMPARE(shown.delays, delays);
        QCOMPARE(shown.firstOffset, firstOffset);
        ExpectStripShowsDocument(*form);
        QVERIFY(form->DocumentModified);
        // The preview plays the new animation.
        QVERIFY(form->Playing);
        QVERIFY(PlayingCopy(*form) != nullptr);
        QCOMPARE(PlayingCopy(*form)->GetWidth(), width);
        // The playing copy has as many frames as the expected delays list has entries.
        QCOMPARE(PlayingCopy(*form)->FrameList().ItemCount(), delays.size());
        // The preview is stopped before Undo, so the checks that follow concern only the document
        // and the strip.
        form->StopButtonClick();

        // The operation is one step of the history: Undo gives back the animation as it was, Redo
        // the result.
        QCOMPARE(form->UndoAction->text(), "Undo " + step);
        // Undo must restore the delays, size and first offset recorded before the command.
        form->UndoActionExecute();
        QCOMPARE(ShownBy(*form).delays, before.delays);
        QCOMPARE(ShownBy(*form).width, before.width);
        QCOMPARE(ShownBy(*form).firstOffset, before.firstOffset);
        ExpectStripShowsDocument(*form);
        form->RedoActionExecute();
        QCOMPARE(ShownBy(*form).delays, delays);
        QCOMPARE(ShownBy(*form).height, height);
        QCOMPARE(ShownBy(*form).firstOffset, firstOffset);
        ExpectStripShowsDocument(*form);
        QVERIFY(form->DocumentModified);
        // The scripted dialogs must report an unexpected count of zero and hold no messages.
        QCOMPARE(dialogs.unexpected, 0);
        QVERIFY(dialogs.messages.empty());
    }

    // Resizing makes new colours, reduced as the preferences say for any picture that becomes
    // a frame: with grey scale chosen, only greys.
    void resizeReducesAsThePreferencesSay()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        // The reduction setting is changed on the form before the resize, so the new frames are
        // reduced with it.
        form->Reduction = "GREYSCALE";
        // Doubling the width makes new pixels and colours, which then go through the reduction.
        RunWithDialog(*form, form->ResizeMenu, "WidthEdit=24");
        QCOMPARE(form->AnimationWidth, 24);
        for (int i = 0; i < form->Document->FrameList().ItemCount(); ++i) {
            const TGIFColorMap& colors = form->Document->FrameList().FrameAt(i)->ActiveTable();
            // More than one entry, so that a table of a single colour does not pass by default.
            QVERIFY(colors.EntryCount() > 1);
            for (int c = 0; c < colors.EntryCount(); ++c) {
                const TColor color = colors.ColorAt(c);
                // A grey has equal red, green and blue; the failure message gives the colour in
                // hex.
                QVERIFY2(GetRValue(color) == GetGValue(color) && GetGValue(color) == GetBValue(color),
                         qPrintable(QString::number(color, 16)));
            }
        }
    }

    // ---- Dialogs ----

    void resizeDialogKeepsTheAspectWhenAsked()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        QStringList previews;
        WhenDialogOpens(*form, [&previews](TOperationDialog& dialog) {
            // A reference dynamic_cast throws if the open dialog is not a TResizeForm.
            auto& resize = dynamic_cast<TResizeForm&>(dialog);
            QCOMPARE(resize.WidthEdit->value(), 12);
            QCOMPARE(resize.HeightEdit->value(), 6);
            QVERIFY(resize.KeepAspectCheck->isChecked());
            // With the aspect kept, the ratio is 12 : 6, so width 24 gives height 12, and height 3
            // below gives width 6.
            resize.WidthEdit->setValue(24);
            QCOMPARE(resize.HeightEdit->value(), 12);
            previews << resize.PreviewLabel->text();
            resize.HeightEdit->setValue(3);
            QCOMPARE(resize.WidthEdit->value(), 6);
            // Once the aspect is off, height 5 leaves the width at 6.
            resize.KeepAspectCheck->setChecked(false);
            resize.HeightEdit->setValue(5);
            QCOMPARE(resize.WidthEdit->value(), 6);
            previews << resize.PreviewLabel->text();
            // Cancel: only the preview texts matter here, and the animation stays unchanged.
            resize.CancelButton->click();
        });
        form->ResizeMenu->trigger();
        QCOMPARE(previews, QStringList({"New size: 24 × 12 pixels (now 12 × 6)", "New size: 6 × 5 pixels (now 12 × 6)"}));
    }

    void dialogsOpenWithTheFocusOnTheirFirstField_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("field");
        QTest::newRow("resize") << "ResizeMenu" << "WidthEdit";
        QTest::newRow("crop") << "CropMenu" << "LeftEdit";
        QTest::newRow("speed") << "ChangeSpeedMenu" << "FactorEdit";
        QTest::newRow("frame rate") << "ReduceFrameRateMenu" << "EveryEdit";
    }

    void dialogsOpenWithTheFocusOnTheirFirstField()
    {
        QFETCH(QString, menu);
        QFETCH(QString, field);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        QString focused;
        bool selected = false;
        // Reads the focus and the selected text while the dialog is open, then cancels.
        WhenDialogOpens(*form, [&](TOperationDialog& dialog) {
            QWidget* widget = dialog.focusWidget();
            focused = widget != nullptr ? widget->objectName() : QString();
            // The number is selected (not a suffix such as " frames"), so typing replaces it.
            auto* text = widget != nullptr ? widget->findChild<QLineEdit*>() : nullptr;
            // When there is no line edit, isNumber stays false, so selected stays false.
            bool isNumber = false;
            // Parsed in the current locale, so the selection must be the bare number, without any
            // suffix.
            const double number = text != nullptr ? QLocale().toDouble(text->selectedText(), &isNumber) : 0;
            // The "value" property serves both QSpinBox and QDoubleSpinBox.
            selected = isNumber && number == widget->property("value").toDouble();
            dialog.CancelButton->click();
        });
        // The menu column names the action's object name.
        form->findChild<QAction*>(menu)->trigger();
        QCOMPARE(focused, field);
        QVERIFY2(selected, qPrintable("focus on " + focused));
    }

    void cropDialogShowsTheSizeKept()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        QStringList previews;
        WhenDialogOpens(*form, [&previews](TOperationDialog& dialog) {
            // A 6 × 3 area from (2, 1) lies wholly inside 12 × 6.
            FillDialog(dialog, "LeftEdit=2,TopEdit=1,WidthEdit=6,HeightEdit=3");
            previews << dialog.PreviewLabel->text();
            // From left 2, only 12 - 2 = 10 columns are on screen, so width 100 previews 10 × 3.
            FillDialog(dialog, "WidthEdit=100");  // only the part on the screen is kept
            previews << dialog.PreviewLabel->text();
            // Left 12 equals the width, so no column is left on screen.
            FillDialog(dialog, "LeftEdit=12");
            previews << dialog.PreviewLabel->text();
            dialog.CancelButton->click();
        });
        form->CropMenu->trigger();
        QCOMPARE(previews, QStringList({"New size: 6 × 3 pixels (now 12 × 6)", "New size: 10 × 3 pixels (now 12 × 6)",
                                        "The area lies outside the animation (12 × 6)"}));
    }

    void speedDialogShowsTheNewPlayingTime_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("preview");
        // 100 hundredths at twice the speed gives 50 (0.50 s); at half speed it gives 200 (2.00
        // s).
        QTest::newRow("all, twice as fast") << QList<int>{} << 2.0 << "All 4 frames"
                                            << "Playing time: 0.50 s (now 1.00 s)";
        QTest::newRow("all, half as fast") << QList<int>{} << 0.5 << "All 4 frames"
                                           << "Playing time: 2.00 s (now 1.00 s)";
        // 0.05 s at 20 times as fast: no delay goes below 2 hundredths, which plays as stored.
        QTest::newRow("all, no delay below 2") << QList<int>{} << 20.0 << "All 4 frames"
                                               << "Playing time: 0.08 s (now 1.00 s)";
        // A single selected panel counts as all frames.
        QTest::newRow("one selected means all") << QList<int>{1} << 2.0 << "All 4 frames"
                                                << "Playing time: 0.50 s (now 1.00 s)";
        // Only frames 0 and 3 change: 10 and 40 halve to 5 and 20, and 5 + 20 + 30 + 20 = 75, so
        // 0.75 s.
        QTest::newRow("two selected") << QList<int>{0, 3} << 2.0 << "The 2 selected frames"
                                      << "Playing time: 0.75 s (now 1.00 s)";
    }

    void speedDialogShowsTheNewPlayingTime()
    {
        QFETCH(QList<int>, selected);
        QFETCH(double, factor);
        QFETCH(QString, frames);
        QFETCH(QString, preview);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        // Ctrl-clicks add each listed panel to the selection; an empty list selects nothing.
        for (int index : selected) {
            ClickTitle(PanelAt(*form, index), Qt::ControlModifier);
        }
        QString shownFrames;
        QString shownPreview;
        WhenDialogOpens(*form, [&](TOperationDialog& dialog) {
            auto& speed = dynamic_cast<TSpeedForm&>(dialog);
            speed.FactorEdit->setValue(factor);
            shownFrames = speed.FramesLabel->text();
            shownPreview = speed.PreviewLabel->text();
            speed.OkButton->click();
        });
        form->ChangeSpeedMenu->trigger();
        QCOMPARE(shownFrames, frames);
        QCOMPARE(shownPreview, preview);
        // What the dialog promised is what plays.
        const int64_t playingTime = Animation::FromDocument(*form->Document).PlayingTime();
        // The preview is cut at " (", dropping the "(now ...)" part, and compared with the same
        // formatting of the real time.
        QCOMPARE(QStringLiteral("Playing time: %1").arg(TOperationDialog::PlayingTimeText(playingTime)),
                 preview.section(" (", 0, 0));
    }

    void frameRateDialogShowsTheFramesKept_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<QString>("preview");
        // Every 3rd of four frames keeps frames 0 and 3, so 2 are kept; every 4th keeps only frame
        // 0. The playing time stays 1.00 s in each case.
        QTest::newRow("every 2nd") << 2 << "Frames kept: 2 of 4, playing time stays 1.00 s";
        QTest::newRow("every 3rd") << 3 << "Frames kept: 2 of 4, playing time stays 1.00 s";
        QTest::newRow("every 4th") << 4 << "Frames kept: 1 of 4, playing time stays 1.00 s";
    }

    void frameRateDialogShowsTheFramesKept()
    {
        QFETCH(int, every);
        QFETCH(QString, preview);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        QString shown;
        int largest = 0;
        WhenDialogOpens(*form, [&](TOperationDialog& dialog) {
            auto& rate = dynamic_cast<TFrameRateForm&>(dialog);
            // The largest step offered equals the frame count, 4.
            largest = rate.EveryEdit->maximum();
            rate.EveryEdit->setValue(every);
            shown = rate.PreviewLabel->text();
            rate.OkButton->click();
        });
        form->ReduceFrameRateMenu->trigger();
        QCOMPARE(shown, preview);
        QCOMPARE(largest, 4);
        // Word 2 of "Frames kept: N of 4" is N, which must equal the panel count after OK.
        QCOMPARE(form->PanelCount(), preview.section(' ', 2, 2).toInt());
    }

    // ---- The selection ----

    void reverseWorksOnTheSelectionWhenSeveralAreSelected()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        // A plain click selects panel 1 alone; the Ctrl-clicks then add panels 2 and 3.
        ClickTitle(PanelAt(*form, 1));
        ClickTitle(PanelAt(*form, 2), Qt::ControlModifier);
        ClickTitle(PanelAt(*form, 3), Qt::ControlModifier);
        QCOMPARE(form->SelectedPanelCount(), 3);
        // Reverse is offered in the panel context menu too.
        QVERIFY(form->PanelContextMenu->actions().contains(form->ReverseMenu));

        form->ReverseMenu->trigger();
        // Only the selected 20, 30, 40 reverse; frame 0 keeps its place and delay.
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 40, 30, 20}));
        ExpectStripShowsDocument(*form);
        // The same places stay selected, ready for the next command.
        QCOMPARE(form->SelectedPanelCount(), 3);
        QVERIFY(!PanelAt(*form, 0)->Selected());
    }

    // ---- Nothing changes ----

    void cancelInADialogChangesNothing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("resize") << "ResizeMenu" << "WidthEdit=6";
        QTest::newRow("crop") << "CropMenu" << "WidthEdit=6";
        QTest::newRow("change speed") << "ChangeSpeedMenu" << "FactorEdit=3";
        QTest::newRow("reduce frame rate") << "ReduceFrameRateMenu" << "EveryEdit=2";
    }

    void cancelInADialogChangesNothing()
    {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        // The frame pointer is kept, so the test can tell that the frame object was not replaced,
        // not merely that it looks the same.
        const TGIFSubImage* first = form->Document->FrameList().FrameAt(0);
        // false presses Cancel instead of OK.
        RunWithDialog(*form, Item(*form, item), dialog, false);
        QCOMPARE(form->Document->FrameList().FrameAt(0), first);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30, 40}));
        QVERIFY(!form->DocumentModified);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Cancel in the progress window stops the resize half-way; the animation stays as it was and
    // the window, modal while it ran, goes back to serving the insertions.
    void cancelInTheProgressWindowChangesNothing()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        const TGIFSubImage* first = form->Document->FrameList().FrameAt(0);
        // The progress window serving this form is fetched before the command runs, so the
        // connection below is made in time.
        TProgressForm& progress = ProgressWindow(form.get());
        bool wasModal = false;
        QString caption;
        // At the first progress report, modality and caption are recorded before Cancel is
        // pressed, since the click ends the run.
        QObject::connect(progress.Progress, &QProgressBar::valueChanged, &progress, [&] {
            wasModal = progress.isModal();
            caption = progress.Label1->text();
            progress.Button1->click();
        });

        // Width 24 gives the resize work to report on before it is stopped.
        RunWithDialog(*form, form->ResizeMenu, "WidthEdit=24");
        QCOMPARE(caption, QString("Resize..."));
        QVERIFY(wasModal);
        QCOMPARE(form->Document->FrameList().FrameAt(0), first);
        QCOMPARE(ShownBy(*form).width, 12);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30, 40}));
        ExpectStripShowsDocument(*form);
        QVERIFY(!form->DocumentModified);
        // After the run, the window is hidden and no longer modal.
        QVERIFY(!progress.isVisible());
        QVERIFY(!progress.isModal());
        QVERIFY(dialogs.messages.empty());
    }

    void cropOutsideTheAnimationIsAnErrorThatKeepsIt()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        // The answer is set up before the crop, so the error message that follows gets OK.
        dialogs.AnswerMessage(TModalResult::mrOk);
        // Left 20 is beyond the width of 12, so the area is off the animation.
        RunWithDialog(*form, form->CropMenu, "LeftEdit=20");
        // Exactly one message: the crop error.
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].Text), QString("The crop area lies outside the animation."));
        QCOMPARE(ShownBy(*form).width, 12);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30, 40}));
        ExpectStripShowsDocument(*form);
        QVERIFY(!form->DocumentModified);
    }

    // An operation with nothing to do (the animation changes everywhere, no two frames alike)
    // makes no change: the document stays unmodified.
    void nothingToDoIsNoChange_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("auto-crop") << "AutoCropMenu";
        QTest::newRow("remove duplicates") << "RemoveDuplicatesMenu";
    }

    void nothingToDoIsNoChange()
    {
        QFETCH(QString, item);
        ScriptedDialogs dialogs;
        // Frames that differ everywhere leave auto-crop and duplicate removal with nothing to do.
        auto form = FormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        const TGIFSubImage* first = form->Document->FrameList().FrameAt(0);
        Item(*form, item)->trigger();
        // The same frame object and no modified mark show that no change was made.
        QCOMPARE(form->Document->FrameList().FrameAt(0), first);
        QVERIFY(!form->DocumentModified);
    }

    // Pick mode reaches into the frames an operation replaces: it ends, as with Undo.
    void anOperationEndsPickMode()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, BorderedFrames());
        QVERIFY(form);
        // Panel 0 is selected, its settings are shown and the commands are updated, and only then
        // is the pick button clicked.
        PanelAt(*form, 0)->SetSelected(true);
        form->ShowFrameSettings();
        form->UpdateCommands();
        QTest::mouseClick(form->PickButton, Qt::LeftButton);
        QVERIFY(form->PickMode);
        // A whole-animation operation replaces the frames that pick mode reaches into.
        form->FlipHorizontalMenu->trigger();
        QVERIFY(!form->PickMode);
        QVERIFY(!form->PickButton->isChecked());
        ExpectStripShowsDocument(*form);
        QCOMPARE(dialogs.unexpected, 0);
    }

    void itemsWaitForFrames()
    {
        // A form with no animation loaded.
        TMainForm form;
        // A representative set of whole-animation items, each checked under its own name.
        for (QAction* item : {form.ResizeMenu, form.CropMenu, form.AutoCropMenu, form.RotateRightMenu,
                              form.FlipHorizontalMenu, form.ReverseMenu, form.YoyoMenu, form.ChangeSpeedMenu,
                              form.ReduceFrameRateMenu, form.RemoveDuplicatesMenu}) {
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        }
        // The Rotate entry is disabled too.
        QVERIFY(!form.RotateMenu->isEnabled());
    }
};

// Creates the application object and runs every private slot, calling init before and cleanup
// after each.
QTEST_MAIN(AnimationOperationsTest)
#include "AnimationOperationsTest.moc"
