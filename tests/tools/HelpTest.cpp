// The user guide in the help window, the "Help" menu and the message shown when there is no guide.

#include "editor/MainFormUnit.h"
#include "platform/ui/HelpLocation.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "tests/support/ui/TestConfigDir.h"
#include "tools/HelpLauncher.h"
#include "tools/THelpViewer.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

// Stands in for the desktop's browser: records the pages it is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

// A small guide of our own, for what the real pages must not be relied on for.
void WritePage(const QString& folder, const QString& name, const QByteArray& html)
{
    // Creates every folder on the way to the page first, so nested names such as
    // "html01/index.htm" can be written into a fresh temporary folder.
    QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).absolutePath());
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(html);
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> configDir;
    UrlRecorder recorder;

private slots:
    void initTestCase()
    {
        // Every openUrl call for these three schemes now goes to the recorder's Open slot, so no
        // test starts a real browser and each test can check which addresses were asked for. The
        // file scheme is caught too, so a local path that reached the desktop would be recorded.
        QDesktopServices::setUrlHandler("http", &recorder, "Open");
        QDesktopServices::setUrlHandler("https", &recorder, "Open");
        QDesktopServices::setUrlHandler("file", &recorder, "Open");
    }

    // Removes the handlers before the test object, and with it the recorder, goes away, so the
    // desktop services are left holding no pointer to it.
    void cleanupTestCase()
    {
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    // Each test gets its own settings folder and an empty record, so settings and opened pages
    // never carry over from one test to the next.
    void init()
    {
        configDir = std::make_unique<TestConfigDir>();
        recorder.opened.clear();
    }

    // Shuts help down after every test. A second start while help is running changes nothing (see
    // startingAgainWhileRunningDoesNothing), so without this the next test would keep the previous
    // test's guide and viewer window.
    void cleanup()
    {
        FinalizeHelp();
        configDir.reset();
    }

    void guideIsFoundBesideTheProgram()
    {
        // The build copies the pages beside the executables, where an unpacked copy has them too.
        InitializeHelp();
        QVERIFY(HelpAvailable());
    }

    void eachTopicOpensItsPage_data()
    {
        // Each row pairs a topic with the document title its page must carry.
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("title");
        QTest::newRow("contents") << ContentsTopic << "Flipvane Help";
        QTest::newRow("optimization") << OptimizationTopic << "Optimising an animation";
        QTest::newRow("preferences") << PreferencesTopic << "Preferences";
    }

    void eachTopicOpensItsPage()
    {
        QFETCH(QString, topic);
        QFETCH(QString, title);
        ScriptedDialogs dialogs;
        InitializeHelp();
        OpenHelpTopic(topic.toStdString());
        THelpViewer* viewer = HelpViewerWindow();
        QVERIFY(viewer != nullptr);
        QVERIFY(viewer->isVisible());
        // The shown page must be exactly the local file that HelpTopicPath gives for the topic, so
        // the viewer and the path lookup agree.
        QCOMPARE(viewer->Browser->source(),
                 QUrl::fromLocalFile(QString::fromStdString(HelpTopicPath(topic.toStdString()))));
        QCOMPARE(viewer->Browser->documentTitle(), title);
        QVERIFY(viewer->windowTitle().startsWith(title));
        // The title names the help once: the contents page is itself "Flipvane Help".
        QCOMPARE(viewer->windowTitle().count("Flipvane Help"), 1);
        // More than 200 characters of text rules out a nearly empty page, such as the page shown
        // when a file is missing.
        QVERIFY(viewer->Browser->toPlainText().size() > 200);
        // The window has no owner: it stays open beside the editor's windows.
        QVERIFY(viewer->parentWidget() == nullptr);
        // With a guide present, no message box may appear.
        QCOMPARE(dialogs.messages.size(), size_t{0});
    }

    // Closing the window hides it without ending help. The next topic brings back the same viewer
    // object, now showing the new page.
    void oneWindowServesEveryTopic()
    {
        InitializeHelp();
        OpenHelpTopic(ContentsTopic);
        THelpViewer* first = HelpViewerWindow();
        first->close();
        OpenHelpTopic(PreferencesTopic);
        QCOMPARE(HelpViewerWindow(), first);
        QVERIFY(first->isVisible());
        QVERIFY(first->Browser->source().toLocalFile().endsWith("Preferences_window.htm"));
    }

    void withoutAGuideEveryRequestSaysSo()
    {
        ScriptedDialogs dialogs;
        // An empty folder leaves help without a guide, as the next check asserts.
        InitializeHelpFrom("");
        QVERIFY(!HelpAvailable());
        // Each of the three requests shows its own message. That gives exactly three, and no
        // viewer window is ever created.
        for (const char* topic : {ContentsTopic, OptimizationTopic, PreferencesTopic}) {
            OpenHelpTopic(topic);
        }
        QCOMPARE(dialogs.messages.size(), size_t{3});
        for (const TMessageRequest& message : dialogs.messages) {
            QCOMPARE(message.Caption, std::string("Error"));
            QCOMPARE(message.Text, std::string("Microsoft HTML Help is not installed"));
            QVERIFY(message.Type == TMsgDlgType::mtError);
            QCOMPARE(message.Buttons, TMsgDlgButtons{mbOK});
        }
        QVERIFY(HelpViewerWindow() == nullptr);
    }

    void aFolderWithoutTheGuideIsNoGuide()
    {
        QTemporaryDir empty;
        ScriptedDialogs dialogs;
        // An existing folder that holds no pages counts as no guide: one request gives one
        // message.
        InitializeHelpFrom(FindHelpFolder(empty.path().toStdString(), {}));
        OpenHelpTopic(ContentsTopic);
        QCOMPARE(dialogs.messages.size(), size_t{1});
    }

    void startingAgainWhileRunningDoesNothing()
    {
        QTemporaryDir guide;
        // The private guide has only a contents page, with its own title, so the check below can
        // tell it apart from the guide beside the program.
        WritePage(guide.path(), "html01/index.htm", "<html><head><title>Own guide</title></head><body>x</body></html>");
        InitializeHelpFrom(guide.path().toStdString());
        InitializeHelp();  // the start-up's second start
        OpenHelpTopic(ContentsTopic);
        // The title comes from the private guide, so the second InitializeHelp kept the guide from
        // the first start.
        QCOMPARE(HelpViewerWindow()->Browser->documentTitle(), QString("Own guide"));
    }

    void aGuideFoundLaterIsTaken()
    {
        // The first start found nothing; the second, after the windows exist, may.
        InitializeHelpFrom("");
        // Unlike startingAgainWhileRunningDoesNothing, the first start here found no guide. The
        // second start still looks again and finds the pages beside the program.
        InitializeHelp();
        QVERIFY(HelpAvailable());
    }

    void linksBackForwardAndContents()
    {
        QTemporaryDir guide;
        // The contents page links to a named anchor on the second page, and the second page links
        // to a web address, so relative links, anchors and external links can all be tested.
        WritePage(guide.path(), "html01/index.htm",
                  "<html><head><title>Start</title></head><body><a href=\"second.htm#part\">second</a></body></html>");
        WritePage(guide.path(), "html01/second.htm",
                  "<html><head><title>Second</title></head><body><p>top</p><a name=\"part\">part</a>"
                  "<a href=\"https://example.org/page\">web</a></body></html>");
        InitializeHelpFrom(guide.path().toStdString());
        OpenHelpTopic(ContentsTopic);
        THelpViewer* viewer = HelpViewerWindow();
        // Right after opening, there is no history in either direction, so both actions start
        // disabled.
        QVERIFY(!viewer->BackAction->isEnabled());
        QVERIFY(!viewer->ForwardAction->isEnabled());

        // A relative link, as the pages write them, stays in the guide.
        viewer->Browser->setSource(QUrl("second.htm#part"));
        // The relative name resolves against the contents page's folder. The file name check
        // ignores the fragment, so "second.htm#part" shows as "second.htm".
        QCOMPARE(viewer->Browser->documentTitle(), QString("Second"));
        QCOMPARE(viewer->Browser->source().fileName(), QString("second.htm"));
        QVERIFY(viewer->BackAction->isEnabled());
        QVERIFY(viewer->windowTitle().startsWith("Second"));

        // Back and forward walk the browser's history. Home returns to the contents page whatever
        // page is shown.
        viewer->BackAction->trigger();
        QCOMPARE(viewer->Browser->documentTitle(), QString("Start"));
        QVERIFY(viewer->ForwardAction->isEnabled());
        viewer->ForwardAction->trigger();
        QCOMPARE(viewer->Browser->documentTitle(), QString("Second"));
        viewer->HomeAction->trigger();
        QCOMPARE(viewer->Browser->documentTitle(), QString("Start"));
        // With external links on, a click on the web link goes to the desktop services (here the
        // recorder) and is not loaded into the help window.
        QVERIFY(viewer->Browser->openExternalLinks());
    }

    void aMissingPageIsReportedInTheWindow()
    {
        QTemporaryDir guide;
        // The guide holds only the contents page, so the preferences topic points at a file that
        // does not exist.
        WritePage(guide.path(), "html01/index.htm", "<html><head><title>Start</title></head><body>x</body></html>");
        ScriptedDialogs dialogs;
        InitializeHelpFrom(guide.path().toStdString());
        OpenHelpTopic(PreferencesTopic);
        THelpViewer* viewer = HelpViewerWindow();
        QVERIFY(viewer->isVisible());
        // A missing page shows an in-window page titled "Page not found" that names the missing
        // file; no message box appears.
        QCOMPARE(viewer->Browser->documentTitle(), QString("Page not found"));
        QVERIFY(viewer->Browser->toPlainText().contains("Preferences_window.htm"));
        QCOMPARE(dialogs.messages.size(), size_t{0});
    }

    void f1AnywhereInTheMainWindowOpensTheContents()
    {
        InitializeHelp();
        TMainForm form;
        form.show();
        // The key is only delivered once the window is active. F1 is then sent to a child line
        // edit, which shows that the contents shortcut works from anywhere in the main window.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.CommentEdit->setFocus();
        QTest::keyClick(form.CommentEdit, Qt::Key_F1);
        QVERIFY(HelpViewerWindow() != nullptr);
        QVERIFY(HelpViewerWindow()->Browser->source().toLocalFile().endsWith("/html01/index.htm"));
        QCOMPARE(form.ContentsMenu->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void helpMenuWithoutAGuideSaysSo()
    {
        ScriptedDialogs dialogs;
        InitializeHelpFrom("");
        TMainForm form;
        // The Help menu entry takes the same path as a topic request, so it shows the same message
        // when there is no guide.
        form.ContentsMenu->trigger();
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Text, std::string("Microsoft HTML Help is not installed"));
    }

    void webPagesComeFromTheSettings()
    {
        {
            // The settings file is written as CRLF-separated key=value lines. Only FeedbackUrl and
            // ForumsUrl matter to the check below.
            QFile file(QDir(configDir->path()).filePath("default.cfg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Left=1\r\nTop=2\r\nWidth=600\r\nHeight=400\r\nWindowState=0\r\nPreviewHeight=93\r\n"
                       "Color0=0\r\nColor1=0\r\nColor2=0\r\nColor3=0\r\nDefaultDelay=10\r\nListBgColor=0\r\n"
                       "ShowSplash=NO\r\nFeedbackUrl=https://example.org/feedback\r\n"
                       "ForumsUrl=http://forum.example.org/flipvane\r\n");
        }
        TMainForm form;
        form.FeedbackMenu->trigger();
        form.ForumsMenu->trigger();
        // The two menu entries open their addresses in the order they were triggered: feedback
        // first, then forums.
        QCOMPARE(recorder.opened, (QList<QUrl>{QUrl("https://example.org/feedback"),
                                               QUrl("http://forum.example.org/flipvane")}));
    }

    void builtInWebPagesWithoutSettings()
    {
        // With no settings file, each entry falls back to its own built-in https address, and the
        // two addresses differ.
        TMainForm form;
        form.FeedbackMenu->trigger();
        form.ForumsMenu->trigger();
        QCOMPARE(recorder.opened.size(), 2);
        for (const QUrl& url : recorder.opened) {
            QCOMPARE(url.scheme(), QString("https"));
        }
        QVERIFY(recorder.opened[0] != recorder.opened[1]);
    }

    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        // Only http and https addresses reach the desktop. A file URL, a bare relative path and an
        // empty string are refused before openUrl, even though a file handler is registered.
        QTest::newRow("https") << "https://example.org/x" << true;
        QTest::newRow("http") << "http://example.org/x" << true;
        QTest::newRow("local-file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("relative-path") << "run.sh" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        OpenWebPage(address.toStdString());
        QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
    }
};

// Creates the application and runs every private slot in turn, with init and cleanup around each
// one. The moc include is needed because the Q_OBJECT classes live in this .cpp file.
QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
