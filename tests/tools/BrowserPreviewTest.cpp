// "Preview in browser": the animation written as Save writes it into a numbered file of the
// temporary folder, handed to the desktop's viewer, and deleted on the second timer tick or when
// the window goes. At the end a real browser (headless Chromium) shows such a file.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "platform/Exceptions.h"
#include "tools/ViewerLauncher.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include <sys/stat.h>

using namespace fixtures;

namespace {

// Stands in for the desktop: records the files it is asked to show and says whether a viewer
// "started".
class RecordingLauncher : public TViewerLauncher {
public:
    // Registers itself as the viewer launcher for its lifetime. Each test declares it before the
    // form, so the form is destroyed first and the launcher is unregistered only after that.
    RecordingLauncher() { SetViewerLauncher(this); }
    ~RecordingLauncher() override { SetViewerLauncher(nullptr); }
    bool Open(const std::string& fileName) override
    {
        opened.push_back(fileName);
        // Reports whatever starts holds, so a test can make the viewer fail while the file is
        // still recorded.
        return starts;
    }
    std::vector<std::string> opened;
    bool starts = true;
};

QByteArray FileBytes(const QString& name)
{
    QFile file(name);
    // Returns an empty array when the file cannot be opened, so two missing files would compare
    // equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Touch(const QString& name)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Frame 0: red on the left half, blue on the right, shown for 10 seconds; frame 1: green.
std::vector<FrameRecipe> RedBlueThenGreen()
{
    FrameRecipe first;
    first.width = 16;
    first.height = 8;
    first.colors = {0x0000FF, 0xFF0000};
    // Index 0 (x < 8) is 0x0000FF, which the screenshot test expects as red, so these colours keep
    // red in the low byte.
    first.pixel = [](int x, int) { return x < 8 ? 0 : 1; };
    // A long first delay keeps a browser on frame 0 while it is photographed.
    first.delay = 1000;
    // Copies the size and the pixel function; only the colours and the delay change, and with both
    // entries green every pixel is green.
    FrameRecipe second = first;
    second.colors = {0x00FF00, 0x00FF00};
    second.delay = 10;
    return {first, second};
}

}  // namespace

class BrowserPreviewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> configDir;
    std::unique_ptr<QTemporaryDir> tempRoot;
    QString tempFolder;  // the system's temporary folder as the editor sees it, with a space in it

    QString Temp(const QString& name) const { return tempFolder + "/" + name; }

    std::unique_ptr<TMainForm> FormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // The source GIF goes into the config folder, which leaves the temporary folder for
        // preview files alone.
        return fixtures::FormWith(dialogs, configDir->filePath("source.gif").toStdString(), frames);
    }

    // A real click, so the button's enabled state and its connection are met as a user would meet
    // them.
    static void Preview(TMainForm& form) { QTest::mouseClick(form.BrowserPreviewButton, Qt::LeftButton); }

