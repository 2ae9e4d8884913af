// File > Export in the main window: one item per format, each writing the window's animation
// with the window's loop count, and a failure shown in the application's error box.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "platform/WebPAnimationReader.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <memory>

using namespace fixtures;

// init gives each test a fresh TestConfigDir, which holds both the settings and every file
// written, and cleanup removes it with them.
class AnimationExportMenuTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    // An absolute path in that folder, in the form the file dialogs' answers take.
    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup() { dir.reset(); }

    void everyFormatIsWrittenWhereTheDialogSays_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<int>("at");
        // A RIFF file: four bytes "RIFF", a four-byte size, then the form type "WEBP" at offset 8.
        QTest::newRow("WebP") << "ExportWebPMenu" << "out.webp" << QByteArray("WEBP") << 8;
        // An 8-byte PNG signature, the 25-byte IHDR chunk (length, type, 13 data bytes, CRC) and
        // the next chunk's 4-byte length: 8 + 25 + 4 = 37, so acTL must be the chunk right after
        // IHDR.
        QTest::newRow("APNG") << "ExportApngMenu" << "out.png" << QByteArray("acTL") << 37;
        // The first box's 4-byte size, then its type.
        QTest::newRow("MP4") << "ExportMp4Menu" << "out.mp4" << QByteArray("ftyp") << 4;
        QTest::newRow("WebM") << "ExportWebMMenu" << "out.webm" << QByteArray("\x1A\x45\xDF\xA3") << 0;
    }

    void everyFormatIsWrittenWhereTheDialogSays()
    {
        QFETCH(QString, item);
        QFETCH(QString, file);
        QFETCH(QByteArray, signature);
        QFETCH(int, at);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, Path("source.gif"), NumberedFrames(3));
        auto* action = form->findChild<QAction*>(item);
        QVERIFY(action != nullptr);
        dialogs.AnswerFile({Path(file.toUtf8().constData())});
        action->trigger();
        // No message box: the export reported no error.
        QVERIFY(dialogs.messages.empty());
        // back() is the export's request; FormWith's open dialog came first.
        QVERIFY(dialogs.fileRequests.back().OverwritePrompt);
        QFile written(dir->filePath(file));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().mid(at, signature.size()), signature);
    }

    void theWindowsLoopCountGoesIntoTheFile()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, Path("source.gif"), NumberedFrames(2));
        // Read back below as the WebP reader's play count.
        form->LoopSetting = 3;
        dialogs.AnswerFile({Path("out.webp")});
        form->findChild<QAction*>("ExportWebPMenu")->trigger();
        QFile written(QString::fromStdString(Path("out.webp")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        TWebPAnimationReader reader(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        QCOMPARE(reader.PlayCount(), 3);
        QCOMPARE(reader.FrameCount(), 2);
    }

    void aFailureIsShownAndNoFileIsLeft()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, Path("source.gif"), NumberedFrames(2));
        // The folder does not exist, so the write cannot succeed.
        dialogs.AnswerFile({Path("no such folder/out.webp")});
        form->findChild<QAction*>("ExportWebPMenu")->trigger();
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Type, TMsgDlgType::mtError);
        // Nothing, not even a partial file, is left at the target.
        QVERIFY(!QFile::exists(QString::fromStdString(Path("no such folder/out.webp"))));
    }
};

QTEST_MAIN(AnimationExportMenuTest)
#include "AnimationExportMenuTest.moc"
