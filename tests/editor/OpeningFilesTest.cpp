// Files named from outside the window: the command line of the program (what a file manager's
// "Open with" runs) and the "Recent files" of the File menu, kept in default.cfg.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

using namespace fixtures;

namespace {

// Writes a solid red 16 x 8 PNG. If saving fails, QVERIFY returns only from this helper, but the
// failure is still recorded against the running test.
void WritePicture(const std::string& fileName)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    QVERIFY(image.save(QString::fromStdString(fileName)));
}

// The items of the "Recent files" submenu as the user sees them: text and whether enabled.
QStringList RecentItems(TMainForm& form)
{
    // The menu is refilled right before its actions are read, so the items reflect RecentFiles and
    // whether each file exists at this moment. aFileThatHasGoneIsGreyedOut depends on this,
    // because it removes a file only after the file entered the list.
    form.FillRecentFilesMenu();
    QStringList items;
    for (QAction* action : form.RecentFilesMenu->actions()) {
        // Disabled entries get the " (greyed)" suffix so one string list compares both the text
        // and the enabled state.
        items << action->text() + (action->isEnabled() ? "" : " (greyed)");
    }
    return items;
}

// Open again over an animation that Open left modified: "No" to the save question.
void OpenAnother(TMainForm& form, ScriptedDialogs& dialogs, const std::string& fileName)
{
    // The answer is queued before Open because the save question comes up inside Open. The tests
    // later check that dialogs.unexpected stays 0.
    dialogs.AnswerMessage(TModalResult::mrNo);
    Open(form, dialogs, fileName);
}

}  // namespace

class OpeningFilesTest : public QObject {
    Q_OBJECT

private:
    // Created afresh in init and dropped in cleanup, so files written by one test never reach the
    // next.
    std::unique_ptr<TestConfigDir> dir;

    // Returns a std::string for the form's API; QPath below returns the same path as a QString for
    // Qt comparisons.
    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }
    QString QPath(const char* name) const { return dir->filePath(name); }