private slots:
    void init()
    {
        configDir = std::make_unique<TestConfigDir>();
        tempRoot = std::make_unique<QTemporaryDir>();
        QVERIFY(configDir->isValid() && tempRoot->isValid());
        tempFolder = tempRoot->filePath("temp folder");
        QVERIFY(QDir().mkpath(tempFolder));
        // On Unix QDir::tempPath follows TMPDIR; the comparison proves the editor will write into
        // the folder with a space in its name.
        qputenv("TMPDIR", tempFolder.toUtf8());
        QCOMPARE(QDir::tempPath(), tempFolder);
    }

    void cleanup()
    {
        qunsetenv("TMPDIR");
        tempRoot.reset();
        configDir.reset();
    }

    void previewWritesTheFirstFreeNumberAndOpensIt()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto form = FormWith(dialogs, NumberedFrames(2));
        Touch(Temp("fvan1.gif"));
        Touch(Temp("fvan2.gif"));
        // A link that leads nowhere still takes its name.
        QVERIFY(QFile::link(Temp("nowhere"), Temp("fvan3.gif")));

        // Numbers 1 and 2 are files and 3 is a dangling link, so the first free number is 4.
        Preview(*form);

        const QString expected = Temp("fvan4.gif");
        QCOMPARE(launcher.opened, std::vector<std::string>{expected.toStdString()});
        QCOMPARE(form->TempFiles, QStringList{expected});
        // One count per listed file; the file is deleted when its count runs out on the second
        // tick.
        QCOMPARE(form->TempFileTicks, QStringList{"2"});
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(ReadGif(expected.toStdString())->FrameList().ItemCount(), 2);
        // The form did not write through the link: its target still does not exist.
        QVERIFY(!QFileInfo(Temp("nowhere")).exists());
    }

    void theFileIsWhatSaveWrites()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto form = FormWith(dialogs, NumberedFrames(3));
        form->CommentEdit->setText("made for the browser");
        // Finite looping and a comment make Save write a comment block and a loop extension, so
        // the comparison covers more than the frames.
        form->InfCheck->setChecked(false);
        form->LoopsEdit->setText("4");

        Preview(*form);
        const std::string saved = configDir->filePath("saved.gif").toStdString();
        dialogs.AnswerFile({saved});
        // Save as takes the answer queued just before it; the preview, made earlier, must match
        // its output byte for byte.
        form->SaveasMenuClick();

        QCOMPARE(FileBytes(Temp("fvan1.gif")), FileBytes(QString::fromStdString(saved)));
        QVERIFY(FileBytes(Temp("fvan1.gif")).contains("made for the browser"));
        QVERIFY(FileBytes(Temp("fvan1.gif")).contains("NETSCAPE2.0"));
    }

    // The temporary folder is shared by every user of the machine; the animation is not theirs
    // to read.
    void onlyTheUserMayReadThePreviewFile()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto form = FormWith(dialogs, NumberedFrames(2));
        Preview(*form);
        Preview(*form);
        for (const char* name : {"fvan1.gif", "fvan2.gif"}) {
            struct stat status {};
            QCOMPARE(::stat(qPrintable(Temp(name)), &status), 0);
            // Only the permission bits are compared: read and write for the owner, nothing for
            // group or others.
            QCOMPARE(status.st_mode & 0777, mode_t{0600});
        }
        QCOMPARE(ReadGif(Temp("fvan2.gif").toStdString())->FrameList().ItemCount(), 2);
    }

    void aViewerThatCannotStartIsReportedAndTheFileStaysListed()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        launcher.starts = false;
        auto form = FormWith(dialogs, NumberedFrames(1));

        Preview(*form);

        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Caption, std::string("Flipvane"));
        QCOMPARE(dialogs.messages[0].Text, std::string("CreateProcess failed."));
        QCOMPARE(dialogs.messages[0].Type, TMsgDlgType::mtCustom);
        QCOMPARE(dialogs.messages[0].Buttons, TMsgDlgButtons{mbOK});
        QCOMPARE(form->TempFiles, QStringList{Temp("fvan1.gif")});
        QVERIFY(QFile::exists(Temp("fvan1.gif")));
    }

    void aFailedWriteListsNothingAndStartsNothing()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        TMainForm form;
        // A window with no animation has its button disabled, so the handler is called directly.
        QVERIFY(!form.BrowserPreviewButton->isEnabled());
        // The write throws before anything is listed, launched or created in the temporary folder.
        QVERIFY_THROWS_EXCEPTION(Exception, form.BrowserPreviewButtonClick());
        QVERIFY(form.TempFiles.isEmpty());
        QVERIFY(launcher.opened.empty());
        QVERIFY(QDir(tempFolder).entryList(QDir::Files | QDir::System).isEmpty());
    }

    void eachFileGoesOnItsOwnSecondTick()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto form = FormWith(dialogs, NumberedFrames(1));
        QVERIFY(form->TempFilesTimer->isActive());
        // Ticks a minute apart and deletion on the second tick give each file between 60 and 120
        // seconds, depending on where in the interval it was made.
        QCOMPARE(form->TempFilesTimer->interval(), 60000);

        Preview(*form);
        Preview(*form);
        Preview(*form);
        QCOMPARE(form->TempFileTicks, (QStringList{"2", "2", "2"}));
        form->TempFilesTimerTimer();
        QCOMPARE(form->TempFileTicks, (QStringList{"1", "1", "1"}));
        QVERIFY(QFile::exists(Temp("fvan1.gif")) && QFile::exists(Temp("fvan3.gif")));

        Preview(*form);  // after the first tick: the fourth file
        QCOMPARE(form->TempFiles.last(), Temp("fvan4.gif"));
        // The second tick removes the three files at 1; the fourth, made after the first tick,
        // drops from 2 to 1.
        form->TempFilesTimerTimer();
        QCOMPARE(form->TempFiles, QStringList{Temp("fvan4.gif")});
        QCOMPARE(form->TempFileTicks, QStringList{"1"});
        for (const char* gone : {"fvan1.gif", "fvan2.gif", "fvan3.gif"}) {
            QVERIFY2(!QFile::exists(Temp(gone)), gone);
        }

        // The numbers of deleted files are taken again.
        Preview(*form);
        // Number 1 is free again and is the lowest, so it is taken before 5.
        QCOMPARE(form->TempFiles.last(), Temp("fvan1.gif"));

        form->TempFilesTimerTimer();
        QCOMPARE(form->TempFiles, QStringList{Temp("fvan1.gif")});
        QVERIFY(!QFile::exists(Temp("fvan4.gif")));
    }

    void aFileDeletedByOthersIsForgottenOnItsTick()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto form = FormWith(dialogs, NumberedFrames(1));
        Preview(*form);
        QVERIFY(QFile::remove(Temp("fvan1.gif")));
        // After two ticks the missing file leaves both lists; a file that is already gone does not
        // keep its entry.
        form->TempFilesTimerTimer();
        form->TempFilesTimerTimer();
        QVERIFY(form->TempFiles.isEmpty());
        QVERIFY(form->TempFileTicks.isEmpty());
    }

    void closingTheEditorDeletesEveryListedFile()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto form = FormWith(dialogs, NumberedFrames(1));
        Preview(*form);
        Preview(*form);
        Touch(Temp("fvan9.gif"));  // not the editor's
        // Destroying the window deletes its listed files and leaves fvan9, which it never listed.
        form.reset();
        QVERIFY(!QFile::exists(Temp("fvan1.gif")));
        QVERIFY(!QFile::exists(Temp("fvan2.gif")));
        QVERIFY(QFile::exists(Temp("fvan9.gif")));
    }

    // ---- The desktop's launcher ----

    // A stand-in "xdg-open" on PATH writes down the arguments it got, one per line.
    void theDesktopLauncherPassesThePathAsOneArgument()
    {
        const QString bin = tempRoot->filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        const QString record = tempRoot->filePath("arguments.txt");
        QFile script(bin + "/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes to a .part file and renames it, so the record appears only when it is
        // complete; /bin/mv is spelt out because PATH below holds only bin.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\n/bin/mv '%1.part' '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8());

        // A space, a semicolon, quotes and a command substitution: any shell between the launcher
        // and the script would split the name or run part of it, giving more than one line.
        const QString tricky = Temp("a b; echo 'x' $(true) \"q\".gif");
        TDesktopViewerLauncher launcher;
        const bool started = launcher.Open(tricky.toStdString());
        // PATH is restored before any check can return from the test.
        qputenv("PATH", oldPath);
        QVERIFY(started);
        // Open may return before the script has run, so the test waits for the record.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
        QCOMPARE(QString::fromUtf8(FileBytes(record)), tricky + "\n");
    }

    void withoutAViewerTheDesktopLauncherSaysSo()
    {
        const QByteArray oldPath = qgetenv("PATH");
        // A PATH holding only the fresh tempRoot, where no xdg-open exists.
        qputenv("PATH", tempRoot->path().toUtf8());
        TDesktopViewerLauncher launcher;
        const bool started = launcher.Open(Temp("fvan1.gif").toStdString());
        qputenv("PATH", oldPath);
        QVERIFY(!started);
    }

    // ---- A real browser ----

    // The preview file in a page of its own, four times enlarged without smoothing, photographed by
    // headless Chromium: the first frame's red and blue halves where they belong, the page's grey
    // around them.
    void aBrowserShowsTheFirstFrame()
    {
        const QString chromium = QStandardPaths::findExecutable("chromium");
        // A machine without chromium skips the test rather than failing it.
        if (chromium.isEmpty()) {
            QSKIP("chromium is not installed (scripts/deps.sh --test installs it)");
        }
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto form = FormWith(dialogs, RedBlueThenGreen());
        Preview(*form);
        QCOMPARE(launcher.opened.size(), size_t{1});
        const QString gif = QString::fromStdString(launcher.opened[0]);

        const QString page = tempRoot->filePath("page.html");
        QFile html(page);
        QVERIFY(html.open(QIODevice::WriteOnly));
        // No margin and a grey background put the image at the page's top left corner. 64 x 32 is
        // the 16 x 8 frame four times over, and pixelated rendering keeps the colour edges sharp.
        html.write(QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0;background:#808080\">"
                                  "<img src=\"%1\" style=\"display:block;width:64px;height:32px;"
                                  "image-rendering:pixelated\"></body></html>")
                       .arg(QUrl::fromLocalFile(gif).toString(QUrl::FullyEncoded))
                       .toUtf8());
        html.close();

        const QString shot = tempRoot->filePath("shot.png");
        QProcess browser;
        browser.setProcessChannelMode(QProcess::MergedChannels);
        // A profile folder in the temporary tree leaves the user's own profile untouched; a 160 x
        // 80 window leaves grey around the 64 x 32 image.
        browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                 "--user-data-dir=" + tempRoot->filePath("profile"), "--screenshot=" + shot,
                                 "--window-size=160,80", QUrl::fromLocalFile(page).toString()});
        // A browser that cannot start here skips the test instead of failing it.
        if (!browser.waitForStarted(30000)) {
            QSKIP("chromium cannot start here");
        }
        QVERIFY(browser.waitForFinished(120000));
        const QByteArray output = browser.readAll();
        // The tail of chromium's output, up to 400 bytes, goes into the skip reason.
        if (!QFile::exists(shot)) {
            QSKIP(qPrintable("chromium made no screenshot here: " + QString::fromUtf8(output.right(400))));
        }

        const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(160, 80));
        auto at = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
        // At four times, source column 7 covers page columns 28 to 31, so x up to 31 is red; (30,
        // 16) sits just inside that edge.
        for (QPoint p : {QPoint(2, 2), QPoint(30, 16), QPoint(10, 29)}) {
            QCOMPARE(at(p.x(), p.y()), QColor(255, 0, 0));
        }
        // Source column 8 starts at page column 32, so columns 32 to 63 are blue.
        for (QPoint p : {QPoint(34, 2), QPoint(61, 16), QPoint(50, 29)}) {
            QCOMPARE(at(p.x(), p.y()), QColor(0, 0, 255));
        }
        // Points outside the 64 x 32 image: right of it, below it and at the far corner.
        for (QPoint p : {QPoint(70, 10), QPoint(10, 40), QPoint(150, 70)}) {
            QCOMPARE(at(p.x(), p.y()), QColor(128, 128, 128));
        }
    }
};

QTEST_MAIN(BrowserPreviewTest)
#include "BrowserPreviewTest.moc"
