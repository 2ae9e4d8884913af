// "Export AVI . . ." in the main window: the save dialog, the video written from the window's
// animation, and failures shown in the application's error box.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "platform/VideoFileReader.h"

#include <QAction>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

using namespace fixtures;

class AviExportCommandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // Keeps the source GIF inside the per-test folder, so cleanup removes it along with the
    // exports.
    std::unique_ptr<TMainForm> FormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        return fixtures::FormWith(dialogs, Path("source.gif"), frames);
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup()
    {
        dir.reset();
    }

    void theMenuItemNeedsFrames()
    {
        ScriptedDialogs dialogs;
        // A window with no animation loaded.
        TMainForm empty;
        QVERIFY(!empty.AviExportMenu->isEnabled());
        auto form = FormWith(dialogs, NumberedFrames(1));
        // Loading one frame enables the item; the label is checked word for word, spaced dots
        // included.
        QVERIFY(form->AviExportMenu->isEnabled());
        QCOMPARE(form->AviExportMenu->text(), QString("Export AVI . . ."));
    }

    void cancelWritesNothing()
    {
        ScriptedDialogs dialogs;
        // Two frames are enough, because the dialog is cancelled before anything is written.
        auto form = FormWith(dialogs, NumberedFrames(2));
        dialogs.CancelFile();
        form->AviExportMenu->trigger();
        QCOMPARE(dialogs.fileRequests.size(), size_t{2});  // Open, then the export
        const TFileDialogRequest& request = dialogs.fileRequests.back();
        // Pairs of description and pattern separated by '|', with All files last.
        QCOMPARE(request.Filter, std::string("AVI files (*.avi)|*.avi|All files|*.*"));
        QCOMPARE(request.DefaultExt, std::string("avi"));
        QVERIFY(dialogs.messages.empty());
        // The folder is searched for any .avi, not for one name, since a cancelled dialog gives no
        // target.
        QVERIFY(QDir(dir->path()).entryList({"*.avi"}, QDir::Files).isEmpty());
    }

    // Three frames of 16 x 8 with their own tables and delays 10, 20, 30: the scale is the first
    // delay, every frame a sample of the first frame's size.
    void theVideoHoldsEveryFrame()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(3));
        const std::string target = Path("out.avi");
        // Queued before the trigger, because the save dialog takes the front of the queue while
        // the action runs.
        dialogs.AnswerFile({target});
        form->AviExportMenu->trigger();
        QVERIFY(dialogs.messages.empty());
        // The export leaves no override cursor set behind it.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        TAviFile file(target);
        TAviStream stream = file.GetVideoStream();
        const TAviStreamInfo info = stream.Info();
        QCOMPARE(info.dwScale, 10u);
        QCOMPARE(info.dwRate, 100u);  // delay 10: ten frames a second, as the animation plays
        QCOMPARE(info.dwLength, 3u);
        QCOMPARE(info.rcFrame, (TRect{0, 0, 16, 8}));
        TAviFrameGetter frames = stream.GetFrameOpen();
        // Index 2 is the last of the three frames, counting from zero.
        const TPackedDib& last = frames.GetFrame(2);
        QCOMPARE(last.Width(), 16);
        QCOMPARE(last.Height(), 8);
        QCOMPARE(last.BitCount(), 8);
    }

    void aFailureIsShownAndTheCursorComesBack()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        // A path under a missing folder, so creating the file fails.
        dialogs.AnswerFile({Path("no such folder/out.avi")});
        form->AviExportMenu->trigger();
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Caption, std::string("Flipvane"));
        QCOMPARE(dialogs.messages[0].Text, std::string("Failed to create AVI file."));
        QCOMPARE(dialogs.messages[0].Type, TMsgDlgType::mtError);
        // The cursor comes back on the failure path too.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(AviExportCommandTest)
#include "AviExportCommandTest.moc"
