// The undo history: each kind of change undone and redone exactly, typing runs, the saved state
// and the modified flag, frames shared between states, the memory limit, menus and shortcuts.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"
#include "tests/tools/DialogDriver.h"

#include "editor/ListBgColor.h"
#include "editor/PaletteUnit.h"
#include "editor/TEditHistory.h"
#include "gif/GIFRegistration.h"
#include "platform/ui/TShape.h"
#include "tools/OptimizeFormUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace fixtures;

namespace {

using FormAction = std::function<void(TMainForm& form, ScriptedDialogs& dialogs, const QString& folder)>;

// Everything the user could tell apart: the file Save would write (frames, loop count, comment),
// the strip's names and the loop and comment boxes.
struct Appearance {
    // The bytes WriteAnimation wrote; left empty when there are no panels or the file could not be
    // read back.
    QByteArray file;
    std::vector<std::string> names;
    QString loops;
    bool infinite = false;
    QString comment;

    // All five fields must match. No != is defined, so the tests write !(a == b).
    bool operator==(const Appearance& other) const
    {
        return file == other.file && names == other.names && loops == other.loops && infinite == other.infinite &&
               comment == other.comment;
    }
};

Appearance AppearanceOf(TMainForm& form, const QString& folder)
{
    Appearance seen;
    // Each call writes over the same file, so only the last appearance is kept on disk.
    const QString path = folder + "/appearance.gif";
    // An empty document is not written out, so a form with no frames is compared only by its names
    // and boxes.
    if (form.PanelCount() > 0) {
        form.WriteAnimation(path.toStdString());
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            seen.file = file.readAll();
        }
    }
    seen.names = form.CurrentSourceNames();
    seen.loops = form.LoopsEdit->text();
    seen.infinite = form.InfCheck->isChecked();
    seen.comment = form.CommentEdit->text();
    return seen;
}

// The first index is a plain click that replaces the selection; the rest are Ctrl-clicks that add
// to it. An empty list selects nothing and leaves the selection as it was.
void Select(TMainForm& form, std::initializer_list<int> indices)
{
    bool first = true;
    for (int index : indices) {
        ClickTitle(PanelAt(form, index), first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
        first = false;
    }
}

// Clicks into an edit and types there, as the user does.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // Selecting everything first makes the typed text replace the box's contents instead of being
    // inserted into them.
    edit->selectAll();
    // Keys are typed one by one through the edit's own handling, which is what the typing-run
    // tests count steps from.
    QTest::keyClicks(edit, text);
}

// A one-frame GIF of other colours, to add or paste.
void WriteOtherFrame(const QString& fileName)
{
    FrameRecipe recipe;
    recipe.colors = {0x123456, 0x654321};
    // Indices 0 and 1 alternate like a checkerboard, so both colours are used.
    recipe.pixel = [](int x, int y) { return (x + y) % 2; };
    WriteGif(fileName.toStdString(), {recipe});
}

QStringList ActionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        // Separators become "|", so a menu's order, separators included, can be compared as a
        // string list.
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return texts;
}

}  // namespace

// Needed so that FormAction can be the type of a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(FormAction)

class UndoHistoryTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    // The file loops for ever, so the window opens it with "Infinite" ticked.
    std::unique_ptr<TMainForm> Shown(ScriptedDialogs& dialogs, std::vector<FrameRecipe> frames)
    {
        // A negative count on the first frame is replaced by 0 before the file is written.
        if (!frames.empty() && frames[0].loops < 0) {
            frames[0].loops = 0;
        }
        return ShownFormWith(dialogs, dir->filePath("history.gif").toStdString(), frames, {900, 1000});
    }