private slots:
    void init()
    {
        // The frame counts in the data rows rest on these files: anim.gif has 2 frames, other.gif
        // has 3, and red.png is one picture.
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        WriteGif(Path("anim.gif"), NumberedFrames(2));
        WriteGif(Path("other.gif"), NumberedFrames(3));
        WritePicture(Path("red.png"));
    }

    void cleanup() { dir.reset(); }

    // ---- The command line ----

    void filesFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QStringList>("recent");
        // The recent column shows that only a GIF opened as the animation enters RecentFiles.
        // Pictures, and a GIF added after a picture, do not. For example, anim + red + other gives
        // 2 + 1 + 3 = 6 frames and one recent entry.
        QTest::newRow("a GIF opens as the animation") << QStringList{"anim.gif"} << 2 << QStringList{"anim.gif"};
        QTest::newRow("pictures are added as frames") << QStringList{"red.png", "red.png"} << 2 << QStringList{};
        QTest::newRow("a GIF after a picture is added")
            << QStringList{"red.png", "anim.gif"} << 3 << QStringList{};
        QTest::newRow("pictures after the GIF are added")
            << QStringList{"anim.gif", "red.png", "other.gif"} << 6 << QStringList{"anim.gif"};
    }

    void filesFromTheCommandLine()
    {
        QFETCH(QStringList, files);
        QFETCH(int, frames);
        QFETCH(QStringList, recent);
        ScriptedDialogs dialogs;
        TMainForm form;
        // Set before OpenFiles because the rows' frame counts are taken with this insert mode.
        form.InsertMode = "INCREASE";
        std::vector<std::string> names;
        for (const QString& name : files) {
            // Path takes a const char*, so each QString name goes through UTF-8.
            names.push_back(Path(name.toUtf8().constData()));
        }

        form.OpenFiles(names);

        // Both the panels and the document's frame list are counted, so the widgets and the model
        // must agree.
        QCOMPARE(form.PanelCount(), frames);
        QCOMPARE(form.Document->FrameList().ItemCount(), frames);
        QCOMPARE(dialogs.unexpected, 0);
        QStringList expectedRecent;
        for (const QString& name : recent) {
            expectedRecent << QPath(name.toUtf8().constData());
        }
        QStringList actualRecent;
        for (const std::string& name : form.RecentFiles) {
            actualRecent << QString::fromStdString(name);
        }
        QCOMPARE(actualRecent, expectedRecent);
    }

    void aMissingFileIsReportedAndTheOthersStillComeIn()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // This queues the OK for the error message about the missing file. Only one message is
        // expected.
        dialogs.AnswerMessage(TModalResult::mrOk);

        // The missing file comes first, yet red.png after it still opens as one panel. As a
        // picture, red.png adds nothing to RecentFiles.
        form.OpenFiles({Path("gone.gif"), Path("red.png")});

        QCOMPARE(dialogs.messages.size(), size_t(1));
        QVERIFY(dialogs.messages[0].Text.find("gone.gif") != std::string::npos);
        QCOMPARE(form.PanelCount(), 1);
        QVERIFY(form.RecentFiles.empty());
        QCOMPARE(dialogs.unexpected, 0);
    }

    void theProgramsOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        // A successful --help prints to stdout with exit code 0. An unknown option prints the
        // usage to stderr with exit code 2, even when a file name follows it.
        QTest::newRow("--help prints the usage") << QStringList{"--help"} << 0 << "stdout";
        QTest::newRow("an unknown option fails with the usage") << QStringList{"--hepl", "x.gif"} << 2 << "stderr";
    }

    // The program itself, as a file manager or a user in a terminal starts it.
    void theProgramsOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess program;
        // Qt's "-platform offscreen" goes before the program's own arguments, so the program runs
        // without a display.
        program.start(FLIPVANE_EDITOR_PATH, QStringList{"-platform", "offscreen"} + arguments);
        // Waits at most 60 s. If the program does not finish in time, the test fails instead of
        // hanging.
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // The row's output column chooses which of the two streams is searched for the usage line.
        const QByteArray printed = output == "stdout" ? program.readAllStandardOutput() : program.readAllStandardError();
        QVERIFY2(printed.contains("usage: flipvane [FILE...]"), printed.constData());
    }

    void theVersionIsPrintedOnAsking()
    {
        QProcess program;
        program.start(FLIPVANE_EDITOR_PATH, QStringList{"-platform", "offscreen", "--version"});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        // FLIPVANE_VERSION is pasted into the literal by the preprocessor. The comparison is
        // exact, trailing newline included.
        QCOMPARE(program.readAllStandardOutput(), QByteArray("flipvane " FLIPVANE_VERSION "\n"));
    }

    // A recording's spool file that a crashed program left behind goes when the editor starts,
    // not only when the next recording opens one.
    void aSpoolFileLeftByACrashGoesAtTheStart()
    {
        // The directory is built under the cache folder that XDG_CACHE_HOME points the program to
        // below, so the program looks exactly here.
        const QString recordings = QPath("cache") + "/flipvane/recordings";
        QVERIFY(QDir().mkpath(recordings));
        // No process has this number (above the kernel's largest).
        const QString stale = recordings + "/recording-99999999-1.spool";
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left behind");
        file.close();
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both the cache and the config directory are pointed into the test directory for the
        // child process only.
        environment.insert("XDG_CACHE_HOME", QPath("cache"));
        environment.insert("FLIPVANE_CONFIG_DIR", QPath("config"));
        program.setProcessEnvironment(environment);
        program.start(FLIPVANE_EDITOR_PATH, QStringList{"-platform", "offscreen"});
        QVERIFY(program.waitForStarted());
        // Polls with the event loop running until the file is gone, for up to 60 s. The editor
        // does not exit by itself, so it is killed afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(stale), 60000);
        program.kill();
        program.waitForFinished();
    }

    // ---- Recent files ----

    void openAndSaveAreRememberedLatestFirst()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // The submenu is disabled while the list is empty.
        QVERIFY(!form.RecentFilesMenu->menuAction()->isEnabled());  // nothing yet

        Open(form, dialogs, Path("anim.gif"));
        // The file answer is queued before Save As is triggered, because the dialog comes up
        // inside the trigger.
        dialogs.AnswerFile({Path("saved.gif")});
        form.SaveasMenu->trigger();
        Open(form, dialogs, Path("anim.gif"));  // known again: moves up, not repeated (saved: no question)

        QVERIFY(form.RecentFilesMenu->menuAction()->isEnabled());
        // The list is newest first. The digit after "&" is the menu item's keyboard mnemonic in
        // Qt.
        QCOMPARE(RecentItems(form), QStringList({"&1 " + QPath("anim.gif"), "&2 " + QPath("saved.gif")}));
        QCOMPARE(dialogs.unexpected, 0);
    }

    void aFileThatHasGoneIsGreyedOut()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        Open(form, dialogs, Path("other.gif"));
        OpenAnother(form, dialogs, Path("anim.gif"));
        // The file is removed after it entered the list. It stays listed but is shown disabled on
        // the next refill.
        QVERIFY(QFile::remove(QPath("other.gif")));

        QCOMPARE(RecentItems(form), QStringList({"&1 " + QPath("anim.gif"), "&2 " + QPath("other.gif") + " (greyed)"}));
    }

    void choosingARecentFileOpensIt()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        Open(form, dialogs, Path("other.gif"));
        OpenAnother(form, dialogs, Path("anim.gif"));
        // Called for its refill, so that the submenu's actions exist to be triggered.
        RecentItems(form);

        dialogs.AnswerMessage(TModalResult::mrNo);
        // Action 1 is the older entry, other.gif. The "No" above answers the save question about
        // the modified anim.gif. Afterwards the form shows other.gif's 3 frames, and other.gif
        // moves to the front of the list.
        form.RecentFilesMenu->actions().at(1)->trigger();

        QCOMPARE(form.PanelCount(), 3);
        QCOMPARE(form.RecentFiles.front(), Path("other.gif"));
        QCOMPARE(dialogs.unexpected, 0);
    }

    void theListIsKeptInTheSettingsFile()
    {
        {
            ScriptedDialogs dialogs;
            TMainForm form;
            Open(form, dialogs, Path("other.gif"));
            OpenAnother(form, dialogs, Path("anim.gif"));
        }  // the settings are written when the window goes
        TMainForm again;
        QCOMPARE(again.RecentFiles, std::vector<std::string>({Path("anim.gif"), Path("other.gif")}));
        // Refilling the menu from the loaded list gives one item per remembered file.
        QCOMPARE(RecentItems(again).size(), 2);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(OpeningFilesTest)
#include "OpeningFilesTest.moc"
