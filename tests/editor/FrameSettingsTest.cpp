// The "General GIF settings" and "Frame settings" groups: what they show for the selection, the
// numbers typed into them with their fall-backs and limits, the arrows, "Apply to all", and the
// animation size that follows the frames.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"
#include "editor/TUpDown.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TShape.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace fixtures;

namespace {

// Replaces the edit's text by typing, as a user does after selecting all of it.
void Type(QLineEdit* edit, const QString& text)
{
    // Selecting all first makes the keystrokes replace the old text. keyClicks then types one
    // character at a time, so every step between, such as "7", "70" and "700", goes through the
    // edit's change handling.
    edit->selectAll();
    if (text.isEmpty()) {
        // No characters can be clicked for empty text, so Delete removes the selected text
        // instead.
        QTest::keyClick(edit, Qt::Key_Delete);
        return;
    }
    QTest::keyClicks(edit, text);
}

// What the playing preview shows of an edit's value: the first frame's left, top or delay, or the
// loop count, in the copy the preview plays; -1 when nothing plays.
int PreviewValue(TMainForm& form, QLineEdit* edit)
{
    // The preview plays its own copy of the document. Reading from that copy shows whether an edit
    // reached the animation being played, and not only the document.
    auto* copy = dynamic_cast<TGIFImage*>(form.PreviewImage->Graphic());
    if (copy == nullptr || copy->FrameList().ItemCount() == 0) {
        return -1;
    }
    TGIFSubImage* first = copy->FrameList().FrameAt(0);
    if (edit == form.LeftEdit) {
        return first->FrameLeft();
    }
    if (edit == form.TopEdit) {
        return first->FrameTop();
    }
    if (edit == form.DelayEdit) {
        return first->ControlExtension()->DelayTime();
    }
    // The loop count is found as a loop extension among the first frame's extensions. A copy
    // without one yields -1, the same as when nothing plays.
    for (int i = 0; i < first->ExtensionItems().ItemCount(); ++i) {
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(first->ExtensionItems().ExtensionAt(i))) {
            return loop->LoopCount();
        }
    }
    return -1;
}

// Finds one of the four value edits by object name, so data rows can name the edit as a string.
// Any other name gives nullptr.
QLineEdit* EditNamed(TMainForm& form, const QString& name)
{
    for (QLineEdit* edit : {form.LeftEdit, form.TopEdit, form.DelayEdit, form.LoopsEdit}) {
        if (edit->objectName() == name) {
            return edit;
        }
    }
    return nullptr;
}

// A click on the upper (up) or lower (down) arrow.
void ClickArrow(TUpDown* arrows, TUDBtnType button)
{
    // The click lands near the top edge for the upper arrow and 3 pixels above the bottom for the
    // lower one, horizontally centred in the control.
    const int y = button == TUDBtnType::btNext ? 2 : arrows->height() - 3;
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, y));
}

}  // namespace

class FrameSettingsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    std::unique_ptr<TMainForm> ShownFormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // Uses this file's own file name in the per-test directory.
        return fixtures::ShownFormWith(dialogs, dir->filePath("settings.gif").toStdString(), frames, {900, 900});
    }

    // A window whose first frame is selected alone.
    std::unique_ptr<TMainForm> FormWithFirstSelected(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        auto form = ShownFormWith(dialogs, frames);
        if (form) {
            // The click has no modifier, so frame 0 is selected alone and becomes current. The
            // modified flag is cleared after the click, so tests only see their own edits.
            ClickTitle(PanelAt(*form, 0));
            form->DocumentModified = false;
        }
        return form;
    }

    // Two frames, the first selected alone, a loop count instead of "Infinite", the preview playing.
    std::unique_ptr<TMainForm> PlayingWithLoopCount(ScriptedDialogs& dialogs)
    {
        std::vector<FrameRecipe> frames = NumberedFrames(2);
        // A loop count of 1 gives the frames a loop setting that PreviewValue can read back.
        frames[0].loops = 1;
        auto form = FormWithFirstSelected(dialogs, frames);
        if (form) {
            // Unticking Infinite enables the loops box. The preview starts only after that, so it
            // plays with a loop count and not with infinite looping.
            form->InfCheck->setChecked(false);
            form->PreviewButtonClick();
        }
        return form;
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

    // ---- Showing the selection ----

    void oneSelectedFrameIsShown()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(2);
        frames[1].left = 3;
        frames[1].top = 2;
        frames[1].width = 6;
        frames[1].height = 4;
        frames[1].delay = 45;
        frames[1].transparent = true;
        frames[1].transparentIndex = 2;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        form->DocumentModified = false;
        // The panel is clicked only after the flag is cleared, so the checks below prove that
        // showing a frame marks nothing as modified.
        ClickTitle(PanelAt(*form, 1));

        QCOMPARE(form->CurrentFrame, 1);
        QCOMPARE(form->LeftEdit->text(), QString("3"));
        QCOMPARE(form->TopEdit->text(), QString("2"));
        QCOMPARE(form->DelayEdit->text(), QString("45"));
        QVERIFY(form->TranspCheck->isChecked());
        // The colour sample shows the frame's transparent colour as a solid brush. The next test
        // shows the cross-hatched brush used when no single frame is current.
        QCOMPARE(form->TransparentShape->BrushColor(), PanelAt(*form, 1)->GetTransparentColor());
        QCOMPARE(form->TransparentShape->BrushStyle(), TShape::TBrushStyle::bsSolid);
        QVERIFY(!form->PrevCheck->isChecked());
        QCOMPARE(form->PaletteGroupBox->title(), QString("Palette (local)"));
        for (QWidget* control : std::initializer_list<QWidget*>{form->LeftEdit, form->TopEdit, form->DelayEdit,
                                                                form->TranspCheck, form->PrevCheck, form->PickButton,
                                                                form->LeftUpDown, form->TopUpDown, form->DelayUpDown}) {
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        }
        // Showing a frame changes neither the frame nor the document.
        QVERIFY(!form->DocumentModified);
        QCOMPARE(PanelAt(*form, 1)->Frame->FrameLeft(), 3);
        QCOMPARE(PanelAt(*form, 1)->GetDelay(), 45);
        QVERIFY(PanelAt(*form, 1)->GetTransparent());
    }

    void twoSelectedFramesDisableTheFrameSettings()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(3));
        QVERIFY(form);
        // Ctrl-clicking a second frame leaves no current frame, so every per-frame control is
        // disabled.
        ClickTitle(PanelAt(*form, 2), Qt::ControlModifier);
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(!form->LeftEdit->isEnabled());
        QVERIFY(!form->TranspCheck->isEnabled());
        QVERIFY(!form->PrevCheck->isEnabled());
        QVERIFY(!form->PickButton->isEnabled());
        QCOMPARE(form->TransparentShape->BrushStyle(), TShape::TBrushStyle::bsDiagCross);
        QCOMPARE(form->PaletteGroupBox->title(), QString("Palette"));

        // "Apply to all" stays clickable but does nothing.
        QVERIFY(form->ApplyDelayButton->isEnabled());
        QTest::mouseClick(form->ApplyDelayButton, Qt::LeftButton);
        QTest::mouseClick(form->ApplyTranspButton, Qt::LeftButton);
        // The delays are unchanged after both Apply clicks, because neither button has a current
        // frame to copy from.
        QCOMPARE(StripDelays(*form), std::vector<int>({10, 20, 30}));
        QVERIFY(!form->DocumentModified);
    }

    // The delay box sets every selected frame at once, one step of the undo history.
    void severalSelectedFramesShareTheDelayBox()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(4));
        QVERIFY(form);
        ClickTitle(PanelAt(*form, 2), Qt::ControlModifier);
        QVERIFY(form->DelayEdit->isEnabled());
        QVERIFY(form->DelayUpDown->isEnabled());
        // The box stays blank because the two selected delays, 10 and 30, differ.
        QCOMPARE(form->DelayEdit->text(), QString());  // 10 and 30 differ

        Type(form->DelayEdit, "4");
        // Frames 0 and 2 change and the unselected frames 1 and 3 keep 20 and 40.
        QCOMPARE(StripDelays(*form), std::vector<int>({4, 20, 4, 40}));
        Type(form->DelayEdit, "45");
        QCOMPARE(StripDelays(*form), std::vector<int>({45, 20, 45, 40}));
        QVERIFY(form->DocumentModified);

        // Shared now: shown when the selection is made again.
        ClickTitle(PanelAt(*form, 1));
        ClickTitle(PanelAt(*form, 0));
        ClickTitle(PanelAt(*form, 2), Qt::ControlModifier);
        QCOMPARE(form->DelayEdit->text(), QString("45"));

        form->UndoAction->trigger();
        QCOMPARE(StripDelays(*form), std::vector<int>({10, 20, 30, 40}));
        // One undo restores all four original delays and leaves nothing else to undo. The typing
        // of "4" and then "45" did not leave separate history entries behind.
        QVERIFY(!form->UndoAction->isEnabled());
        QCOMPARE(dialogs.unexpected, 0);
    }

    // ---- Offset ----

    void typedOffsets_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("left");  // from 4
        QTest::addColumn<int>("top");   // from 0
        // The same text goes into Left and then Top, so a single row checks both fields. Left
        // starts at 4 and top at 0.
        QTest::newRow("a number") << "7" << 7 << 7;
        // Typing "-5" reaches the offset as "-" and then "-5", and both end up as 0.
        QTest::newRow("negative becomes 0") << "-5" << 0 << 0;
        QTest::newRow("not a number keeps the offset") << "abc" << 4 << 0;
        QTest::newRow("empty keeps the offset") << "" << 4 << 0;
        // The last digit would take the frame past the largest GIF screen (65535): 7000 stays.
        QTest::newRow("70000 stops before the largest screen") << "70000" << 7000 << 7000;
    }

    void typedOffsets()
    {
        QFETCH(QString, typed);
        QFETCH(int, left);
        QFETCH(int, top);
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].left = 4;
        auto form = FormWithFirstSelected(dialogs, frames);
        QVERIFY(form);
        Type(form->LeftEdit, typed);
        TGIFSubImage* frame = PanelAt(*form, 0)->Frame;
        QCOMPARE(frame->FrameLeft(), left);
        // The default frame is 16 pixels wide and 8 high. The animation is then the offset plus
        // that size, for example 7 + 16 = 23.
        QCOMPARE(form->AnimationWidth, left + 16);
        QCOMPARE(form->Document->GetWidth(), left + 16);
        QCOMPARE(form->WidthEdit->text(), QString::number(left + 16));
        // Every key press counts as a change.
        QVERIFY(form->DocumentModified);

        // Top is the same, with its own field.
        Type(form->TopEdit, typed);
        QCOMPARE(frame->FrameTop(), top);
        QCOMPARE(form->AnimationHeight, top + 8);
        QVERIFY(dialogs.messages.empty());
    }

    void movingTheOnlyFrameResizesTheAnimation()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, std::vector<FrameRecipe>(1));
        QVERIFY(form);
        QCOMPARE(form->AnimationWidth, 16);
        Type(form->LeftEdit, "20");
        // Moving the only frame to left 20 widens the animation to 20 + 16 = 36, and the panel's
        // picture follows.
        QCOMPARE(form->AnimationWidth, 36);
        QCOMPARE(PanelAt(*form, 0)->PictureWidth(), 36);
        // Moving it back to 0 shrinks the animation again, so the size is recalculated from the
        // frames, not only grown.
        Type(form->LeftEdit, "0");
        QCOMPARE(form->AnimationWidth, 16);
        QCOMPARE(form->Document->GetWidth(), 16);
        Type(form->TopEdit, "5");
        QCOMPARE(form->AnimationHeight, 13);
        QCOMPARE(form->HeightEdit->text(), QString("13"));
        QCOMPARE(PanelAt(*form, 0)->PictureHeight(), 13);
        // A panel's height is the title, the picture height (13 = 5 + 8), the delay line and a
        // further 14 pixels.
        QCOMPARE(PanelAt(*form, 0)->height(),
                 PanelAt(*form, 0)->TitleHeight() + 13 + PanelAt(*form, 0)->DelayLineHeight() + 14);
    }

    void offsetArrows()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].left = 1;
        frames[0].top = 99;
        auto form = FormWithFirstSelected(dialogs, frames);
        QVERIFY(form);
        TGIFSubImage* frame = PanelAt(*form, 0)->Frame;

        ClickArrow(form->LeftUpDown, TUDBtnType::btPrev);
        QCOMPARE(form->LeftEdit->text(), QString("0"));
        QCOMPARE(frame->FrameLeft(), 0);
        QVERIFY(form->DocumentModified);
        // The left arrows stop at 0, so a second click down leaves the value unchanged.
        ClickArrow(form->LeftUpDown, TUDBtnType::btPrev);  // never below 0
        QCOMPARE(form->LeftEdit->text(), QString("0"));
        ClickArrow(form->LeftUpDown, TUDBtnType::btNext);
        QCOMPARE(frame->FrameLeft(), 1);

        // The top arrows stop at 100.
        ClickArrow(form->TopUpDown, TUDBtnType::btNext);
        QCOMPARE(frame->FrameTop(), 100);
        ClickArrow(form->TopUpDown, TUDBtnType::btNext);
        QCOMPARE(frame->FrameTop(), 100);
        ClickArrow(form->TopUpDown, TUDBtnType::btPrev);
        QCOMPARE(frame->FrameTop(), 99);

        // Text that is no number steps from 0.
        Type(form->LeftEdit, "x");
        // Text that is not a number counts as 0 for the arrows, so one click up shows 1.
        ClickArrow(form->LeftUpDown, TUDBtnType::btNext);
        QCOMPARE(form->LeftEdit->text(), QString("1"));
    }

    // ---- Delay ----

    void typedDelays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("delay");
        QTest::newRow("a number") << "25" << 25;
        // A 25-fps GIF's delays of 4 could not be typed back: 3 became 10.
        QTest::newRow("below 10 as typed") << "4" << 4;
        QTest::newRow("two, the fastest browsers show") << "2" << 2;
        QTest::newRow("zero as typed") << "0" << 0;
        // Text that is not a number leaves the frame's delay of 40 untouched.
        QTest::newRow("not a number keeps the delay") << "soon" << 40;
        // Once its low 16 bits (4464); the box now shows the longest delay the frame holds.
        QTest::newRow("70000 becomes the longest") << "70000" << 65535;
    }

    void typedDelays()
    {
        QFETCH(QString, typed);
        QFETCH(int, delay);
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].delay = 40;
        auto form = FormWithFirstSelected(dialogs, frames);
        QVERIFY(form);
        Type(form->DelayEdit, typed);
        QCOMPARE(PanelAt(*form, 0)->GetDelay(), delay);
        QVERIFY(form->DocumentModified);
        // The box's text is not checked for the "soon" row, because only the kept delay matters
        // there.
        if (typed != "soon") {
            QCOMPARE(form->DelayEdit->text(), QString::number(delay));
        }
        // The status bar warning appears exactly when the resulting delay is below 2. In these
        // rows that is the 0 row.
        QCOMPARE(form->statusBar()->currentMessage().contains("Browsers show a delay of 0 or 1"), delay < 2);
    }

    void delayArrows_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("after");
        // The arrows step by 10: 15 minus 10 gives 5.
        QTest::newRow("down from 15 gives 5") << "15" << int(TUDBtnType::btPrev) << "5";
        // Stepping down from 10 would give 0, but the arrows stop at 2.
        QTest::newRow("down from 10 stops at 2") << "10" << int(TUDBtnType::btPrev) << "2";
        // 65535 is the top of the range, so the up arrow leaves it there.
        QTest::newRow("up at the longest stays") << "65535" << int(TUDBtnType::btNext) << "65535";
        QTest::newRow("down from 30 gives 20") << "30" << int(TUDBtnType::btPrev) << "20";
        QTest::newRow("up from 15 gives 25") << "15" << int(TUDBtnType::btNext) << "25";
    }

    void delayArrows()
    {
        QFETCH(QString, shown);
        QFETCH(int, button);
        QFETCH(QString, after);
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, std::vector<FrameRecipe>(1));
        QVERIFY(form);
        // The starting value is typed in, and the arrow then steps from the text shown.
        Type(form->DelayEdit, shown);
        ClickArrow(form->DelayUpDown, TUDBtnType(button));
        QCOMPARE(form->DelayEdit->text(), after);
        QCOMPARE(PanelAt(*form, 0)->GetDelay(), after.toInt());
    }

    void applyDelayToAll()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        // Frame 2 (delay 30) is made current, and its delay is what Apply copies to all four
        // frames.
        ClickTitle(PanelAt(*form, 2));
        form->DocumentModified = false;
        QTest::mouseClick(form->ApplyDelayButton, Qt::LeftButton);
        QCOMPARE(StripDelays(*form), std::vector<int>({30, 30, 30, 30}));
        QVERIFY(form->DocumentModified);
    }

    // ---- Loops and comment ----

    void loopArrowsNeverShowLessThanOne()
    {
        ScriptedDialogs dialogs;
        // A bare form without the fixture has no frames. Only the loop controls matter here.
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.InfCheck, Qt::LeftButton);
        QVERIFY(!form.InfCheck->isChecked());
        QVERIFY(form.LoopsEdit->isEnabled());
        // Unticking Infinite starts the loop setting at 1.
        QCOMPARE(form.LoopSetting, 1);

        // The loop arrows stop at 1, so the click down leaves "1". Two clicks up then give 3.
        ClickArrow(form.LoopsUpDown, TUDBtnType::btPrev);
        QCOMPARE(form.LoopsEdit->text(), QString("1"));
        ClickArrow(form.LoopsUpDown, TUDBtnType::btNext);
        ClickArrow(form.LoopsUpDown, TUDBtnType::btNext);
        QCOMPARE(form.LoopsEdit->text(), QString("3"));
        QCOMPARE(form.LoopSetting, 3);
        QVERIFY(form.DocumentModified);

        Type(form.LoopsEdit, "abc");
        // Text that is not a number sets the loop setting to 1.
        QCOMPARE(form.LoopSetting, 1);
        Type(form.LoopsEdit, "-4");
        // A typed negative number is stored as typed. The next click up then shows 1, the arrows'
        // lowest value, rather than -3.
        QCOMPARE(form.LoopSetting, -4);
        ClickArrow(form.LoopsUpDown, TUDBtnType::btNext);
        QCOMPARE(form.LoopsEdit->text(), QString("1"));

        // Infinite loops for ever whatever the box shows.
        Type(form.LoopsEdit, "12");
        QTest::mouseClick(form.InfCheck, Qt::LeftButton);
        // Ticking Infinite sets the stored setting to 0 and disables the box, which keeps the 12
        // for a later untick.
        QCOMPARE(form.LoopSetting, 0);
        QVERIFY(!form.LoopsEdit->isEnabled());
        QVERIFY(!form.LoopsUpDown->isEnabled());
        QCOMPARE(form.LoopsEdit->text(), QString("12"));
    }

    void typingACommentModifiesTheAnimation()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        QVERIFY(!form.DocumentModified);
        // Even a form that was never shown marks itself modified while a comment is being typed.
        QTest::keyClicks(form.CommentEdit, "hi");
        QVERIFY(form.DocumentModified);
    }

    // ---- Edits and the playing preview ----

    // The preview plays what the edit shows, not what it showed one key press before.
    void typedValuesReachThePreview_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Left") << "LeftEdit" << "12";
        QTest::newRow("Top") << "TopEdit" << "34";
        QTest::newRow("Delay time") << "DelayEdit" << "35";
        QTest::newRow("Number of loops") << "LoopsEdit" << "25";
    }

    void typedValuesReachThePreview()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        ScriptedDialogs dialogs;
        auto form = PlayingWithLoopCount(dialogs);
        QVERIFY(form);
        QVERIFY(form->Playing);
        QLineEdit* box = EditNamed(*form, edit);
        Type(box, typed);
        // The value in the playing copy must equal the full typed number. A preview that lagged
        // one key press behind would still hold the value before the last digit.
        QCOMPARE(PreviewValue(*form, box), typed.toInt());
        QVERIFY(form->DocumentModified);
    }

    // Paste and undo from the edit's own menu change the text without a key press.
    void changesWithoutAKeyPressCount_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("paste a delay") << "DelayEdit" << "paste" << 42;
        // The typed "77" is undone back to "10", the first frame's delay. The loop count row
        // undoes to 1 in the same way, the loop count set by PlayingWithLoopCount.
        QTest::newRow("undo a delay") << "DelayEdit" << "undo" << 10;
        QTest::newRow("paste a left") << "LeftEdit" << "paste" << 42;
        QTest::newRow("undo a loop count") << "LoopsEdit" << "undo" << 1;
    }

    void changesWithoutAKeyPressCount()
    {
        QFETCH(QString, edit);
        QFETCH(QString, how);
        QFETCH(int, expected);
        ScriptedDialogs dialogs;
        auto form = PlayingWithLoopCount(dialogs);
        QVERIFY(form);
        QLineEdit* box = EditNamed(*form, edit);
        if (how == "paste") {
            QGuiApplication::clipboard()->setText("42");
            box->selectAll();
            // The flag is cleared just before the paste or undo, so it can only be set again by
            // the change that follows without a key press.
            form->DocumentModified = false;
            box->paste();
        } else {
            Type(box, "77");
            form->DocumentModified = false;
            box->undo();
        }
        QCOMPARE(box->text(), QString::number(expected));
        QVERIFY(form->DocumentModified);
        QCOMPARE(PreviewValue(*form, box), expected);
    }

    // ---- Transparency and disposal ----

    void transparentCheckSetsTheFlag()
    {
        ScriptedDialogs dialogs;
        auto form = FormWithFirstSelected(dialogs, NumberedFrames(2));
        QVERIFY(form);
        // Only the current frame, panel 0, gets the transparency flag. Panel 1 stays opaque, and a
        // second click clears the flag again.
        QTest::mouseClick(form->TranspCheck, Qt::LeftButton);
        QVERIFY(PanelAt(*form, 0)->GetTransparent());
        QVERIFY(PanelAt(*form, 0)->Frame->HasTransparency());
        QVERIFY(form->DocumentModified);
        QVERIFY(!PanelAt(*form, 1)->GetTransparent());
        QTest::mouseClick(form->TranspCheck, Qt::LeftButton);
        QVERIFY(!PanelAt(*form, 0)->GetTransparent());
    }

    void applyTransparencyToAll()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(3);
        // Frame 0's transparent colour is index 1, 0x123456. Frame 1 already holds that colour at
        // index 0, and frame 2 lacks it.
        frames[0].colors = {0x000000, 0x123456, 0xFFFFFF};
        frames[0].pixel = [](int x, int) { return x % 3; };
        frames[0].transparent = true;
        frames[0].transparentIndex = 1;
        frames[1].colors = {0x123456, 0x00FF00};
        frames[1].pixel = [](int x, int) { return x % 2; };
        frames[2].colors = {0x00FF00, 0xFF0000};  // lacks the colour
        frames[2].pixel = [](int x, int) { return x % 2; };
        auto form = FormWithFirstSelected(dialogs, frames);
        QVERIFY(form);
        QTest::mouseClick(form->ApplyTranspButton, Qt::LeftButton);
        QVERIFY(dialogs.messages.empty());
        for (int i = 0; i < 3; ++i) {
            TImagePanel* panel = PanelAt(*form, i);
            QVERIFY(panel->GetTransparent());
            QCOMPARE(panel->GetTransparentColor(), TColor(0x123456));
        }
        // Frame 2's table grows from 2 to 3 entries to take the transparent colour it lacked.
        QCOMPARE(PanelAt(*form, 2)->Frame->ActiveTable().EntryCount(), 3);
        QVERIFY(form->DocumentModified);
    }

    void applyTransparencyStopsAtAFullTable()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(3);
        frames[0].colors = {0x000000, 0xABCDEF};
        frames[0].transparent = true;
        frames[0].transparentIndex = 1;
        frames[0].pixel = [](int x, int) { return x % 2; };
        frames[1].colors.clear();
        // Frame 1 gets 256 distinct colours, and its 32 x 8 pixels with index x + 32 * y use each
        // of them once (0 to 255). No slot is left for 0xABCDEF.
        for (int i = 0; i < 256; ++i) {
            frames[1].colors.push_back(RGBColor(static_cast<uint8_t>(i), 1, 2));
        }
        frames[1].pixel = [](int x, int y) { return x + 32 * y; };  // every colour in use
        frames[1].width = 32;
        frames[1].height = 8;
        auto form = FormWithFirstSelected(dialogs, frames);
        QVERIFY(form);
        QCOMPARE(PanelAt(*form, 1)->Frame->ActiveTable().EntryCount(), 256);
        QTest::mouseClick(form->ApplyTranspButton, Qt::LeftButton);
        // The full table raises exactly one error message, and applying stops at that frame.
        QCOMPARE(int(dialogs.messages.size()), 1);
        QCOMPARE(dialogs.messages[0].Text, std::string("Color table overflow."));
        // The frames before the full one keep what they got; the one after is untouched.
        QVERIFY(PanelAt(*form, 0)->GetTransparent());
        QVERIFY(!PanelAt(*form, 2)->GetTransparent());
    }

    void disposalCheck()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(2);
        // Frame 0 starts with disposal 2. Frame 1 has no control extension at all.
        frames[0].disposal = 2;
        frames[1].withControl = false;
        auto form = FormWithFirstSelected(dialogs, frames);
        QVERIFY(form);
        QVERIFY(form->PrevCheck->isChecked());
        QCOMPARE(PanelAt(*form, 0)->GetDisposal(), 2);  // shown, not rewritten

        QTest::mouseClick(form->PrevCheck, Qt::LeftButton);
        // Unticking the box stores 0. Ticking it again stores 3, not the original 2.
        QCOMPARE(PanelAt(*form, 0)->GetDisposal(), 0);
        QTest::mouseClick(form->PrevCheck, Qt::LeftButton);
        QCOMPARE(PanelAt(*form, 0)->GetDisposal(), 3);
        QVERIFY(form->DocumentModified);

        // A frame that came without a control extension restores what it covered.
        ClickTitle(PanelAt(*form, 1));
        QVERIFY(form->PrevCheck->isChecked());
        QCOMPARE(PanelAt(*form, 1)->GetDisposal(), 3);
    }

    void disposalShownForEveryValue_data()
    {
        QTest::addColumn<int>("disposal");
        QTest::addColumn<bool>("ticked");
        // GIF disposal is a 3-bit field, so 0 to 7 covers every value. The box is ticked for 2 and
        // above, and the stored value is kept as it was.
        for (int d = 0; d < 8; ++d) {
            QTest::addRow("disposal %d", d) << d << (d >= 2);
        }
    }

    void disposalShownForEveryValue()
    {
        QFETCH(int, disposal);
        QFETCH(bool, ticked);
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(1);
        frames[0].disposal = disposal;
        auto form = FormWithFirstSelected(dialogs, frames);
        QVERIFY(form);
        QCOMPARE(form->PrevCheck->isChecked(), ticked);
        QCOMPARE(PanelAt(*form, 0)->GetDisposal(), disposal);
    }

    // ---- Animation size ----

    void animationSizeFollowsTheFrames()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames(2);
        frames[1].left = 10;
        frames[1].top = 20;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        // The second 16 x 8 frame at (10, 20) extends to 10 + 16 = 26 by 20 + 8 = 28.
        QCOMPARE(form->AnimationWidth, 26);
        QCOMPARE(form->AnimationHeight, 28);
        QCOMPARE(form->WidthEdit->text(), QString("26"));
        QCOMPARE(form->HeightEdit->text(), QString("28"));
        // The width box only displays the size. It is disabled because the size comes from the
        // frames.
        QVERIFY(!form->WidthEdit->isEnabled());

        // Setting the width directly resizes the document and each panel's picture. The taller
        // height moves panel 1 down to sit under panel 0.
        form->SetAnimationWidth(40);
        QCOMPARE(form->Document->GetWidth(), 40);
        QCOMPARE(PanelAt(*form, 0)->PictureWidth(), 40);
        form->SetAnimationHeight(50);
        QCOMPARE(form->Document->GetHeight(), 50);
        QCOMPARE(PanelAt(*form, 1)->y(), PanelAt(*form, 0)->height());
        // Recalculating returns the size to what the frames need, 26 x 28, and drops the 40 x 50
        // set by hand.
        form->RecalcAnimationSize();
        QCOMPARE(form->AnimationWidth, 26);
        QCOMPARE(form->AnimationHeight, 28);
    }
};

// Creates the application and runs this class's private slots. The moc include that follows is
// needed for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(FrameSettingsTest)
#include "FrameSettingsTest.moc"