private slots:
    // The GIF format is registered once for the whole run and unregistered after the last test.
    void initTestCase() { RegisterGIFImage(); }
    void cleanupTestCase() { UnregisterGIFImage(); }

    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // ListBgColor is a global, so each test starts from the same value whatever the previous
        // test set.
        ListBgColor = 0xFF8080;
        // Clearing the clipboard stops a copy made in one test from reaching a paste in the next.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        // Deletes any optimise dialog left behind so the next test builds a fresh one; if data()
        // is null, the delete does nothing.
        delete OptimizeForm.data();
        QGuiApplication::clipboard()->clear();
        dir.reset();
    }

    // ---- Every kind of change is a step that undoes and redoes exactly ----

    void eachChangeUndoesAndRedoesExactly_data()
    {
        QTest::addColumn<FormAction>("setUp");
        QTest::addColumn<FormAction>("change");
        QTest::addColumn<QString>("step");
        const FormAction nothing = [](TMainForm&, ScriptedDialogs&, const QString&) {};
        // A row without setUp gets the do-nothing lambda, so the test can call setUp
        // unconditionally; calling an empty std::function would throw std::bad_function_call.
        const auto row = [&nothing](const char* name, const char* step, FormAction change, FormAction setUp = {}) {
            QTest::newRow(name) << (setUp ? setUp : nothing) << change << QString(step);
        };
        row("delete", "Delete frames", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {1, 2});
            form.DeleteAction->trigger();
        });
        row("cut", "Cut", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {0});
            form.CutAction->trigger();
        });
        row("paste", "Paste", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {2});
            form.CopyAction->trigger();
            Select(form, {0});
            // trigger() on a disabled QAction does nothing, so Paste is enabled first, whatever
            // state the copy left it in.
            form.PasteAction->setEnabled(true);
            form.PasteAction->trigger();
        });
        row("duplicate", "Duplicate", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {1});
            form.DuplicateAction->trigger();
        });
        row("move up", "Move frame up", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {2});
            form.MoveUpAction->trigger();
        });
        row("move down", "Move frame down", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {0});
            form.MoveDownAction->trigger();
        });
        row("drag frames", "Move frames", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {0});
            // The drop point lies 3 pixels above the bottom edge of panel 2, inside that panel.
            DragTitle(PanelAt(form, 0), PanelAt(form, 2), QPoint(5, PanelAt(form, 2)->height() - 3));
        });
        row("add frames", "Add frames", [](TMainForm& form, ScriptedDialogs& dialogs, const QString& folder) {
            WriteOtherFrame(folder + "/other.gif");
            dialogs.AnswerFile({(folder + "/other.gif").toStdString()});
            form.AddAction->trigger();
        });
        row("delay typed", "Delay time", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {1});
            TypeInto(form.DelayEdit, "75");
        });
        row("left typed", "Left", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {1});
            TypeInto(form.LeftEdit, "12");
        });
        row("top arrow", "Top", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {2});
            form.TopUpDownClick(TUDBtnType::btNext);
        });
        row("transparent", "Transparent", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {0});
            form.TranspCheck->click();
        });
        row("restore previous", "Restore previous background", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {0});
            form.PrevCheck->click();
        });
        row("delay to all", "Apply delay to all", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {2});
            form.ApplyDelayButton->click();
        });
        // The setup ticks Transparent on frame 2 before the history is reset, so applying it to
        // all the frames has something to spread.
        row(
            "transparency to all", "Apply transparency to all",
            [](TMainForm& form, ScriptedDialogs&, const QString&) {
                Select(form, {2});
                form.ApplyTranspButton->click();
            },
            [](TMainForm& form, ScriptedDialogs&, const QString&) {
                Select(form, {2});
                form.TranspCheck->click();
            });
        row("transparent color picked", "Transparent color", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            Select(form, {1});
            // Calls the picker's handler directly with colour index 2, without opening any picker
            // window.
            form.PickerColorSelected(nullptr, 2);
        });
        row("palette color", "Palette color", [](TMainForm& form, ScriptedDialogs& dialogs, const QString&) {
            Select(form, {1});
            form.FramePaletteView->SetSelectedIndex(1);
            // Scripted answer for the colour dialog that EditPaletteColor opens.
            dialogs.AnswerColor(0x778899);
            form.EditPaletteColor();
        });
        row(
            "loops", "Number of loops",
            [](TMainForm& form, ScriptedDialogs&, const QString&) { TypeInto(form.LoopsEdit, "7"); },
            [](TMainForm& form, ScriptedDialogs&, const QString&) { form.InfCheck->click(); });
        row("offset dragged", "Move frame offset", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            // What the panel does when the mouse that dragged its frame is released.
            Select(form, {1});
            PanelAt(form, 1)->Frame->SetFrameLeft(9);
            // The offset is set on the frame first, then the handler is called, in that order.
            form.PanelOffsetChanged(PanelAt(form, 1));
        });
        row(
            "optimize", "Optimize",
            [](TMainForm& form, ScriptedDialogs& dialogs, const QString&) {
                TOptimizeForm& dialog = OptimizeDialog(&form);
                // The optimise run is answered with a scripted OK; RunModal opens the dialog from
                // the menu, then ticks the three checks and clicks Button1.
                dialogs.AnswerMessage(TModalResult::mrOk);
                RunModal(dialog, [&] { form.OptimizeMenu->trigger(); return 0; }, [&] {
                    dialog.ColorCheck->setChecked(true);
                    dialog.CropCheck->setChecked(true);
                    dialog.MergeCheck->setChecked(true);
                    dialog.Button1->click();
                });
            },
            [](TMainForm& form, ScriptedDialogs&, const QString&) {
                // Frames that repeat the first: the optimiser leaves little of them.
                for (int i = 0; i < 2; ++i) {
                    Select(form, {0});
                    form.DuplicateAction->trigger();
                }
            });
        row("infinite", "Infinite", [](TMainForm& form, ScriptedDialogs&, const QString&) { form.InfCheck->click(); });
        row("comment", "Comment", [](TMainForm& form, ScriptedDialogs&, const QString&) {
            TypeInto(form.CommentEdit, "made here");
        });
    }

    void eachChangeUndoesAndRedoesExactly()
    {
        QFETCH(FormAction, setUp);
        QFETCH(FormAction, change);
        QFETCH(QString, step);
        ScriptedDialogs dialogs;
        auto form = Shown(dialogs, NumberedFrames(3));
        QVERIFY(form);
        // setUp runs before ResetHistory, so its own changes do not count as steps, and "before"
        // is taken after the reset.
        setUp(*form, dialogs, dir->path());
        form->ResetHistory();
        const Appearance before = AppearanceOf(*form, dir->path());
        QVERIFY(!form->UndoAction->isEnabled());

        change(*form, dialogs, dir->path());
        const Appearance after = AppearanceOf(*form, dir->path());
        // The change must be visible; a change that altered nothing would make the undo checks
        // below pass without testing anything.
        QVERIFY(!(after == before));
        // The change is exactly one step, however many edits it made.
        QCOMPARE(form->History->Stack().count(), 1);
        QCOMPARE(form->UndoAction->text(), "Undo " + step);
        QVERIFY(form->UndoAction->isEnabled());

        form->UndoAction->trigger();
        QVERIFY(AppearanceOf(*form, dir->path()) == before);
        QCOMPARE(form->RedoAction->text(), "Redo " + step);
        QVERIFY(!form->UndoAction->isEnabled());

        // The step is redone and then undone a second time, so both directions are shown to repeat
        // exactly.
        form->RedoAction->trigger();
        QVERIFY(AppearanceOf(*form, dir->path()) == after);
        form->UndoAction->trigger();
        QVERIFY(AppearanceOf(*form, dir->path()) == before);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Commands that change nothing leave no step: copying, opening the transparent colour's
    // picker, keys that move the cursor.
    void commandsThatChangeNothingAreNoSteps()
    {
        ScriptedDialogs dialogs;
        auto form = Shown(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {1});
        form->CopyAction->trigger();
        form->DelayEdit->setFocus();
        // Moving the cursor inside the delay box changes no value, so it must not open a step.
        QTest::keyClick(form->DelayEdit, Qt::Key_Left);
        QTest::keyClick(form->DelayEdit, Qt::Key_End);
        QCOMPARE(form->History->Stack().count(), 0);
    }

    // ---- Typing ----

    void aRunOfTypingInOneBoxIsOneStep()
    {
        ScriptedDialogs dialogs;
        auto form = Shown(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {1});
        TypeInto(form->DelayEdit, "125");
        // The arrow in the same box joins the typing run: 125 plus 10 gives 135, still one step.
        // The delays start at 10, 20, 30.
        form->DelayUpDownClick(TUDBtnType::btNext);
        QCOMPARE(form->History->Stack().count(), 1);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 135, 30}));

        // Another box, then the first again: two more steps.
        TypeInto(form->LeftEdit, "4");
        TypeInto(form->DelayEdit, "60");
        QCOMPARE(form->History->Stack().count(), 3);

        // The first undo takes back only the second delay run (60 back to 135); the next two take
        // back the Left run and the first delay run, back to 20.
        form->UndoAction->trigger();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 135, 30}));
        form->UndoAction->trigger();
        form->UndoAction->trigger();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30}));
        QCOMPARE(form->DelayEdit->text(), QString("20"));

        // Typing after an undo starts a step of its own and drops what could be redone.
        TypeInto(form->DelayEdit, "90");
        QCOMPARE(form->History->Stack().count(), 1);
        QVERIFY(!form->RedoAction->isEnabled());
    }

    void typingForAnotherFrameIsAnotherStep()
    {
        ScriptedDialogs dialogs;
        auto form = Shown(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {0});
        TypeInto(form->DelayEdit, "50");
        Select(*form, {1});
        // The same box, but for another frame, starts a new step, so an undo takes back only frame
        // 1's delay.
        TypeInto(form->DelayEdit, "50");
        QCOMPARE(form->History->Stack().count(), 2);
        form->UndoAction->trigger();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({50, 20, 30}));
    }

    // ---- The saved state and the modified flag ----

    void theModifiedFlagFollowsTheSavedState()
    {
        ScriptedDialogs dialogs;
        auto form = Shown(dialogs, NumberedFrames(3));
        QVERIFY(form);
        // An opened file is saved as it stands; there is nothing to undo.
        QVERIFY(!form->DocumentModified);
        QVERIFY(!form->UndoAction->isEnabled());

        Select(*form, {0});
        form->DeleteAction->trigger();
        QVERIFY(form->DocumentModified);
        form->UndoAction->trigger();
        QVERIFY(!form->DocumentModified);  // back at the file as opened
        form->RedoAction->trigger();

        dialogs.AnswerFile({dir->filePath("saved.gif").toStdString()});
        form->SaveasMenu->trigger();
        // Saving marks this point as the saved state. Each undo or redo is then modified exactly
        // when it moves away from that point, including the undo that goes back before it.
        QVERIFY(!form->DocumentModified);
        Select(*form, {0});
        form->DeleteAction->trigger();
        QVERIFY(form->DocumentModified);
        form->UndoAction->trigger();
        QVERIFY(!form->DocumentModified);
        form->RedoAction->trigger();
        QVERIFY(form->DocumentModified);
        form->UndoAction->trigger();
        QVERIFY(!form->DocumentModified);
        form->UndoAction->trigger();
        QVERIFY(form->DocumentModified);

        // Another change where the saved state could have been redone drops the saved state.
        Select(*form, {1});
        // The saved state could only be reached by redoing, and the new step drops it, so no point
        // in the history is unmodified any more.
        form->DuplicateAction->trigger();
        form->UndoAction->trigger();
        QVERIFY(form->DocumentModified);
        // Undo is disabled: after undoing the duplicate, the stack is back at its start.
        QVERIFY(!form->UndoAction->isEnabled());
        QCOMPARE(dialogs.unexpected, 0);
    }

    void newAndOpenStartANewHistory()
    {
        ScriptedDialogs dialogs;
        auto form = Shown(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {0});
        form->DeleteAction->trigger();
        QVERIFY(form->UndoAction->isEnabled());
        // Scripted No for the message box that New brings up.
        dialogs.AnswerMessage(TModalResult::mrNo);
        form->NewMenu->trigger();
        QVERIFY(!form->UndoAction->isEnabled());
        QVERIFY(!form->DocumentModified);

        WriteGif(dir->filePath("again.gif").toStdString(), NumberedFrames(2));
        Open(*form, dialogs, dir->filePath("again.gif").toStdString());
        QVERIFY(!form->UndoAction->isEnabled());
        QCOMPARE(form->History->Stack().count(), 0);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // ---- Sharing and memory ----

    // A step holds the frames it did not change through the buffers the animation itself holds.
    void untouchedFramesAreSharedNotCopied()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(4);
        for (FrameRecipe& frame : frames) {
            frame.width = 64;
            frame.height = 64;
        }
        auto form = Shown(dialogs, frames);
        QVERIFY(form);
        // One byte per pixel: 64 × 64 = 4096 bytes for a frame.
        const size_t frameBytes = 64 * 64;
        Select(*form, {1});
        form->DeleteAction->trigger();

        // The only step on the stack, at index 0.
        const auto* step = static_cast<const TEditStep*>(form->History->Stack().command(0));
        const TGIFImageList& before = step->Before()->Document().FrameList();
        const TGIFImageList& now = form->Document->FrameList();
        QCOMPARE(before.ItemCount(), 4);
        // Frame 1 was deleted, so the frames before index 2 and 3 are now at 1 and 2, and they
        // still share their pixel buffers with the step.
        QCOMPARE(before.FrameAt(0)->SharedPixels(), now.FrameAt(0)->SharedPixels());
        QCOMPARE(before.FrameAt(2)->SharedPixels(), now.FrameAt(1)->SharedPixels());
        QCOMPARE(before.FrameAt(3)->SharedPixels(), now.FrameAt(2)->SharedPixels());
        // Only the deleted frame's pixels are the history's own.
        const size_t held = form->History->HeldBytes();
        QVERIFY(held >= frameBytes);
        // Between one frame and two: with 4096-byte frames, the history holds at least 4096 and
        // less than 8192 bytes.
        QVERIFY2(held < 2 * frameBytes, QByteArray::number(qulonglong(held)));

        // Undo brings the frames back sharing the same buffers; a frame written to gets its own.
        form->UndoAction->trigger();
        QCOMPARE(form->Document->FrameList().FrameAt(1)->SharedPixels(), before.FrameAt(1)->SharedPixels());
        const uint8_t kept = before.FrameAt(1)->PixelRow(0)[0];
        // XOR with 1 always changes the byte. Writing gives the document's frame a buffer of its
        // own, so the step's copy keeps the old value.
        form->Document->FrameList().FrameAt(1)->WritablePixelRow(0)[0] = static_cast<uint8_t>(kept ^ 1);
        QVERIFY(form->Document->FrameList().FrameAt(1)->SharedPixels() != before.FrameAt(1)->SharedPixels());
        QCOMPARE(before.FrameAt(1)->PixelRow(0)[0], kept);
    }

    void theMemoryLimitDropsTheOldestSteps()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(6);
        for (FrameRecipe& frame : frames) {
            frame.width = 100;
            frame.height = 100;
        }
        auto form = Shown(dialogs, frames);
        QVERIFY(form);
        dialogs.AnswerFile({dir->filePath("saved.gif").toStdString()});
        form->SaveasMenu->trigger();
        // Room for the pixels of about two deleted frames.
        form->History->SetMemoryLimit(25000);
        for (int i = 0; i < 5; ++i) {
            Select(*form, {0});
            form->DeleteAction->trigger();
        }
        QCOMPARE(form->PanelCount(), 1);
        QCOMPARE(form->History->Stack().count(), 2);
        QVERIFY(form->History->HeldBytes() <= 25000);
        form->UndoAction->trigger();
        form->UndoAction->trigger();
        QVERIFY(!form->UndoAction->isEnabled());
        QCOMPARE(form->PanelCount(), 3);
        // The saved state went with the dropped steps.
        QVERIFY(form->DocumentModified);
        form->RedoAction->trigger();
        form->RedoAction->trigger();
        QCOMPARE(form->PanelCount(), 1);

        // The latest step stays even when it alone is over the limit.
        form->History->SetMemoryLimit(1);
        // Even the single latest step is 10000 bytes, over a limit of 1, and it is still kept; the
        // older one is dropped.
        QCOMPARE(form->History->Stack().count(), 1);
        form->UndoAction->trigger();
        // That one step restores one frame: 1 panel becomes 2.
        QCOMPARE(form->PanelCount(), 2);
    }

    // A limit lowered under a long history drops all the oldest steps that no longer fit at once.
    void aLowerLimitDropsSeveralStepsAtOnce()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(6);
        for (FrameRecipe& frame : frames) {
            frame.width = 100;
            frame.height = 100;
        }
        auto form = Shown(dialogs, frames);
        QVERIFY(form);
        for (int i = 0; i < 5; ++i) {
            Select(*form, {0});
            form->DeleteAction->trigger();
        }
        QCOMPARE(form->History->Stack().count(), 5);
        // No save this time: lowering the limit after five steps cuts the stack from 5 to 2 at
        // once.
        form->History->SetMemoryLimit(25000);
        QCOMPARE(form->History->Stack().count(), 2);
        QVERIFY(form->History->HeldBytes() <= 25000);
        form->UndoAction->trigger();
        form->UndoAction->trigger();
        QVERIFY(!form->UndoAction->isEnabled());
        QCOMPARE(form->PanelCount(), 3);
    }

    // ---- Menus, buttons and keys ----

    void menusButtonsAndShortcuts()
    {
        ScriptedDialogs dialogs;
        auto form = Shown(dialogs, NumberedFrames(3));
        QVERIFY(form);
        const QMenu* image = form->menuBar()->findChild<QMenu*>("ImageMenu");
        QVERIFY(image != nullptr);
        // The first three entries are Undo, Redo and a separator. The texts carry no step name
        // because nothing has been done yet.
        QCOMPARE(ActionTexts(image).mid(0, 3), QStringList({"Undo", "Redo", "|"}));
        QCOMPARE(form->UndoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(form->RedoAction->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                                                     QKeySequence(Qt::CTRL | Qt::Key_Y)}));
        QCOMPARE(form->UndoButton->defaultAction(), form->UndoAction);
        QCOMPARE(form->RedoButton->defaultAction(), form->RedoAction);
        QVERIFY(!form->UndoButton->icon().isNull());
        QVERIFY(!form->RedoButton->icon().isNull());
        QVERIFY(!form->UndoButton->isEnabled());

        Select(*form, {0});
        form->DeleteAction->trigger();
        QCOMPARE(form->UndoAction->text(), QString("Undo Delete frames"));
        QVERIFY(form->UndoButton->isEnabled());
        form->activateWindow();
        // Ctrl+Z is sent to the active window, so the shortcut works from the window and not just
        // from the menu.
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->PanelCount(), 3);
        // With nothing left to undo, the text is plain "Undo", and Redo now names the step.
        QCOMPARE(form->UndoAction->text(), QString("Undo"));
        QCOMPARE(form->RedoAction->text(), QString("Redo Delete frames"));
        QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form->PanelCount(), 2);
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Shift+Z redoes, just as Ctrl+Y does, so two panels are left again.
        QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form->PanelCount(), 2);
    }
};

QTEST_MAIN(UndoHistoryTest)
#include "UndoHistoryTest.moc"
