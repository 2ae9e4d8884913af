// The frame editing commands: copy, cut and paste through the clipboard, the clipboard watch,
// duplicate, delete, moving a frame up and down, select all and the menus that show them.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"
#include "editor/TFlipvaneApplication.h"
#include "gif/GIFRegistration.h"
#include "platform/Clipboard.h"
#include "platform/Stream.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace fixtures;

namespace {

// The GIF stream of the clipboard, read back as a document; nullptr when there is none.
std::unique_ptr<TGIFImage> ClipboardGif()
{
    // An empty block stands for both "no GIF format on the clipboard" and "empty data", so callers
    // get nullptr in either case and never try to parse zero bytes.
    const TClipboardData data = Clipboard().GetClipboardData(GifClipFormat);
    if (data.Block.empty()) {
        return nullptr;
    }
    // The stream reads the clipboard's byte vector in place, so `data` must outlive the
    // `LoadFromStream` call below. It does, because both live in this function.
    TReadOnlyMemoryStream stream(data.Block.data(), static_cast<int64_t>(data.Block.size()));
    auto image = std::make_unique<TGIFImage>();
    image->LoadFromStream(stream);
    return image;
}

// Two numbered frames, the second a 10 x 10 square at (30, 20): the animation is 40 x 30.
std::vector<FrameRecipe> FramesWithAnOffsetSecond()
{
    // NumberedFrames(2) supplies the delays 10 and 20. Only the second frame is moved and shrunk:
    // its right edge at 30 + 10 = 40 and bottom at 20 + 10 = 30 set the 40 x 30 screen.
    std::vector<FrameRecipe> frames = NumberedFrames(2);
    frames[1].left = 30;
    frames[1].top = 20;
    frames[1].width = 10;
    frames[1].height = 10;
    return frames;
}

// Flattens a menu into comparable strings. Each separator becomes "|", so a test can check the
// order of commands and the groups between them in one list.
QStringList ActionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return texts;
}

// Collects the numbers of the selected panels in strip order, which is the order the tests compare
// against.
QList<int> SelectedNumbers(TMainForm& form)
{
    QList<int> numbers;
    for (TImagePanel* panel : form.Panels->Items()) {
        if (panel->Selected()) {
            numbers << panel->Number();
        }
    }
    return numbers;
}

}  // namespace

class FrameEditingTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init and dropped in cleanup, so every test function writes its GIF into a fresh
    // directory.
    std::unique_ptr<TestConfigDir> dir;

    std::unique_ptr<TMainForm> ShownFormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // Wraps the shared fixture with this file's file name. The modified flag is cleared
        // afterwards, so any later DocumentModified check reflects only the command under test,
        // not the loading.
        auto form = fixtures::ShownFormWith(dialogs, dir->filePath("editing.gif").toStdString(), frames, {900, 1000});
        if (form) {
            form->DocumentModified = false;
        }
        return form;
    }

    // Selects exactly these panels, as clicks on their titles do.
    static void Select(TMainForm& form, std::initializer_list<int> indices)
    {
        // The first index is clicked with no modifier and replaces whatever was selected. Every
        // later index is Ctrl-clicked and added. An empty list clicks nothing and leaves the old
        // selection in place.
        bool first = true;
        for (int index : indices) {
            ClickTitle(PanelAt(form, index), first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
            first = false;
        }
    }

    // The strip and the document list the same frames in the same order.
    static bool StripMatchesDocument(TMainForm& form)
    {
        // Checks three things per position: equal counts, the same frame object at each index, and
        // a panel number equal to its index. A strip that was not renumbered after an insert or
        // removal fails the last check.
        if (form.PanelCount() != form.Document->FrameList().ItemCount()) {
            return false;
        }
        for (int i = 0; i < form.PanelCount(); ++i) {
            if (PanelAt(form, i)->Frame != form.Document->FrameList().FrameAt(i) || PanelAt(form, i)->Number() != i) {
                return false;
            }
        }
        return true;
    }

private slots:
    // As the program does at start: GIF streams on the clipboard are read as GIF documents.
    void initTestCase() { RegisterGIFImage(); }

    // Undoes the registration from initTestCase once all tests have run.
    void cleanupTestCase() { UnregisterGIFImage(); }

    void init()
    {
        // A new config directory for each test keeps settings written by one test away from the
        // next.
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // The list background colour is reset before every test, so every form starts with the
        // same value.
        ListBgColor = 0xFF8080;
        // The clipboard is emptied before each test, so Paste starts disabled and nothing a
        // previous test copied can be pasted by accident.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        QGuiApplication::clipboard()->clear();
        dir.reset();
    }

    // ---- Menus ----

    void menusShowTheCommands()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        const QMenu* image = form->menuBar()->findChild<QMenu*>("ImageMenu");
        QVERIFY(image != nullptr);
        // The "|" entries are the separators ActionTexts maps. The expected list therefore also
        // checks where the command groups are split.
        QCOMPARE(ActionTexts(image), QStringList({"Undo", "Redo", "|", "Add frames", "Duplicate", "Delete frames", "|", "Select All", "|",
                                                  "Cut", "Copy", "Paste", "|", "Move frame up", "Move frame down"}));
        QCOMPARE(ActionTexts(form->PanelContextMenu),
                 QStringList({"Cut", "Copy", "Paste", "|", "Move frame up", "Move frame down", "|", "Reverse",
                              "Change speed . . ."}));
        // The shortcuts are checked on the actions themselves. The key presses that use them are
        // tested in moveCommandsFollowTheCurrentFrame.
        QCOMPARE(form->SelectAllMenu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        QCOMPARE(form->MoveUpAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
        QCOMPARE(form->MoveDownAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    }

    // ---- Copy ----

    void copyPutsTheSelectedFramesOnTheClipboard()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        Select(*form, {1, 3});
        form->CopyAction->trigger();

        // The GIF first, then a bitmap for other programs.
        const std::vector<TClipboardFormat> formats = Clipboard().Formats();
        // At least two formats are needed before indexing [0] and [1]. Extra formats after them
        // are allowed.
        QVERIFY(formats.size() >= 2);
        QCOMPARE(formats[0], GifClipFormat);
        QCOMPARE(formats[1], CF_BITMAP);

        std::unique_ptr<TGIFImage> copy = ClipboardGif();
        QVERIFY(copy);
        // Only the two selected frames are copied: panels 1 and 3 of NumberedFrames(4), whose
        // delays 20 and 40 are checked next.
        QCOMPARE(copy->FrameList().ItemCount(), 2);
        QCOMPARE(copy->FrameList().FrameAt(0)->ControlExtension()->DelayTime(), 20);
        QCOMPARE(copy->FrameList().FrameAt(1)->ControlExtension()->DelayTime(), 40);
        // The copy has no global table, so every copied frame must carry its colours in its own
        // table. The loop below checks this.
        QCOMPARE(copy->GlobalTable().EntryCount(), 0);
        // Each copied frame carries the colours of its source.
        const TGIFColorMap& source = PanelAt(*form, 3)->Frame->ActiveTable();
        const TGIFColorMap& copied = copy->FrameList().FrameAt(1)->LocalTable();
        QCOMPARE(copied.EntryCount(), source.EntryCount());
        for (int i = 0; i < source.EntryCount(); ++i) {
            QCOMPARE(copied.ColorAt(i), source.ColorAt(i));
        }
        QVERIFY(copied.FindColor(RGBColor(30, 0, 0)) >= 0);
        // The document is as it was.
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30, 40}));
        // Copy must not change the selection, or a Paste right after it would go somewhere else.
        QCOMPARE(SelectedNumbers(*form), QList<int>({1, 3}));
    }

    void copiedFramesKeepTheirPlace()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, FramesWithAnOffsetSecond());
        QVERIFY(form);
        Select(*form, {1});
        form->CopyAction->trigger();
        std::unique_ptr<TGIFImage> copy = ClipboardGif();
        QVERIFY(copy);
        // The copy keeps the source's whole 40 x 30 screen, not just the 10 x 10 frame, so the
        // frame's (30, 20) offset still points at the same spot. The bitmap format is checked at
        // the same full size.
        QCOMPARE(copy->GetWidth(), 40);
        QCOMPARE(copy->GetHeight(), 30);
        QCOMPARE(copy->FrameList().ItemCount(), 1);
        QCOMPARE(copy->FrameList().FrameAt(0)->FrameLeft(), 30);
        QCOMPARE(copy->FrameList().FrameAt(0)->FrameTop(), 20);
        const QImage bitmap = Clipboard().GetClipboardData(CF_BITMAP).Bitmap;
        QCOMPARE(bitmap.size(), QSize(40, 30));
    }

    void framesOfTheGlobalTableCarryItAsTheirOwn()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        // Two colours go into the document's global table before any frame exists. Clearing
        // recipe.colors then leaves the new frame without a local table, so it draws with the
        // global one and its pixels alternate between index 0 and 1.
        for (TColor color : {TColor(0x010203), TColor(0x040506)}) {
            form->Document->GlobalTable().AddColor(color);
        }
        FrameRecipe recipe;
        recipe.colors.clear();
        recipe.pixel = [](int x, int) { return x % 2; };
        form->AddFramePanel(AddFrame(*form->Document, recipe), "global.gif", -1);
        Select(*form, {0});
        form->CopyAction->trigger();
        std::unique_ptr<TGIFImage> copy = ClipboardGif();
        QVERIFY(copy);
        const TGIFColorMap& table = copy->FrameList().FrameAt(0)->ActiveTable();
        // Comparing addresses proves that the copied frame's active table is its own local table
        // and not a global table of the copy.
        QCOMPARE(&table, static_cast<const TGIFColorMap*>(&copy->FrameList().FrameAt(0)->LocalTable()));
        QCOMPARE(table.EntryCount(), 2);
        QCOMPARE(table.ColorAt(1), TColor(0x040506));
    }

    void copyWithNothingSelectedLeavesTheClipboardAlone()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        // Text is put on the clipboard first, so a Copy with nothing selected would show up as
        // lost text.
        QGuiApplication::clipboard()->setText("kept");
        form->CopyButtonClick();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    }

    // ---- Paste ----

    void pasteGoesAfterTheLastSelectedFrame_data()
    {
        // Each row copies frames 1 and 3 (delays 20 and 40) from five frames, then selects
        // `selectedForPaste` as the paste target.
        QTest::addColumn<QList<int>>("selectedForPaste");
        QTest::addColumn<QList<int>>("delays");
        QTest::newRow("after frame 1") << QList<int>{0} << QList<int>{10, 20, 40, 20, 30, 40, 50};
        // With 0 and 2 selected, the paste goes after index 2, the last selected: 10, 20, 30, then
        // 20, 40, then 40, 50.
        QTest::newRow("after the last of several") << QList<int>{0, 2} << QList<int>{10, 20, 30, 20, 40, 40, 50};
        QTest::newRow("nothing selected: at the end") << QList<int>{} << QList<int>{10, 20, 30, 40, 50, 20, 40};
        QTest::newRow("after the last frame") << QList<int>{4} << QList<int>{10, 20, 30, 40, 50, 20, 40};
    }

    void pasteGoesAfterTheLastSelectedFrame()
    {
        QFETCH(QList<int>, selectedForPaste);
        QFETCH(QList<int>, delays);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(5));
        QVERIFY(form);
        Select(*form, {1, 3});
        form->CopyAction->trigger();
        form->ClearSelection();
        // SetSelected is used instead of clicks, so no row depends on a click first making a frame
        // current.
        for (int index : selectedForPaste) {
            PanelAt(*form, index)->SetSelected(true);
        }
        // Cleared again after the copy and the change of selection, so the check below proves that
        // the paste alone marked the document modified.
        form->DocumentModified = false;
        form->PasteButtonClick();

        const std::vector<int> expected(delays.begin(), delays.end());
        QCOMPARE(DocumentDelays(*form), expected);
        QVERIFY(StripMatchesDocument(*form));
        // This is the index of the first pasted panel. With nothing selected the paste is appended
        // after the five frames, at index 5. Otherwise it lands one after the last selected index,
        // for example 4 + 1 = 5 in the last row.
        const int first = selectedForPaste.isEmpty() ? 5 : selectedForPaste.last() + 1;
        QCOMPARE(PanelAt(*form, first)->ShortName(), std::string("From Clipboard"));
        QVERIFY(form->DocumentModified);
        QCOMPARE(form->PanelCount(), 7);
    }

    void pasteIntoAnEmptyDocumentTakesTheContentsSize()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, FramesWithAnOffsetSecond());
        QVERIFY(form);
        Select(*form, {1});
        form->CopyAction->trigger();
        form->DocumentModified = false;
        // The flag is cleared so that New acts on an unmodified document. The strip is then empty
        // before the paste.
        form->NewButtonClick();
        QCOMPARE(form->PanelCount(), 0);

        form->PasteButtonClick();
        QCOMPARE(form->PanelCount(), 1);
        // Pasting into the empty document takes the clipboard's 40 x 30 screen rather than a 10 x
        // 10 size from the frame, and the frame keeps its (30, 20) offset.
        QCOMPARE(form->AnimationWidth, 40);
        QCOMPARE(form->AnimationHeight, 30);
        QCOMPARE(form->Document->GetWidth(), 40);
        TGIFSubImage* frame = form->Document->FrameList().FrameAt(0);
        QCOMPARE(frame->FrameLeft(), 30);
        QCOMPARE(frame->FrameTop(), 20);
        // Either form is accepted because pasting may already have started playback, and the Play
        // action's state then differs.
        QVERIFY(form->PlayAction->isEnabled() || form->Playing);
        QVERIFY(form->SelectAllMenu->isEnabled());
    }

    void aForeignBitmapPastesAsOneConvertedFrame()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        // The red channel takes 20 values (0 to 228 in steps of 12) and the green channel 10
        // values (0 to 225 in steps of 25). That gives 200 distinct colours, which fit the
        // 256-entry limit checked below.
        QImage picture(20, 10, QImage::Format_RGB32);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                picture.setPixel(x, y, qRgb(x * 12, y * 25, 200));
            }
        }
        QGuiApplication::clipboard()->setImage(picture);
        // The Paste action is only enabled by the clipboard watch timer, so the test waits for it
        // instead of triggering at once.
        QTRY_VERIFY_WITH_TIMEOUT(form->PasteAction->isEnabled(), 2000);
        form->PasteAction->trigger();

        QVERIFY(dialogs.messages.empty());
        QCOMPARE(form->PanelCount(), 1);
        TGIFSubImage* frame = form->Document->FrameList().FrameAt(0);
        QCOMPARE(frame->FrameWidth(), 20);
        QCOMPARE(frame->FrameHeight(), 10);
        QCOMPARE(frame->FrameLeft(), 0);
        QVERIFY(frame->ActiveTable().EntryCount() > 0);
        QVERIFY(frame->ActiveTable().EntryCount() <= 256);
        QCOMPARE(PanelAt(*form, 0)->ShortName(), std::string("From Clipboard"));
        // A frame converted from a bitmap has no delay of its own and gets the form's default.
        QCOMPARE(PanelAt(*form, 0)->GetDelay(), form->DefaultDelay);
    }

    void aGifOfferedByAnotherProgramPastesWithAllItsFrames()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, {});
        QVERIFY(form);
        const std::string file = dir->filePath("browser.gif").toStdString();
        WriteGif(file, NumberedFrames(3));
        QFile gif(QString::fromStdString(file));
        QVERIFY(gif.open(QIODevice::ReadOnly));
        // QClipboard::setMimeData takes ownership of the object, so it is not deleted here.
        auto* mime = new QMimeData;
        // The bytes are offered under the "image/gif" MIME type, as another program would. All
        // three frames and their delays must survive the paste.
        mime->setData("image/gif", gif.readAll());
        QGuiApplication::clipboard()->setMimeData(mime);
        QTRY_VERIFY_WITH_TIMEOUT(form->PasteAction->isEnabled(), 2000);

        form->PasteButtonClick();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 30}));
    }

    void unreadableClipboardContentsFail_data()
    {
        QTest::addColumn<QString>("contents");
        QTest::newRow("text only") << "text";
        QTest::newRow("empty") << "empty";
        QTest::newRow("damaged GIF stream") << "damaged";
        QTest::newRow("GIF without frames") << "no frames";
    }

    void unreadableClipboardContentsFail()
    {
        QFETCH(QString, contents);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        // The "empty" row sets nothing, so the clipboard stays as init cleared it.
        if (contents == "text") {
            QGuiApplication::clipboard()->setText("not a picture");
        } else if (contents == "damaged") {
            auto* mime = new QMimeData;
            // The explicit length 8 keeps the embedded zero bytes, which a string literal read up
            // to its first zero would drop.
            mime->setData("GIF Image", QByteArray("GIF89a\x10\x00", 8));
            QGuiApplication::clipboard()->setMimeData(mime);
        } else if (contents == "no frames") {
            // A logical screen of 1 x 1 without a colour table, then the trailer.
            auto* mime = new QMimeData;
            // The explicit length of 14 is needed for the same reason, since this stream contains
            // several zero bytes.
            mime->setData("GIF Image", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B", 14));
            QGuiApplication::clipboard()->setMimeData(mime);
        }
        // The answer is queued before the paste, so the error message box that the paste opens can
        // be closed without a user.
        dialogs.AnswerMessage(TModalResult::mrOk);
        RunGuarded([&] { form->PasteButtonClick(); });
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].Text, std::string("Can not copy image from clipboard."));
        QCOMPARE(dialogs.messages[0].Caption, std::string("Flipvane"));
        // A failed paste leaves both frames in place and the document unmodified.
        QCOMPARE(form->PanelCount(), 2);
        QVERIFY(!form->DocumentModified);
    }

    void theClipboardWatchFollowsTheClipboard()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(1));
        QVERIFY(form);
        // The watch is a 200 ms timer that polls the clipboard. The QTRY waits below give it up to
        // 2 s to catch up after each change.
        QVERIFY(form->ClipboardTimer->isActive());
        QCOMPARE(form->ClipboardTimer->interval(), 200);
        // The clipboard was cleared in init, so the first poll must disable Paste.
        QTRY_VERIFY_WITH_TIMEOUT(!form->PasteAction->isEnabled(), 2000);

        Select(*form, {0});
        form->CopyAction->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(form->PasteAction->isEnabled(), 2000);
        // The toolbar button is enabled together with the menu action.
        QVERIFY(form->PasteButton->isEnabled());

        QGuiApplication::clipboard()->setText("words");
        // Plain text alone must disable Paste again.
        QTRY_VERIFY_WITH_TIMEOUT(!form->PasteAction->isEnabled(), 2000);

        auto* mime = new QMimeData;
        // Only the six-byte signature is offered under the "GIF Image" format, yet Paste is
        // enabled. The watch goes by the format on offer, not by whether the data parses.
        // unreadableClipboardContentsFail covers the parse failure.
        mime->setData("GIF Image", QByteArray("GIF89a"));
        QGuiApplication::clipboard()->setMimeData(mime);
        QTRY_VERIFY_WITH_TIMEOUT(form->PasteAction->isEnabled(), 2000);
    }

    // ---- Cut and Delete ----

    void cutRemovesTheFramesItCopied()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(4));
        QVERIFY(form);
        // Frames 0 and 2 (delays 10 and 30) are cut, which leaves 20 and 40.
        Select(*form, {0, 2});
        form->CutAction->trigger();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({20, 40}));
        QVERIFY(StripMatchesDocument(*form));
        std::unique_ptr<TGIFImage> cut = ClipboardGif();
        QVERIFY(cut);
        QCOMPARE(cut->FrameList().ItemCount(), 2);
        // No frame is current after the cut, so Cut is disabled until a new selection is made.
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(!form->CutAction->isEnabled());
        QVERIFY(form->DocumentModified);
        // After the removal the second remaining panel starts right below the first, so the strip
        // has been laid out again without gaps.
        QCOMPARE(PanelAt(*form, 1)->y(), PanelAt(*form, 0)->height());

        // Nothing is selected after the cut, so the paste appends the cut frames at the end: 20,
        // 40, then 10, 30.
        form->PasteButtonClick();
        QCOMPARE(DocumentDelays(*form), std::vector<int>({20, 40, 10, 30}));
    }

    void cutOfTheOnlySelectedFrameClearsTheSettings()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(2));
        QVERIFY(form);
        Select(*form, {1});
        // A single clicked frame becomes current, which is what enables the settings controls cut
        // below.
        QCOMPARE(form->CurrentFrame, 1);
        form->CutAction->trigger();
        QCOMPARE(form->CurrentFrame, -1);
        // With no current frame, the offset edit and the pick button are disabled.
        QVERIFY(!form->LeftEdit->isEnabled());
        QVERIFY(!form->PickButton->isEnabled());
        QCOMPARE(form->PanelCount(), 1);
    }

    void deleteRemovesEverySelectedFrame_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("delays");
        QTest::newRow("one") << QList<int>{1} << QList<int>{10, 30};
        QTest::newRow("first and last") << QList<int>{0, 2} << QList<int>{20};
        // The "all" row empties the document. Select All must then be disabled, which the last
        // check of the test derives from `delays` being empty.
        QTest::newRow("all") << QList<int>{0, 1, 2} << QList<int>{};
    }

    void deleteRemovesEverySelectedFrame()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, delays);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        for (int index : selected) {
            PanelAt(*form, index)->SetSelected(true);
        }
        // SetSelected does not refresh the commands, so UpdateCommands is called before checking
        // that Delete is enabled.
        form->UpdateCommands();
        QVERIFY(form->DeleteAction->isEnabled());
        form->DeleteAction->trigger();
        QCOMPARE(DocumentDelays(*form), std::vector<int>(delays.begin(), delays.end()));
        QVERIFY(StripMatchesDocument(*form));
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(!form->DeleteAction->isEnabled());
        QVERIFY(form->DocumentModified);
        QCOMPARE(form->SelectAllMenu->isEnabled(), !delays.isEmpty());
    }

    // ---- Duplicate ----

    void duplicatePutsTheCopyBeforeItsSource()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(3);
        // The source gets an offset of 2, so the duplicate can be checked for copying the position
        // as well as the delay.
        frames[1].left = 2;
        auto form = ShownFormWith(dialogs, frames);
        QVERIFY(form);
        Select(*form, {1});
        TGIFSubImage* source = PanelAt(*form, 1)->Frame;
        QVERIFY(form->DuplicateAction->isEnabled());
        form->DuplicateAction->trigger();

        // The copy goes in at index 1 and pushes its source to index 2, which gives 10, 20, 20,
        // 30.
        QCOMPARE(DocumentDelays(*form), std::vector<int>({10, 20, 20, 30}));
        QVERIFY(StripMatchesDocument(*form));
        // The original frame object stays with panel 2. Panel 1 holds a new object equal in
        // offset, colours and pixels.
        QCOMPARE(PanelAt(*form, 2)->Frame, source);
        TGIFSubImage* copy = PanelAt(*form, 1)->Frame;
        QVERIFY(copy != source);
        QCOMPARE(copy->FrameLeft(), 2);
        QCOMPARE(copy->ActiveTable().EntryCount(), source->ActiveTable().EntryCount());
        for (int i = 0; i < source->ActiveTable().EntryCount(); ++i) {
            QCOMPARE(copy->ActiveTable().ColorAt(i), source->ActiveTable().ColorAt(i));
        }
        QCOMPARE(copy->PixelAt(3, 2), source->PixelAt(3, 2));
        QCOMPARE(PanelAt(*form, 1)->SourceName(), PanelAt(*form, 2)->SourceName());
        // Duplicate clears the selection, so a second Duplicate finds nothing selected and leaves
        // four panels.
        QVERIFY(SelectedNumbers(*form).isEmpty());
        QCOMPARE(form->CurrentFrame, -1);
        QVERIFY(form->DocumentModified);

        // With nothing selected Copy leaves the clipboard alone and Duplicate does nothing.
        form->DuplicateActionExecute();
        QCOMPARE(form->PanelCount(), 4);
    }

    void duplicateNeedsExactlyOneFrame()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {0, 1});
        // A selection of two frames disables Duplicate. Calling the handler directly must also do
        // nothing and keep the selection.
        QVERIFY(!form->DuplicateAction->isEnabled());
        form->DuplicateActionExecute();
        QCOMPARE(form->PanelCount(), 3);
        QCOMPARE(SelectedNumbers(*form), QList<int>({0, 1}));
    }

    // ---- Move up and down ----

    void moving_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<int>("after");
        // Each row selects `current`, moves it, and expects the delays in their new order and the
        // moved frame's new index in `after`.
        QTest::newRow("up from the middle") << 1 << false << QList<int>{20, 10, 30} << 0;
        QTest::newRow("down from the middle") << 1 << true << QList<int>{10, 30, 20} << 2;
        // Moving up from the first or down from the last keeps the order, the index and the
        // modified flag unchanged.
        QTest::newRow("up from the first does nothing") << 0 << false << QList<int>{10, 20, 30} << 0;
        QTest::newRow("down from the last does nothing") << 2 << true << QList<int>{10, 20, 30} << 2;
    }

    void moving()
    {
        QFETCH(int, current);
        QFETCH(bool, down);
        QFETCH(QList<int>, delays);
        QFETCH(int, after);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {current});
        // The frame object is taken before the move, so the check below follows the frame itself
        // and not a position.
        TGIFSubImage* moved = PanelAt(*form, current)->Frame;
        form->DocumentModified = false;
        if (down) {
            form->MoveDownActionExecute();
        } else {
            form->MoveUpActionExecute();
        }
        QCOMPARE(DocumentDelays(*form), std::vector<int>(delays.begin(), delays.end()));
        QVERIFY(StripMatchesDocument(*form));
        QCOMPARE(form->CurrentFrame, after);
        QCOMPARE(PanelAt(*form, after)->Frame, moved);
        QCOMPARE(SelectedNumbers(*form), QList<int>({after}));
        // The document counts as modified only when the frame really moved.
        QCOMPARE(form->DocumentModified, after != current);
        // The settings go on with the moved frame.
        QCOMPARE(form->DelayEdit->text(), QString::number(10 * (current + 1)));
    }

    void moveCommandsFollowTheCurrentFrame()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(3));
        QVERIFY(form);
        Select(*form, {0});
        // Move up is disabled at the first frame and Move down at the last. The actions follow the
        // current frame each time the selection changes.
        QVERIFY(!form->MoveUpAction->isEnabled());
        QVERIFY(form->MoveDownAction->isEnabled());
        Select(*form, {2});
        QVERIFY(form->MoveUpAction->isEnabled());
        QVERIFY(!form->MoveDownAction->isEnabled());
        // Ctrl+D moves the current frame down.
        Select(*form, {0});
        // The key goes to the form, so the window-level Ctrl+D shortcut moves frame 0 below frame
        // 1.
        QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(DocumentDelays(*form), std::vector<int>({20, 10, 30}));
    }

    // ---- Select all ----

    void selectAll_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("current");
        QTest::newRow("one frame becomes current") << 1 << 0;
        // With several frames selected, none is current, so CurrentFrame stays -1.
        QTest::newRow("several: none is current") << 3 << -1;
    }

    void selectAll()
    {
        QFETCH(int, frames);
        QFETCH(int, current);
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, NumberedFrames(frames));
        QVERIFY(form);
        QVERIFY(form->SelectAllMenu->isEnabled());
        form->SelectAllMenu->trigger();
        QCOMPARE(SelectedNumbers(*form).size(), frames);
        QCOMPARE(form->CurrentFrame, current);
        QVERIFY(form->CopyAction->isEnabled());
        // Duplicate needs exactly one selected frame, so it is enabled only in the single-frame
        // row.
        QCOMPARE(form->DuplicateAction->isEnabled(), frames == 1);
        // Selecting does not modify the document.
        QVERIFY(!form->DocumentModified);
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include that
// follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(FrameEditingTest)
#include "FrameEditingTest.moc"
