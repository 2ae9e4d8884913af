// "Export frames . . .": the selected frames written as GIF, JPEG, bitmap or PNG files, one named
// in the dialog or several numbered into the chosen name, with the overwrite question.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "gif/TGIFGlobalColorMap.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "tools/FrameExport.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

using namespace fixtures;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// rather than stopping the test; the checks below use it both for whole-file equality and for
// searching the raw bytes.
QByteArray FileBytes(const std::string& name)
{
    QFile file(QString::fromStdString(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes that are not a GIF over a name, so a later check can tell whether the export
// replaced the file by comparing its content with the same text.
void WriteText(const std::string& name, const QByteArray& text)
{
    QFile file(QString::fromStdString(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

bool Exists(const std::string& name) { return QFile::exists(QString::fromStdString(name)); }

// A frame of 20 x 10 at (40, 30): left half transparent (index 3), right half red and blue
// stripes, delay 35.
FrameRecipe PlacedFrame()
{
    // The frame sits 40 across and 30 down on a screen that must therefore be at least 60 by 40
    // (left plus width, top plus height), which the single-frame GIF check expects back.
    FrameRecipe recipe;
    recipe.left = 40;
    recipe.top = 30;
    recipe.width = 20;
    recipe.height = 10;
    // Expected reads index 0 (0x0000FF) as red and index 1 (0xFF0000) as blue, so the low byte of
    // these colours is red; index 3's colour is never expected to show, because the transparent
    // index becomes white or clear.
    recipe.colors = {0x0000FF, 0xFF0000, 0x00FF00, 0x123456};
    // Columns 0 to 9 take the transparent index 3; in columns 10 to 19, rows 0 to 4 take index 0
    // and rows 5 to 9 take index 1, so (12, 7) gives 1.
    recipe.pixel = [](int x, int y) { return x < 10 ? 3 : (y < 5 ? 0 : 1); };
    recipe.transparent = true;
    recipe.transparentIndex = 3;
    recipe.delay = 35;
    return recipe;
}

// Frame-local coordinates, matching PlacedFrame's pixel rule: (15, 2) is red, (15, 7) is blue, and
// any x below 10 is white because exported pictures paint transparent pixels white.
QColor Expected(int x, int y)
{
    return x < 10 ? QColor(255, 255, 255) : (y < 5 ? QColor(255, 0, 0) : QColor(0, 0, 255));
}

}  // namespace

class ExportFramesCommandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestConfigDir> dir;

    // Every file a test names lives in the per-test directory, so tests cannot see one another's
    // files.
    std::string Path(const std::string& name) const { return dir->filePath(QString::fromStdString(name)).toStdString(); }

    std::unique_ptr<TMainForm> FormWith(ScriptedDialogs& dialogs, const std::vector<FrameRecipe>& frames)
    {
        // The source animation is itself written into the directory as source.gif, which is why an
        // untouched directory holds exactly one file.
        return fixtures::FormWith(dialogs, Path("source.gif"), frames);
    }

    // Runs the command through its menu item with the name given to the save dialog.
    static void Export(TMainForm& form, ScriptedDialogs& dialogs, const std::string& name)
    {
        // The answer is queued before the trigger because the save dialog is asked for while the
        // menu action runs.
        dialogs.AnswerFile({name});
        form.ExportFramesMenu->trigger();
    }

    // Selects the frames, as the user does: a click, then clicks with Ctrl.
    static void Select(TMainForm& form, std::vector<int> indices)
    {
        // The first index is a plain click, which starts a new selection; each later one adds to
        // it with Ctrl; an empty list clicks nothing and leaves the selection as it was.
        for (size_t i = 0; i < indices.size(); ++i) {
            ClickTitle(PanelAt(form, indices[i]), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        }
    }

private slots:
    void init()
    {
        // A new directory for each test, so a file left by an earlier test cannot raise an
        // overwrite question in a later one.
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup()
    {
        dir.reset();
    }

    // ---- The dialog ----

    void theDialogAsksAboutReplacingOnlyForOneFrame_data()
    {
        // One frame leaves the replace question to the save dialog; for several frames, or none,
        // the dialog is told not to ask, because the command asks per numbered file.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("one frame: the dialog asks") << QList<int>{1} << true;
        QTest::newRow("two frames: the command asks") << QList<int>{0, 2} << false;
        QTest::newRow("none: the command would ask") << QList<int>{} << false;
    }

    void theDialogAsksAboutReplacingOnlyForOneFrame()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, prompt);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(3));
        // Cleared first so that only the listed frames end up selected, and so the empty row
        // really has nothing selected.
        form->ClearSelection();
        Select(*form, std::vector<int>(selected.begin(), selected.end()));
        // Cancelling the dialog means the command must return without writing, which the file
        // count at the end confirms.
        dialogs.CancelFile();
        form->ExportFramesMenu->trigger();
        // The last request is the one this trigger made.
        const TFileDialogRequest& request = dialogs.fileRequests.back();
        QCOMPARE(request.Title, std::string("Export frames"));
        QCOMPARE(request.Filter, std::string("GIF image (*.gif)|*.gif|JPEG image (*.jpg)|*.jpg|Bitmap image "
                                             "(*.bmp)|*.bmp|PNG image (*.png)|*.png"));
        QCOMPARE(request.DefaultExt, std::string("gif"));
        QCOMPARE(request.OverwritePrompt, prompt);
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 1);  // the source alone
    }

    void theDialogOffersTheLastName()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(1));
        Select(*form, {0});
        // The first export's name must come back as the preset name in the next dialog, even
        // though that dialog is then cancelled.
        Export(*form, dialogs, Path("first.png"));
        dialogs.CancelFile();
        form->ExportFramesMenu->trigger();
        QCOMPARE(dialogs.fileRequests.back().FileName, Path("first.png"));
    }

    void withNothingSelectedNothingIsWritten()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        form->ClearSelection();
        // The dialog is answered, yet neither the plain name nor the first numbered name appears,
        // and no message is shown.
        Export(*form, dialogs, Path("frame.gif"));
        QVERIFY(!Exists(Path("frame.gif")));
        QVERIFY(!Exists(Path("frame0.gif")));
        QVERIFY(dialogs.messages.empty());
    }

    // ---- One frame, each kind of file ----

    void aGifKeepsThePlaceOnItsOwnScreen()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, {PlacedFrame()});
        // Comment text in the editor that must not reach a single-frame file, checked at the end.
        form->CommentEdit->setText("not for single frames");
        Select(*form, {0});
        Export(*form, dialogs, Path("one.gif"));
        QVERIFY(dialogs.messages.empty());

        auto gif = ReadGif(Path("one.gif"));
        QCOMPARE(gif->GetWidth(), 60);
        QCOMPARE(gif->GetHeight(), 40);
        QCOMPARE(gif->FrameList().ItemCount(), 1);
        TGIFSubImage* frame = gif->FrameList().FrameAt(0);
        // The rectangle runs from (40, 30) to (60, 40): the placement plus the 20 by 10 size.
        QCOMPARE(frame->FrameRect(), (TRect{40, 30, 60, 40}));
        // Pixels and colours as the animation holds them.
        TGIFSubImage* original = form->Document->FrameList().FrameAt(0);
        // (A GIF table holds a power of two of colours: the writer may add black ones.)
        QVERIFY(frame->LocalTable().EntryCount() >= original->ActiveTable().EntryCount());
        // Only the original's entries are compared; padding entries beyond them are allowed by the
        // check above.
        for (int i = 0; i < original->ActiveTable().EntryCount(); ++i) {
            QCOMPARE(frame->LocalTable().ColorAt(i), original->ActiveTable().ColorAt(i));
        }
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                QCOMPARE(frame->PixelAt(x, y), original->PixelAt(x, y));
            }
        }
        // The delay of 35 and the transparency flag both come from PlacedFrame and travel in the
        // control extension.
        QVERIFY(frame->ControlExtension() != nullptr);
        QCOMPARE(frame->ControlExtension()->DelayTime(), 35);
        QVERIFY(frame->ControlExtension()->TransparentColorFlag());
        // No looping application block and no comment text is written for a single frame.
        QVERIFY(!FileBytes(Path("one.gif")).contains("NETSCAPE2.0"));
        QVERIFY(!FileBytes(Path("one.gif")).contains("not for single frames"));
    }

    // A frame whose colours come from the animation's global table takes the table along.
    void aFrameOfTheGlobalTableTakesItAlong()
    {
        // The colours live only in the global table, and the recipe's local colours are cleared,
        // so the frame has no table of its own (checked below).
        TGIFImage image;
        image.GlobalTable().AddColor(0x00FF00);
        image.GlobalTable().AddColor(0x0000FF);
        FrameRecipe recipe;
        recipe.colors = {};
        // Alternates indices 0 and 1 by column, so (1, 0) is index 1, the second global colour.
        recipe.pixel = [](int x, int) { return x % 2; };
        TGIFSubImage* frame = AddFrame(image, recipe);
        QCOMPARE(frame->LocalTable().EntryCount(), 0);
        const std::string name = Path("global.gif");
        // Written directly, without the menu, so the table handling is tested on its own.
        WriteFrameFile(*frame, name);
        auto gif = ReadGif(name);
        TGIFSubImage* written = gif->FrameList().FrameAt(0);
        // The written frame must carry both global colours, in their order, as its active table.
        QCOMPARE(written->ActiveTable().EntryCount(), 2);
        QCOMPARE(written->ActiveTable().ColorAt(0), TColor{0x00FF00});
        QCOMPARE(written->ActiveTable().ColorAt(1), TColor{0x0000FF});
        QCOMPARE(written->PixelAt(1, 0), uint8_t{1});
    }

    void picturesShowWhiteWhereTheFrameIsTransparent_data()
    {
        // The tolerance is per colour channel, and alpha says whether the format keeps
        // transparency.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("bitmap, exact") << "pic.bmp" << 0 << false;
        // The extension is recognised whatever its case.
        QTest::newRow("upper-case extension") << "PIC.BMP" << 0 << false;
        QTest::newRow("JPEG, close") << "pic.jpg" << 48 << false;
        QTest::newRow("PNG, exact with transparency") << "pic.png" << 0 << true;
    }

    void picturesShowWhiteWhereTheFrameIsTransparent()
    {
        QFETCH(QString, name);
        QFETCH(int, tolerance);
        QFETCH(bool, alpha);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, {PlacedFrame()});
        Select(*form, {0});
        Export(*form, dialogs, Path(name.toStdString()));
        QVERIFY(dialogs.messages.empty());

        const QImage image(QString::fromStdString(Path(name.toStdString())));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(20, 10));
        // Only PNG keeps an alpha channel; the other formats show white where the frame is
        // transparent.
        QCOMPARE(image.hasAlphaChannel(), alpha);
        // JPEG blurs the edges between colours; its pixels are compared away from them.
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                // For lossy rows, pixels within 2 of column 10 or row 5 are skipped: columns 8 to
                // 12 and rows 3 to 7.
                if (tolerance > 0 && (std::abs(x - 10) < 3 || std::abs(y - 5) < 3)) {
                    continue;
                }
                const QColor actual = image.pixelColor(x, y);
                const QColor expected = Expected(x, y);
                // With tolerance 0 every channel must match exactly; with 48, for example, red 230
                // still passes for 255.
                const bool close = std::abs(actual.red() - expected.red()) <= tolerance &&
                                   std::abs(actual.green() - expected.green()) <= tolerance &&
                                   std::abs(actual.blue() - expected.blue()) <= tolerance;
                QVERIFY2(close, qPrintable(QStringLiteral("(%1,%2): %3").arg(x).arg(y).arg(actual.name())));
                if (alpha) {
                    // The transparent left half must be fully clear and the striped half fully
                    // opaque.
                    QCOMPARE(actual.alpha(), x < 10 ? 0 : 255);
                }
            }
        }
    }

    void aBitmapIsWrittenAt24Bits()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, {PlacedFrame()});
        Select(*form, {0});
        Export(*form, dialogs, Path("deep.bmp"));
        const QByteArray bytes = FileBytes(Path("deep.bmp"));
        // Offset 28 is the bits-per-pixel field of a bitmap's info header, which follows the
        // 14-byte file header that starts with "BM".
        QVERIFY(bytes.startsWith("BM"));
        QCOMPARE(int(uint8_t(bytes[28])), 24);
    }

    void aJpegIsWrittenWithQuality90()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, {PlacedFrame()});
        Select(*form, {0});
        Export(*form, dialogs, Path("q.jpg"));
        // The same picture through libjpeg at quality 90 gives the same bytes.
        TGIFSubImage* frame = form->Document->FrameList().FrameAt(0);
        // Byte-for-byte equality holds only if the command encodes the frame painted on white, at
        // quality 90.
        const std::vector<uint8_t> expected = EncodeJpeg(*FrameOnWhite(*frame), 90, false, false);
        QCOMPARE(FileBytes(Path("q.jpg")), QByteArray(reinterpret_cast<const char*>(expected.data()), int(expected.size())));
    }

    // ---- Several frames ----

    void severalFramesAreNumberedInStripOrder()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(6));
        Select(*form, {5, 2});
        // With several frames selected there is no current frame, so the export has to go by the
        // selection.
        QCOMPARE(form->CurrentFrame, -1);
        Export(*form, dialogs, Path("frame.bmp"));
        QVERIFY(dialogs.messages.empty());
        // Frame i's first colour is (10 i, 0, 0), shown in column 0.
        QCOMPARE(QImage(QString::fromStdString(Path("frame0.bmp"))).pixelColor(0, 0), QColor(20, 0, 0));
        QCOMPARE(QImage(QString::fromStdString(Path("frame1.bmp"))).pixelColor(0, 0), QColor(50, 0, 0));
        // There are exactly as many files as frames, and the chosen name itself is never written.
        QVERIFY(!Exists(Path("frame2.bmp")));
        QVERIFY(!Exists(Path("frame.bmp")));
    }

    void anExistingFileIsAskedAbout_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("firstReplaced");
        QTest::addColumn<bool>("secondWritten");
        // The answers travel through the data table as int and are turned back into TModalResult
        // below.
        QTest::newRow("Yes replaces it and goes on") << int(TModalResult::mrYes) << true << true;
        QTest::newRow("No skips it, the next keeps its number") << int(TModalResult::mrNo) << false << true;
        QTest::newRow("Cancel stops") << int(TModalResult::mrCancel) << false << false;
    }

    void anExistingFileIsAskedAbout()
    {
        QFETCH(int, answer);
        QFETCH(bool, firstReplaced);
        QFETCH(bool, secondWritten);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(3));
        Select(*form, {0, 1});
        // Only frame0.gif exists beforehand, so the export asks exactly one question.
        WriteText(Path("frame0.gif"), "older");
        dialogs.AnswerMessage(TModalResult(answer));
        Export(*form, dialogs, Path("frame.gif"));

        QCOMPARE(dialogs.messages.size(), size_t{1});
        const TMessageRequest& question = dialogs.messages[0];
        QCOMPARE(question.Caption, std::string("Warning"));
        QCOMPARE(question.Text, "File " + Path("frame0.gif") + " exists already. Overwrite?");
        QCOMPARE(question.Type, TMsgDlgType::mtWarning);
        QCOMPARE(question.Buttons, TMsgDlgButtons{mbYes | mbNo | mbCancel});
        // A replaced file no longer holds the "older" text.
        QCOMPARE(FileBytes(Path("frame0.gif")) != "older", firstReplaced);
        QCOMPARE(Exists(Path("frame1.gif")), secondWritten);
        if (secondWritten) {
            // After Yes or No, frame 1 is still written under the number 1 with its own delay of
            // 20; Cancel writes nothing more.
            QCOMPARE(ReadGif(Path("frame1.gif"))->FrameList().FrameAt(0)->ControlExtension()->DelayTime(), 20);
        }
    }

    void oneFrameReplacesAFileWithoutTheQuestion()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(1));
        Select(*form, {0});
        WriteText(Path("only.gif"), "older");
        // A single frame relies on the dialog's own replace prompt, so the command writes over the
        // file without a message, leaving a one-frame GIF.
        Export(*form, dialogs, Path("only.gif"));
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(ReadGif(Path("only.gif"))->FrameList().ItemCount(), 1);
    }

    // ---- Failures ----

    void otherExtensionsAreRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("selected");
        // A single frame, several frames and a name with no extension are all refused with the
        // same message.
        QTest::newRow("one frame as .txt") << "frame.txt" << QList<int>{0};
        QTest::newRow("two frames as .tiff") << "frame.tiff" << QList<int>{0, 1};
        QTest::newRow("no extension") << "frame" << QList<int>{1};
    }

    void otherExtensionsAreRefusedWithAMessage()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, selected);
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(2));
        Select(*form, std::vector<int>(selected.begin(), selected.end()));
        const std::string target = Path(name.toStdString());
        Export(*form, dialogs, target);
        QCOMPARE(dialogs.messages.size(), size_t{1});
        QCOMPARE(dialogs.messages[0].Type, TMsgDlgType::mtError);
        QCOMPARE(dialogs.messages[0].Text, "Cannot export frames to " + target +
                                               ": frames are written as GIF (.gif), JPEG (.jpg), bitmap (.bmp) or "
                                               "PNG (.png) files.");
        // Nothing is written before the refusal, not even part of a numbered set.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 1);  // the source alone
    }

    void aFailedWriteStopsTheCommand()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, NumberedFrames(3));
        Select(*form, {0, 1, 2});
        QCOMPARE(form->CurrentFrame, -1);
        // Because a folder has the second file's name, the existence check asks about it (Yes) and
        // the write then fails (Ok).
        QVERIFY(QDir(dir->path()).mkdir("frame1.gif"));  // a folder where the second file goes
        dialogs.AnswerMessage(TModalResult::mrYes);
        dialogs.AnswerMessage(TModalResult::mrOk);
        Export(*form, dialogs, Path("frame.gif"));
        QCOMPARE(dialogs.messages.size(), size_t{2});
        QCOMPARE(dialogs.messages[0].Caption, std::string("Warning"));
        // The error names the file that failed; frame0 was already written, and frame2 never is,
        // because the failure stops the loop.
        QCOMPARE(dialogs.messages[1].Text, "Error writing file " + Path("frame1.gif") + ".");
        QCOMPARE(dialogs.unexpected, 0);
        QVERIFY(Exists(Path("frame0.gif")));
        QVERIFY(!Exists(Path("frame2.gif")));
    }
};

// QTEST_MAIN creates the application and runs the private slots as tests; the moc include is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ExportFramesCommandTest)
#include "ExportFramesCommandTest.moc"
