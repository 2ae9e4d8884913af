// New, Open, Save and Save as through the window's buttons and menus; writing the animation with
// its loop count and comment; the status bar and the availability of the commands.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"
#include "imaging/AnimationFileExport.h"
#include "editor/TDocumentSizeMeter.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <limits>
#include <memory>

using namespace fixtures;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same. The tests use it to compare a file's bytes before and after a command.
QByteArray FileBytes(const std::string& name)
{
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// The looping extensions and comments of a frame, in order: "loop 3", "comment text".
QStringList LoopsAndComments(TGIFSubImage* frame)
{
    // Extensions are visited in stored order, so the list also checks that the loop extension
    // comes before the comment. Extensions of any other kind are skipped.
    QStringList found;
    for (int i = 0; i < frame->ExtensionItems().ItemCount(); ++i) {
        TGIFExtension* extension = frame->ExtensionItems().ExtensionAt(i);
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension)) {
            found << QStringLiteral("loop %1").arg(loop->LoopCount());
        } else if (auto* comment = dynamic_cast<TGIFCommentExtension*>(extension)) {
            // Only the first comment line is reported. A comment with no lines gives "comment "
            // with nothing after the space.
            found << QStringLiteral("comment %1").arg(QString::fromStdString(comment->CommentLines().empty() ? std::string() : comment->CommentLines().front()));
        }
    }
    return found;
}

}  // namespace

// Each test function gets a fresh config directory from init() and loses it in cleanup(). Every
// file a test writes (source.gif, saved.gif and so on) lives there and does not carry over to the
// next test.
class DocumentCommandsTest : public QObject {
    Q_OBJECT

private:
    // Created anew in init() and reset in cleanup(). Path() and the direct filePath() calls
    // resolve names inside it.
    std::unique_ptr<TestConfigDir> dir;

    // Joins a bare file name to the test directory and returns it as the std::string the form and
    // fixtures take.
    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // A window holding an untitled animation with unsaved changes: the frames of a file written
    // from recipes, added to the empty animation.
    std::unique_ptr<TMainForm> FormWith(ScriptedDialogs&, const std::vector<FrameRecipe>& frames)
    {
        // This is a plain constructed form. Frames come only from AddFrames, which reads them from
        // source.gif in the test directory, so the document has no file name.
        auto form = std::make_unique<TMainForm>();
        // An empty recipe list skips AddFrames and leaves a form with nothing added and no change
        // marked.
        if (!frames.empty()) {
            AddFrames(*form, Path("source.gif"), frames);
        }
        return form;
    }

private slots:
    // Runs before every test function.
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        // Stops the test at once if the directory could not be made, before any file is written.
        QVERIFY(dir->isValid());
        // The global is set to one value before every test, so a value left by an earlier test
        // does not carry over.
        ListBgColor = 0xFF8080;
    }

    // Runs after every test function.
    void cleanup()
    {
        // Destroys the per-test directory object.
        dir.reset();
    }

    // ---- New and its save question ----

    void newOfAnUnmodifiedAnimationAsksNothing()
    {
        // Records every message box and file request the form raises, and answers them with
        // replies queued in advance by AnswerMessage, AnswerFile and CancelFile.
        ScriptedDialogs dialogs;
        TMainForm form;
        // The form is fresh and unmodified, so New must clear without a question and keep the bare
        // title.
        QTest::mouseClick(form.NewButton, Qt::LeftButton);
        QVERIFY(dialogs.messages.empty());
        QVERIFY(!form.DocumentModified);
        QCOMPARE(form.windowTitle(), QString("Flipvane"));
    }

    // Each row gives the reply to the save question, whether the animation is then cleared, and
    // whether the save writes a file.
    void newAsksToSaveAModifiedAnimation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("written");
        // Yes opens the save dialog, which the test answers with saved.gif, then clears.
        QTest::newRow("Yes saves, then clears") << int(TModalResult::mrYes) << true << true;
        QTest::newRow("No clears without saving") << int(TModalResult::mrNo) << true << false;
        // Cancel leaves the document object, its two frames and the typed comment in place.
        QTest::newRow("Cancel changes nothing") << int(TModalResult::mrCancel) << false << false;
    }

    void newAsksToSaveAModifiedAnimation()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        QFETCH(bool, written);
        ScriptedDialogs dialogs;
        // Adding two frames marks the document modified, which New's save question needs.
        auto form = FormWith(dialogs, NumberedFrames(2));
        // The comment box shows whether New reset the fields or left them.
        form->CommentEdit->setText("kept until New");
        QVERIFY(form->DocumentModified);
        // The pointer tells a replaced document apart from the kept one after New.
        TGIFImage* before = form->Document.get();

        // Only the Yes row queues a file answer, because only Yes reaches the save dialog.
        dialogs.AnswerMessage(TModalResult(answer));
        const std::string target = Path("saved.gif");
        if (written) {
            dialogs.AnswerFile({target});
        }
        form->NewMenu->trigger();

        // Exactly one box appears, the warning with Yes, No and Cancel. No error box follows, so
        // the Yes save succeeded.
        QCOMPARE(int(dialogs.messages.size()), 1);
        QCOMPARE(dialogs.messages[0].Caption, std::string("Warning"));
        QCOMPARE(dialogs.messages[0].Text, std::string("Current animation not saved. Do you want to save it?"));
        QVERIFY(dialogs.messages[0].Type == TMsgDlgType::mtWarning);
        QCOMPARE(dialogs.messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
        QCOMPARE(dialogs.unexpected, 0);
        // The target exists only on the Yes row.
        QCOMPARE(QFile::exists(QString::fromStdString(target)), written);
        // A cleared form has a new, empty document, no file name, the bare title, empty comment,
        // width and height boxes, and status panels that read zero.
        if (cleared) {
            QCOMPARE(form->PanelCount(), 0);
            QVERIFY(form->Document.get() != before);
            QCOMPARE(form->Document->FrameList().ItemCount(), 0);
            QVERIFY(!form->DocumentModified);
            QVERIFY(form->DocumentFileName.empty());
            QCOMPARE(form->windowTitle(), QString("Flipvane"));
            QCOMPARE(form->CommentEdit->text(), QString());
            QCOMPARE(form->WidthEdit->text(), QString());
            QCOMPARE(form->HeightEdit->text(), QString());
            QCOMPARE(form->StatusPanels[0]->text(), QString("Size: 0 bytes"));
            QCOMPARE(form->StatusPanels[1]->text(), QString("Frames: 0"));
        } else {
            // Cancel keeps the same document object and its two panels, and the document stays
            // marked modified.
            QCOMPARE(form->PanelCount(), 2);
            QCOMPARE(form->Document.get(), before);
            QVERIFY(form->DocumentModified);
            QCOMPARE(form->CommentEdit->text(), QString("kept until New"));
        }
    }

    // DocumentChanged alone marks an empty document modified. Answering Yes makes the save fail on
    // the missing frames, which shows a second box and keeps the document and its mark. A later
    // New answered No then clears the mark.
    void newWithoutFramesCannotSave()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        form.DocumentChanged();  // as after deleting every frame
        dialogs.AnswerMessage(TModalResult::mrYes);
        QTest::mouseClick(form.NewButton, Qt::LeftButton);
        // The first message is the save question; the second is the save's own error.
        QCOMPARE(int(dialogs.messages.size()), 2);
        QCOMPARE(dialogs.messages[1].Caption, std::string("Flipvane"));
        QCOMPARE(dialogs.messages[1].Text, std::string("There's no frames in the animation."));
        QVERIFY(form.DocumentModified);

        // The second New asks again because the document is still modified.
        dialogs.AnswerMessage(TModalResult::mrNo);
        QTest::mouseClick(form.NewButton, Qt::LeftButton);
        QVERIFY(!form.DocumentModified);
    }

    // Every command that drops the animation (New, Open, the close box, File > Exit) asks first,
    // and drops it only after No or a save that happened.
    void theAnimationGoesOnlyAfterNoOrASave_data()
    {
        // There are 16 rows: four commands times four replies. "Yes, cancelled" answers Yes but
        // cancels the save dialog, which must keep the animation like a plain Cancel.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("kept");
        for (const char* command : {"New", "Open", "close box", "Exit"}) {
            const QString name(command);
            QTest::newRow(qPrintable(name + ", Cancel")) << name << "Cancel" << true;
            QTest::newRow(qPrintable(name + ", Yes, save dialog cancelled")) << name << "Yes, cancelled" << true;
            QTest::newRow(qPrintable(name + ", Yes, saved")) << name << "Yes" << false;
            QTest::newRow(qPrintable(name + ", No")) << name << "No" << false;
        }
    }

    void theAnimationGoesOnlyAfterNoOrASave()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(bool, kept);
        ScriptedDialogs dialogs;
        // The form is shown so that close() goes through the window's close handling and
        // isVisible() says whether the window went away.
        auto form = ShownFormWith(dialogs, Path("source.gif"), {});
        QVERIFY(form);
        // Frames added after the open mark the document modified, so every command must ask first.
        AddFrames(*form, Path("source.gif"), NumberedFrames(2));
        QVERIFY(form->DocumentModified);
        TGIFImage* before = form->Document.get();
        // Counts FormClosed emissions, which must be 1 only when a closing command went through.
        QSignalSpy closed(form.get(), &TMainForm::FormClosed);
        const std::string other = Path("other.gif");
        // Open picks other.gif with 4 frames, so 4 panels after Open show that it replaced the
        // 2-frame animation.
        WriteGif(other, NumberedFrames(4));
        const std::string target = Path("saved.gif");

        // For Open the file is chosen before the save question, so the first file answer goes to
        // Open. On Yes the save dialog takes the second answer, target, which the check on the
        // target's existence below depends on.
        if (command == "Open") {
            dialogs.AnswerFile({other});
        }
        if (answer == "Cancel") {
            dialogs.AnswerMessage(TModalResult::mrCancel);
        } else if (answer == "No") {
            dialogs.AnswerMessage(TModalResult::mrNo);
        } else {
            dialogs.AnswerMessage(TModalResult::mrYes);
            if (answer == "Yes") {
                dialogs.AnswerFile({target});
            } else {
                dialogs.CancelFile();
            }
        }
        if (command == "New") {
            form->NewMenu->trigger();
        } else if (command == "Open") {
            form->OpenMenu->trigger();
        } else if (command == "close box") {
            form->close();
        } else {
            form->ExitMenu->trigger();
        }

        QCOMPARE(dialogs.unexpected, 0);
        // A cancelled save dialog must not raise an error box after the question.
        QCOMPARE(int(dialogs.messages.size()), 1);  // the question, and no error box after it
        QCOMPARE(dialogs.messages[0].Text, std::string("Current animation not saved. Do you want to save it?"));
        // target exists only after a Yes whose save dialog was answered.
        QCOMPARE(QFile::exists(QString::fromStdString(target)), answer == "Yes");
        const bool closing = command == "close box" || command == "Exit";
        // Cancel, or a Yes whose save was cancelled: the same document, panels and modified mark,
        // the window still shown and no FormClosed signal.
        if (kept) {
            QCOMPARE(form->Document.get(), before);
            QCOMPARE(form->PanelCount(), 2);
            QVERIFY(form->DocumentModified);
            QVERIFY(form->isVisible());
            QCOMPARE(closed.count(), 0);
        } else if (closing) {
            QCOMPARE(closed.count(), 1);
            QVERIFY(!form->isVisible());
        } else {
            // New or Open went through and the document object was replaced: 4 panels from
            // other.gif for Open, none for New.
            QVERIFY(form->Document.get() != before);
            QCOMPARE(form->PanelCount(), command == "Open" ? 4 : 0);
        }
    }

    // The document is modified but has no frames. Yes leads to a save that fails, and close() must
    // return false and leave the window shown. The last box is the save's no-frames error.
    void closingWhenSavingFailsKeepsTheWindowOpen()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.DocumentChanged();
        dialogs.AnswerMessage(TModalResult::mrYes);
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QCOMPARE(dialogs.messages.back().Text, std::string("There's no frames in the animation."));
    }

    // ---- Open ----

    void openMakesTheFileTheAnimationsFile()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // Values typed before Open must be replaced by those read from the file.
        form.CommentEdit->setText("typed");
        form.InfCheck->setChecked(false);
        form.LoopsEdit->setText("5");
        // The modified mark is cleared by hand so Open asks no save question and only the file
        // answer is used.
        form.DocumentModified = false;
        const std::string source = Path("three.gif");
        WriteGif(source, NumberedFrames(3));

        dialogs.AnswerFile({source});
        QTest::mouseClick(form.OpenButton, Qt::LeftButton);

        QCOMPARE(int(dialogs.fileRequests.size()), 1);
        // Open's filter lists GIF only. Save uses a different filter, checked in
        // saveAsksForANameOnceThenWritesSilently.
        QCOMPARE(dialogs.fileRequests[0].Filter, std::string("Gif images (*.gif)|*.gif"));
        QCOMPARE(dialogs.fileRequests[0].DefaultExt, std::string("gif"));
        QCOMPARE(form.PanelCount(), 3);
        QCOMPARE(form.Document->FrameList().ItemCount(), 3);
        // A panel shows the base name of its file and keeps the full path as its source.
        QCOMPARE(PanelAt(form, 0)->ShortName(), std::string("three.gif"));
        QCOMPARE(PanelAt(form, 0)->SourceName(), source);
        QVERIFY(!form.DocumentModified);
        QCOMPARE(form.DocumentFileName, source);
        // The title is the file's base name, an em dash, then the application name, with no "*"
        // because the document is unmodified.
        QCOMPARE(form.windowTitle(), QString::fromUtf8("three.gif \u2014 Flipvane"));
        QCOMPARE(form.StatusPanels[1]->text(), QString("Frames: 3"));
        QVERIFY(form.StatusPanels[0]->text().startsWith("Size: "));
        // The size boxes show the file's 16 by 8 screen size for these recipe frames.
        QCOMPARE(form.WidthEdit->text(), QString("16"));
        QCOMPARE(form.HeightEdit->text(), QString("8"));
        // A file without a looping extension plays once, and the loops box says so; the file has
        // no comment.
        QVERIFY(!form.InfCheck->isChecked());
        QCOMPARE(form.LoopsEdit->text(), QString());
        QCOMPARE(form.LoopsEdit->placeholderText(), QString("once"));
        QCOMPARE(form.CommentEdit->text(), QString());
        // Play and Save become available with frames, but Undo stays off: opening is not an
        // undoable step.
        QVERIFY(form.PlayAction->isEnabled());
        QVERIFY(form.SaveButton->isEnabled());
        QVERIFY(!form.UndoAction->isEnabled());
    }

    // A play count of 0 means looping for ever: the check box is on and the loops box reads "1". A
    // count of 1 plays once and leaves the loops box empty, as for a GIF without a looping
    // extension.
    void openingAnAnimatedWebPOrPngTakesItsLoopCount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("plays");
        QTest::addColumn<bool>("infinite");
        QTest::addColumn<QString>("loopsText");
        QTest::newRow("WebP, for ever") << "moving.webp" << 0 << true << "1";
        QTest::newRow("APNG, three passes") << "moving.png" << 3 << false << "3";
        QTest::newRow("WebP, once") << "moving.webp" << 1 << false << "";
    }

    void openingAnAnimatedWebPOrPngTakesItsLoopCount()
    {
        QFETCH(QString, name);
        QFETCH(int, plays);
        QFETCH(bool, infinite);
        QFETCH(QString, loopsText);
        ScriptedDialogs dialogs;
        // The animated file is made from a GIF: the GIF is written, read back, turned into an
        // Animation and encoded in the format its name's extension selects.
        WriteGif(Path("source.gif"), NumberedFrames(2));
        AnimationFileOptions options;
        options.Format = *AnimationFileFormatOf(name.toStdString());
        options.PlayCount = plays;
        const std::vector<uint8_t> bytes = EncodeAnimationFile(Animation::FromDocument(*ReadGif(Path("source.gif"))), options);
        const std::string file = Path(name.toUtf8().constData());
        QFile out(QString::fromStdString(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The encoded bytes go to disk as they are, so Open reads exactly what the encoder
        // produced.
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        out.close();
        TMainForm form;
        // The fixture's Open drives the Open command with the scripted dialogs, so only the file's
        // own loop count sets the boxes.
        Open(form, dialogs, file);
        QCOMPARE(form.InfCheck->isChecked(), infinite);
        QCOMPARE(form.LoopsEdit->text(), loopsText);
        QCOMPARE(dialogs.unexpected, 0);
    }

    void openTakesTheLoopCountAndCommentOfTheFile_data()
    {
        // A loops value of -1 writes no looping extension. With 0 the file loops for ever, which
        // shows as a checked box with "1" in the loops box.
        QTest::addColumn<int>("loops");
        QTest::addColumn<QStringList>("comments");
        QTest::addColumn<bool>("infinite");
        QTest::addColumn<QString>("loopsText");
        QTest::addColumn<QString>("comment");
        QTest::newRow("loops for ever") << 0 << QStringList{"hello"} << true << "1" << "hello";
        QTest::newRow("five loops") << 5 << QStringList{} << false << "5" << "";
        QTest::newRow("no looping extension") << -1 << QStringList{"plays once"} << false << "" << "plays once";
    }

    void openTakesTheLoopCountAndCommentOfTheFile()
    {
        QFETCH(int, loops);
        QFETCH(QStringList, comments);
        QFETCH(bool, infinite);
        QFETCH(QString, loopsText);
        QFETCH(QString, comment);
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(2);
        // Loop and comment extensions are put on the first frame only.
        frames[0].loops = loops;
        for (const QString& text : comments) {
            frames[0].comments.push_back(text.toStdString());
        }
        // The name is qualified to call the fixtures helper, not this class's member of the same
        // name. The helper's form has opened the file, so it is unmodified and named source.gif.
        auto form = fixtures::FormWith(dialogs, Path("source.gif"), frames);
        QCOMPARE(form->InfCheck->isChecked(), infinite);
        QCOMPARE(form->LoopsEdit->text(), loopsText);
        QCOMPARE(form->CommentEdit->text(), comment);
        QVERIFY(!form->DocumentModified);

        // Saved back, the file keeps them.
        form->SaveButtonClick();
        auto reread = ReadGif(Path("source.gif"));
        QStringList expected;
        // The expected list is built from the row. For "five loops" it is {"loop 5"}; for "no
        // looping extension" it is only {"comment plays once"}, because an unchecked box with an
        // empty loops field writes no loop extension.
        if (loops >= 0) {
            expected << QStringLiteral("loop %1").arg(loops);
        }
        if (!comment.isEmpty()) {
            expected << "comment " + comment;
        }
        QCOMPARE(LoopsAndComments(reread->FrameList().FrameAt(0)), expected);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // An opened file is the animation's file: the caption names it and marks changes, Save writes
    // back to it without a question, Save as asks, and closing asks only after a change.
    void anOpenedFileIsSavedAndClosedLikeAnyFile()
    {
        ScriptedDialogs dialogs;
        auto form = ShownFormWith(dialogs, Path("source.gif"), NumberedFrames(2));
        QVERIFY(form);
        QSignalSpy closed(form.get(), &TMainForm::FormClosed);
        // Kept to prove that Save rewrote the file.
        const QByteArray original = FileBytes(Path("source.gif"));
        QCOMPARE(form->windowTitle(), QString::fromUtf8("source.gif \u2014 Flipvane"));

        form->CommentEdit->setText("changed");
        QVERIFY(form->DocumentModified);
        // A leading "*" in the title marks unsaved changes.
        QCOMPARE(form->windowTitle(), QString::fromUtf8("*source.gif \u2014 Flipvane"));
        form->SaveMenu->trigger();
        // Save of a named document raises no file request, so the count stays at the one Open
        // made.
        QCOMPARE(int(dialogs.fileRequests.size()), 1);  // Open's only
        QVERIFY(FileBytes(Path("source.gif")) != original);
        QCOMPARE(LoopsAndComments(ReadGif(Path("source.gif"))->FrameList().FrameAt(0)),
                 QStringList({"comment changed"}));
        QCOMPARE(form->windowTitle(), QString::fromUtf8("source.gif \u2014 Flipvane"));
        // Only source.gif is in the directory after the save: no other file is left beside it.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList({"source.gif"}));

        // Undo brings the mark back; Redo to the saved state takes it away.
        form->UndoAction->trigger();
        QCOMPARE(form->windowTitle(), QString::fromUtf8("*source.gif \u2014 Flipvane"));
        form->RedoAction->trigger();
        QCOMPARE(form->windowTitle(), QString::fromUtf8("source.gif \u2014 Flipvane"));

        // Save as always asks, and on success the new name takes over the title.
        dialogs.AnswerFile({Path("copy.gif")});
        form->SaveasMenu->trigger();
        QCOMPARE(int(dialogs.fileRequests.size()), 2);
        QCOMPARE(form->windowTitle(), QString::fromUtf8("copy.gif \u2014 Flipvane"));

        // After Save as the document is unmodified, so closing shows no question.
        form->close();
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(dialogs.unexpected, 0);
    }

    // The reader keeps what a cut-off file holds; the status bar says how much that was.
    void aFileThatEndsEarlySaysHowMuchWasRead_data()
    {
        // extraBytes is how many bytes of the 28th frame are kept after the first 27 whole frames.
        // -1 keeps the whole 30-frame file.
        QTest::addColumn<int>("extraBytes");  // of the 28th frame, after the 27th
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("message");
        // With 0 extra bytes the file stops right after frame 27. With 40 the 28th frame is partly
        // there: it is kept, but the message says it was cut short.
        QTest::newRow("cut after a frame") << 0 << 27 << "The file ended early: 27 frames read";
        QTest::newRow("cut inside a frame") << 40 << 28
                                            << "The file ended early: 27 of 28 frames read whole, the last one cut short";
        QTest::newRow("whole") << -1 << 30 << "";
    }

    void aFileThatEndsEarlySaysHowMuchWasRead()
    {
        QFETCH(int, extraBytes);
        QFETCH(int, frames);
        QFETCH(QString, message);
        // The same frames make the same bytes: 27 of them and the trailer are the start of 30.
        WriteGif(Path("short.gif"), NumberedFrames(27));
        WriteGif(Path("long.gif"), NumberedFrames(30));
        const QByteArray all = FileBytes(Path("long.gif"));
        const QByteArray start = FileBytes(Path("short.gif"));
        QVERIFY(all.startsWith(start.chopped(1)));
        QFile cut(dir->filePath("cut.gif"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The cut length is start.size() - 1 + extraBytes. With extraBytes 0 that is exactly the
        // header and 27 frames, without a trailer.
        cut.write(extraBytes < 0 ? all : all.left(start.size() - 1 + extraBytes));
        cut.close();

        ScriptedDialogs dialogs;
        TMainForm form;
        Open(form, dialogs, Path("cut.gif"));
        QCOMPARE(form.PanelCount(), frames);
        // The shortfall shows only as a status-bar message, empty for a whole file, and raises no
        // message box.
        QCOMPARE(form.statusBar()->currentMessage(), message);
        QVERIFY(dialogs.messages.empty());
    }

    // Open asks for the file before the save question. Cancelling the file dialog therefore shows
    // no question, even though the document is modified.
    void openCancelledDoesNothing()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        dialogs.CancelFile();
        form->OpenMenu->trigger();
        QCOMPARE(form->PanelCount(), 2);
        QVERIFY(dialogs.messages.empty());
    }

    // The first Open is answered Cancel at the question and keeps the two frames. The second is
    // answered No and loads other.gif's four.
    void openAsksToSaveAndCancelKeepsTheAnimation()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        const std::string other = Path("other.gif");
        WriteGif(other, NumberedFrames(4));
        dialogs.AnswerFile({other});
        dialogs.AnswerMessage(TModalResult::mrCancel);
        QTest::mouseClick(form->OpenButton, Qt::LeftButton);
        QCOMPARE(form->PanelCount(), 2);
        QCOMPARE(int(dialogs.messages.size()), 1);

        dialogs.AnswerFile({other});
        dialogs.AnswerMessage(TModalResult::mrNo);
        QTest::mouseClick(form->OpenButton, Qt::LeftButton);
        QCOMPARE(form->PanelCount(), 4);
    }

    // On an empty, unmodified form there is no save question, so the only box is the load error.
    // It has caption "Error", warning type and the quoted path, and no panel is added.
    void openOfAFileThatIsNoGifSaysSo()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        const std::string broken = Path("broken.gif");
        QFile file(QString::fromStdString(broken));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        file.close();
        Open(form, dialogs, broken);
        QCOMPARE(int(dialogs.messages.size()), 1);
        QCOMPARE(dialogs.messages[0].Caption, std::string("Error"));
        QCOMPARE(dialogs.messages[0].Text, "Can not load file \"" + broken + "\"");
        QVERIFY(dialogs.messages[0].Type == TMsgDlgType::mtWarning);
        QCOMPARE(form.PanelCount(), 0);
    }

    // The file is read before the animation is cleared: after a No, a file that cannot be read
    // leaves the animation as it was.
    void anOpenThatCannotReadTheFileKeepsTheAnimation_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");  // empty: no such file
        QTest::addColumn<QString>("error");
        QTest::newRow("not a GIF") << "broken.gif" << QByteArray("not a picture at all") << "Can not load file";
        // A header and a trailer: a GIF, but nothing to show.
        QTest::newRow("GIF without frames") << "empty.gif" << QByteArray("GIF89a\x02\x00\x02\x00\x00\x00\x00;", 14)
                                            << "Can not load file";
        QTest::newRow("missing file") << "gone.gif" << QByteArray() << "Can not load file";
        QTest::newRow("damaged video") << "broken.avi" << QByteArray("RIFF, but no video in it") << "Failed to open AVI";
    }

    void anOpenThatCannotReadTheFileKeepsTheAnimation()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        TGIFImage* before = form->Document.get();
        const std::string path = Path(qPrintable(fileName));
        // An empty content leaves the file uncreated, which gives the missing-file case.
        if (!content.isEmpty()) {
            QFile file(QString::fromStdString(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile is closed when it leaves this block, so the content is on disk before Open
            // reads it.
            file.write(content);
        }

        // The answers are used in this order: the file to open, No to the save question, then OK
        // on the error box.
        dialogs.AnswerFile({path});
        dialogs.AnswerMessage(TModalResult::mrNo);
        dialogs.AnswerMessage(TModalResult::mrOk);
        form->OpenMenu->trigger();

        QCOMPARE(dialogs.unexpected, 0);
        // Two boxes appear: the save question and the load error, whose text begins with the row's
        // error.
        QCOMPARE(int(dialogs.messages.size()), 2);
        QVERIFY2(QString::fromStdString(dialogs.messages[1].Text).startsWith(error),
                 dialogs.messages[1].Text.c_str());
        // Even after No, a failed read keeps the same document object, its two frames, the panel
        // count and the modified mark.
        QCOMPARE(form->Document.get(), before);
        QCOMPARE(form->PanelCount(), 2);
        QCOMPARE(form->Document->FrameList().ItemCount(), 2);
        QCOMPARE(form->StatusPanels[1]->text(), QString("Frames: 2"));
        QVERIFY(form->DocumentModified);
    }

    // ---- Save and Save as ----

    void saveAsksForANameOnceThenWritesSilently()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        // The target is in a subfolder so the saved name is a full path, not just a base name.
        const std::string target = dir->filePath("sub/anim.gif").toStdString();
        QVERIFY(QDir(dir->path()).mkdir("sub"));

        dialogs.AnswerFile({target});
        QTest::mouseClick(form->SaveButton, Qt::LeftButton);
        QCOMPARE(int(dialogs.fileRequests.size()), 1);
        const TFileDialogRequest& request = dialogs.fileRequests[0];
        // Save's filter offers all files as well, unlike Open's GIF-only filter.
        QCOMPARE(request.Filter, std::string("GIF Image (*.gif)|*.gif|All files(*.*)|*.*"));
        QCOMPARE(request.DefaultExt, std::string("gif"));
        // The dialog asks before it lets an existing file be chosen.
        QVERIFY(request.OverwritePrompt);
        QCOMPARE(form->DocumentFileName, target);
        QVERIFY(!form->DocumentModified);
        QCOMPARE(form->windowTitle(), QString::fromUtf8("anim.gif \u2014 Flipvane"));
        QVERIFY(QFile::exists(QString::fromStdString(target)));

        // A second Save writes to the same file without asking.
        form->DelayEdit->setText("50");
        form->DocumentChanged();
        form->SaveMenu->trigger();
        QCOMPARE(int(dialogs.fileRequests.size()), 1);
        QVERIFY(!form->DocumentModified);

        // Save as offers the current name and takes the new one.
        const std::string renamed = Path("renamed.gif");
        dialogs.AnswerFile({renamed});
        form->SaveasMenu->trigger();
        // The Save as dialog starts at the current file name, and its overwrite prompt is on.
        QCOMPARE(dialogs.fileRequests.back().FileName, target);
        QVERIFY(dialogs.fileRequests.back().OverwritePrompt);
        QCOMPARE(form->DocumentFileName, renamed);
        QCOMPARE(form->windowTitle(), QString::fromUtf8("renamed.gif \u2014 Flipvane"));

        // Save as cancelled changes nothing.
        dialogs.CancelFile();
        form->SaveasMenu->trigger();
        QCOMPARE(form->DocumentFileName, renamed);

        // After New, Save asks again.
        form->NewButtonClick();
        AddFrames(*form, target, NumberedFrames(1));
        dialogs.AnswerFile({Path("third.gif")});
        form->SaveButtonClick();
        // The dialog starts with no name because New cleared it.
        QCOMPARE(dialogs.fileRequests.back().FileName, std::string());
        QCOMPARE(form->DocumentFileName, Path("third.gif"));
    }

    // With no file name, a cancelled dialog leaves the title "*Flipvane": the mark, and no name.
    void saveCancelledLeavesEverything()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(1));
        dialogs.CancelFile();
        form->SaveButtonClick();
        QVERIFY(form->DocumentModified);
        QVERIFY(form->DocumentFileName.empty());
        QCOMPARE(form->windowTitle(), QString("*Flipvane"));
    }

    void aSavedFileReopensWithTheSameFrames()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(3);
        // Frame 1 is offset and smaller than the screen, with a pattern of three colour indices.
        // Frame 2 is transparent with disposal 2. This covers rectangle, pixel and
        // control-extension round trips.
        frames[1].left = 4;
        frames[1].top = 2;
        frames[1].width = 5;
        frames[1].height = 3;
        frames[1].pixel = [](int x, int y) { return (x + y) % 3; };
        frames[2].transparent = true;
        frames[2].transparentIndex = 2;
        frames[2].disposal = 2;
        auto form = FormWith(dialogs, frames);
        const std::string target = Path("round.gif");
        dialogs.AnswerFile({target});
        form->SaveButtonClick();

        // Each saved frame is compared with the document frame it came from, not with the recipe.
        auto reread = ReadGif(target);
        QCOMPARE(reread->FrameList().ItemCount(), 3);
        QCOMPARE(reread->GetWidth(), 16);
        QCOMPARE(reread->GetHeight(), 8);
        for (int i = 0; i < 3; ++i) {
            TGIFSubImage* saved = reread->FrameList().FrameAt(i);
            TGIFSubImage* kept = form->Document->FrameList().FrameAt(i);
            QCOMPARE(saved->FrameRect(), kept->FrameRect());
            QCOMPARE(saved->ControlExtension()->DelayTime(), kept->ControlExtension()->DelayTime());
            QCOMPARE(saved->ControlExtension()->DisposalMethod(), kept->ControlExtension()->DisposalMethod());
            QCOMPARE(saved->ControlExtension()->TransparentColorFlag(), kept->ControlExtension()->TransparentColorFlag());
            for (int y = 0; y < saved->FrameHeight(); ++y) {
                for (int x = 0; x < saved->FrameWidth(); ++x) {
                    // The test compares the colours that the indices stand for, not the indices,
                    // so the check does not depend on the index values the writer used.
                    QCOMPARE(saved->ActiveTable().ColorAt(saved->PixelAt(x, y)),
                             kept->ActiveTable().ColorAt(kept->PixelAt(x, y)));
                }
            }
        }

        // And opened again in the window it shows the same strip.
        dialogs.AnswerMessage(TModalResult::mrNo);
        // The modified mark is set by hand so that Open asks the save question, which the queued
        // No answers.
        form->DocumentModified = true;
        Open(*form, dialogs, target);
        // The reopened strip shows the recipe delays, and frame 1 keeps its 5 by 3 rectangle at
        // 4,2.
        QCOMPARE(StripDelays(*form), std::vector<int>({10, 20, 30}));
        QCOMPARE(PanelAt(*form, 1)->Frame->FrameRect(), Bounds(4, 2, 5, 3));
    }

    void loopCountAndCommentAreWrittenIntoTheFirstFrame_data()
    {
        // Each row gives the check box, the text typed into the loops box, the comment, and the
        // extensions expected on the first written frame.
        QTest::addColumn<bool>("infinite");
        QTest::addColumn<QString>("loops");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QStringList>("expected");
        // A checked box writes loop 0 whatever the loops box holds.
        QTest::newRow("infinite") << true << "7" << "" << QStringList{"loop 0"};
        QTest::newRow("three loops") << false << "3" << "" << QStringList{"loop 3"};
        // The count keeps only its low 16 bits: 70000 - 65536 = 4464.
        QTest::newRow("70000 keeps its low 16 bits") << false << "70000" << "" << QStringList{"loop 4464"};
        // Text that is not a number is written as 1.
        QTest::newRow("loops not a number counts 1") << false << "x" << "" << QStringList{"loop 1"};
        QTest::newRow("comment after the loop") << true << "1" << "made here" << QStringList{"loop 0", "comment made here"};
    }

    void loopCountAndCommentAreWrittenIntoTheFirstFrame()
    {
        QFETCH(bool, infinite);
        QFETCH(QString, loops);
        QFETCH(QString, comment);
        QFETCH(QStringList, expected);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        form->InfCheck->setChecked(infinite);
        if (!infinite) {
            // The box is cleared, then the text is typed as key presses, as a user would enter it.
            form->LoopsEdit->clear();
            QTest::keyClicks(form->LoopsEdit, loops);
        }
        form->CommentEdit->setText(comment);
        const std::string target = Path("loops.gif");
        dialogs.AnswerFile({target});
        form->SaveButtonClick();

        auto reread = ReadGif(target);
        QCOMPARE(LoopsAndComments(reread->FrameList().FrameAt(0)), expected);
        // Only the first frame gets the extensions.
        QCOMPARE(LoopsAndComments(reread->FrameList().FrameAt(1)), QStringList());
        // The document itself never gets them.
        QCOMPARE(LoopsAndComments(form->Document->FrameList().FrameAt(0)), QStringList());
    }

    void anOpenedLoopExtensionGivesWayToTheLoopCountSet()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(2);
        // Two loop extensions are read in, on different frames. The saved file has one, on the
        // first frame, with 0, and none on the second.
        frames[0].loops = 9;
        frames[1].loops = 4;
        auto form = FormWith(dialogs, frames);
        const std::string target = Path("twice.gif");
        dialogs.AnswerFile({target});
        form->SaveButtonClick();
        auto reread = ReadGif(target);
        QCOMPARE(LoopsAndComments(reread->FrameList().FrameAt(0)), QStringList({"loop 0"}));
        QCOMPARE(LoopsAndComments(reread->FrameList().FrameAt(1)), QStringList());
    }

    void aFailedSaveLeavesTheEarlierFileAsItWas()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(3));
        const std::string target = Path("keep.gif");
        dialogs.AnswerFile({target});
        form->SaveButtonClick();
        // A first successful save gives the bytes that the failed save must not change.
        const QByteArray before = FileBytes(target);
        QVERIFY(!before.isEmpty());

        // The last frame now holds a pixel its colour table does not have: the writer stops there,
        // after the first frames were already written.
        TGIFSubImage* last = form->Document->FrameList().FrameAt(2);
        // Index 200 is written into the last frame's first pixel.
        last->WritablePixelRow(0)[0] = 200;
        form->DocumentChanged();
        form->SaveMenu->trigger();

        // The failure shows one box with the writer's message and caption "Flipvane". The document
        // stays modified and keeps its file name.
        QCOMPARE(int(dialogs.messages.size()), 1);
        QCOMPARE(dialogs.messages[0].Caption, std::string("Flipvane"));
        QCOMPARE(dialogs.messages[0].Text, std::string("Color not in color table."));
        // keep.gif still holds the first save's bytes, even though the writer had got past the
        // first frames.
        QCOMPARE(FileBytes(target), before);
        // source.gif and keep.gif are the only files in the directory: nothing else is left behind
        // by the failed write.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 2);  // source.gif and keep.gif only
        QVERIFY(form->DocumentModified);
        QCOMPARE(form->DocumentFileName, target);
    }

    void aFailedSaveAsKeepsTheNameAndTheCaption()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(1));
        // The folders do not exist, so the file cannot be created.
        const std::string target = dir->filePath("missing/folder/x.gif").toStdString();
        dialogs.AnswerFile({target});
        form->SaveasMenu->trigger();
        QCOMPARE(int(dialogs.messages.size()), 1);
        // The box text begins with the "Cannot create file" message and the quoted path.
        QVERIFY(QString::fromStdString(dialogs.messages[0].Text).startsWith("Cannot create file \""));
        // The animation takes a name only once it is written there.
        QVERIFY(form->DocumentFileName.empty());
        QVERIFY(form->DocumentModified);
        QCOMPARE(form->windowTitle(), QString("*Flipvane"));
    }

    void writingWithoutFramesFails()
    {
        TMainForm form;
        // The first call checks the exception type. The second catches it to check the message,
        // then checks that no file was created.
        QVERIFY_THROWS_EXCEPTION(Exception, form.WriteAnimation(Path("none.gif")));
        try {
            form.WriteAnimation(Path("none.gif"));
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), std::string("The animation does not contain any frames"));
        }
        QVERIFY(!QFile::exists(dir->filePath("none.gif")));
    }

    // ---- Status bar ----

    void sizeStatusText_data()
    {
        // Below 10000 the size shows in bytes. From 10000 it shows in K of 1024 bytes, rounded
        // half to even. 10000 / 1024 is about 9.77, which shows as 10 K. 10752 is exactly 10.5 K
        // and shows as 10 K; 11776 is 11.5 K and shows as 12 K. 10753 and 11775 lie just off a
        // half and round to 11 K.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "Size: 0 bytes";
        QTest::newRow("9999 in bytes") << qint64(9999) << "Size: 9999 bytes";
        QTest::newRow("10000 in K") << qint64(10000) << "Size: 10 K";
        QTest::newRow("10.5 K to even 10") << qint64(10752) << "Size: 10 K";
        QTest::newRow("11.5 K to even 12") << qint64(11776) << "Size: 12 K";
        QTest::newRow("just above a half") << qint64(10753) << "Size: 11 K";
        QTest::newRow("just below a half") << qint64(11775) << "Size: 11 K";
    }

    void sizeStatusText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // SizeStatusText is static, so no form is needed.
        QCOMPARE(TMainForm::SizeStatusText(bytes), text);
    }

    void sizePanelShowsTheDocumentAlone()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        // The comment is typed but the size must not count it: it equals the document's own
        // serialized size.
        form->CommentEdit->setText("a comment that saving adds");
        TMemoryStream stream;
        form->Document->SaveToStream(stream);
        // The size stays below 10000 so the panel text is in bytes and the two compare exactly.
        QVERIFY(stream.Size() < 10000);
        QCOMPARE(form->StatusPanels[0]->text(), QStringLiteral("Size: %1 bytes").arg(stream.Size()));
        QCOMPARE(form->StatusPanels[1]->text(), QString("Frames: 2"));
        // The third panel is empty.
        QCOMPARE(form->StatusPanels[2]->text(), QString());
    }

    void sizePanelFollowsEdits()
    {
        ScriptedDialogs dialogs;
        std::vector<FrameRecipe> frames = NumberedFrames(3);
        // Frame 2 has a two-colour table and pixels of 0 and 1 only.
        frames[2].colors = {0x000001, 0x000002};
        frames[2].pixel = [](int x, int y) { return (x * y) % 2; };
        auto form = FormWith(dialogs, frames);
        // After each edit and DocumentChanged, the panel must match a fresh serialization of the
        // document.
        auto expectSize = [&] {
            TMemoryStream stream;
            form->Document->SaveToStream(stream);
            QCOMPARE(form->StatusPanels[0]->text(), QStringLiteral("Size: %1 bytes").arg(stream.Size()));
        };
        expectSize();

        PanelAt(*form, 0)->SetDelay(1234);
        form->DocumentChanged();
        expectSize();

        // The frame pointer is kept across the edits below, which change the frame in place.
        TGIFSubImage* frame = PanelAt(*form, 1)->Frame;
        frame->SetFrameBounds(3, 2, frame->FrameWidth(), frame->FrameHeight());
        form->DocumentChanged();
        expectSize();

        for (int x = 0; x < frame->FrameWidth(); ++x) {
            // The row is rewritten in place with indices 0 to 3, so the coded pixels change
            // without a new frame.
            frame->WritablePixelRow(3)[x] = static_cast<uint8_t>((x * 7) % 4);
        }
        form->DocumentChanged();
        expectSize();

        // A colour added to a table changes the table and the coded pixels' depth.
        PanelAt(*form, 2)->SetTransparent(true);
        PanelAt(*form, 2)->SetTransparentColor(0x0000FF);
        PanelAt(*form, 2)->SetTransparentColor(0x00FF00);
        PanelAt(*form, 2)->SetTransparentColor(0xFF0000);
        form->DocumentChanged();
        expectSize();

        // Two identical frames.
        TGIFImage again;
        // Frame 0's recipe is built again in a separate image and inserted, so the document ends
        // with two frames alike.
        AddFrame(again, frames[0]);
        form->InsertGifFrames(again, "again.gif", -1);
        form->DocumentChanged();
        expectSize();
    }

    void aLongAnimationIsMeasuredInSteps()
    {
        ScriptedDialogs dialogs;
        // Five 1000 by 1000 frames, each with its own pattern, give a document large enough to be
        // measured over time.
        std::vector<FrameRecipe> frames(5);
        for (int i = 0; i < 5; ++i) {
            frames[i].width = 1000;
            frames[i].height = 1000;
            frames[i].pixel = [i](int x, int y) { return (x / (i + 3) + y / 7) % 4; };
        }
        auto form = FormWith(dialogs, frames);
        TMemoryStream stream;
        form->Document->SaveToStream(stream);
        // QTRY_COMPARE polls until the panel reaches the full size, because this measurement is
        // not finished at once.
        QTRY_COMPARE(form->StatusPanels[0]->text(), TMainForm::SizeStatusText(stream.Size()));

        // A change of a delay is measured at once: the coded pixels are known.
        PanelAt(*form, 4)->SetDelay(99);
        form->DocumentChanged();
        TMemoryStream after;
        form->Document->SaveToStream(after);
        QCOMPARE(after.Size(), stream.Size());
        QCOMPARE(form->StatusPanels[0]->text(), TMainForm::SizeStatusText(after.Size()));
        QCOMPARE(form->StatusPanels[1]->text(), QString("Frames: 5"));
    }

    // The meter remembers the pixels it digested by buffer; pixels written since, even into a
    // buffer nobody else holds, are measured anew.
    void sizeMeterSeesPixelsWrittenInPlace()
    {
        TGIFImage document;
        std::vector<FrameRecipe> frames = NumberedFrames(2);
        for (const FrameRecipe& frame : frames) {
            AddFrame(document, frame);
        }
        TDocumentSizeMeter meter;
        // Start is called with the largest int64_t value as its second argument and must succeed.
        // Size() gives the measure of the unedited document.
        QVERIFY(meter.Start(document, std::numeric_limits<int64_t>::max()));
        const int64_t before = meter.Size();
        TGIFSubImage* frame = document.FrameList().FrameAt(1);
        for (int y = 0; y < frame->FrameHeight(); ++y) {
            for (int x = 0; x < frame->FrameWidth(); ++x) {
                // Every pixel of frame 1 is overwritten through WritablePixelRow, in the same
                // buffer, so no new frame object is made.
                frame->WritablePixelRow(y)[x] = static_cast<uint8_t>((x * 3 + y * 5) % 4);
            }
        }
        // A second Start must measure the rewritten pixels: its size equals a fresh serialization
        // and differs from the first.
        QVERIFY(meter.Start(document, std::numeric_limits<int64_t>::max()));
        TMemoryStream stream;
        document.SaveToStream(stream);
        QVERIFY(stream.Size() != before);
        QCOMPARE(meter.Size(), stream.Size());
    }

    // ---- Availability of the commands ----

    void commandsFollowFramesAndSelection()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(3));
        // With frames but no selection, commands on the whole animation are enabled. Stop is off
        // because nothing plays, and commands on a selection are off.
        for (QAction* action : {form->PlayAction, form->SaveMenu, form->SaveasMenu, form->AviExportMenu,
                                form->ExportFramesMenu, form->OptimizeMenu, form->SelectAllMenu}) {
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        }
        QVERIFY(form->SaveButton->isEnabled());
        QVERIFY(form->OptimizeButton->isEnabled());
        QVERIFY(form->BrowserPreviewButton->isEnabled());
        QVERIFY(!form->StopAction->isEnabled());
        QVERIFY(!form->CopyAction->isEnabled());
        QVERIFY(!form->DuplicateAction->isEnabled());

        // Selecting the first frame enables the single-frame commands. Move up stays off because
        // the first frame cannot move up.
        ClickTitle(PanelAt(*form, 0));
        QVERIFY(form->DuplicateAction->isEnabled());
        QVERIFY(form->CopyAction->isEnabled());
        QVERIFY(form->CutAction->isEnabled());
        QVERIFY(form->DeleteAction->isEnabled());
        QVERIFY(!form->MoveUpAction->isEnabled());
        QVERIFY(form->MoveDownAction->isEnabled());

        // The last frame cannot move down.
        ClickTitle(PanelAt(*form, 2));
        QVERIFY(form->MoveUpAction->isEnabled());
        QVERIFY(!form->MoveDownAction->isEnabled());

        // Ctrl-clicking adds a second frame to the selection. Duplicate turns off for two frames
        // while Copy stays on.
        ClickTitle(PanelAt(*form, 1), Qt::ControlModifier);
        QVERIFY(!form->DuplicateAction->isEnabled());
        QVERIFY(form->CopyAction->isEnabled());
        // No current frame: the move commands keep their last state.
        QVERIFY(form->MoveUpAction->isEnabled());
        QVERIFY(!form->MoveDownAction->isEnabled());
    }
};

// Makes main(), which creates the application and runs every private slot as a test. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DocumentCommandsTest)
#include "DocumentCommandsTest.moc"
