// "Import video . . ." and videos among the files of "Add frames": videos made by the ffmpeg
// program land in the strip with the progress window, whose Cancel keeps what went in, under
// the busy cursor; failures reach the error box and leave the animation as it was. Before each
// import a dialog chooses the stretch, rate and size: its choices are what goes in, and its
// Cancel imports nothing.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/ListBgColor.h"
#include "platform/TBitmap.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/ScopedMemoryBudget.h"
#include "tools/ProgressFormUnit.h"
#include "tools/VideoImportFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMimeData>
#include <QSpinBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

using namespace fixtures;

namespace {

TGIFSubImage* FrameAt(TMainForm& form, int index) { return form.Document->FrameList().FrameAt(index); }

TColor CentreColor(TGIFSubImage* frame)
{
    // The pixel row holds indices into the frame's active colour table, which gives the actual
    // colour. For a 24 x 12 frame the pixel read is row 6, column 12.
    return frame->ActiveTable().ColorAt(frame->PixelRow(frame->FrameHeight() / 2)[frame->FrameWidth() / 2]);
}

TColor ColorOfFrame(int i)
{
    // Frame i of a MakeVideo video has colour i modulo the number of test colours, so this is the
    // colour frame i should show.
    const TestColor c = TestColors()[static_cast<size_t>(i) % TestColors().size()];
    return RGBColor(c.r, c.g, c.b);
}

int LoopExtensionsOf(TGIFSubImage* frame)
{
    // Counts the loop extensions among the frame's extension items. The first import test expects
    // one on frame 0 and none on frame 1.
    int found = 0;
    for (int i = 0; i < frame->ExtensionItems().ItemCount(); ++i) {
        found += dynamic_cast<TGIFAppExtNSLoop*>(frame->ExtensionItems().ExtensionAt(i)) != nullptr ? 1 : 0;
    }
    return found;
}

// Answers every video import dialog that opens while it lives: fills it and presses OK (or
// Cancel), noting what its estimate said.
class VideoDialogAnswers : public QObject {
public:
    // Filtering at the application level lets dialogs created deep inside an import be seen
    // without a handle to them. The destructor removes the filter before the next test.
    VideoDialogAnswers() { qApp->installEventFilter(this); }
    ~VideoDialogAnswers() override { qApp->removeEventFilter(this); }

    std::function<void(TVideoImportForm&)> fill;
    bool ok = true;
    QStringList previews;  // the estimate each dialog showed when answered

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<TVideoImportForm*>(watched);
        if (dialog != nullptr && event->type() == QEvent::Show) {
            // The answer waits for the event loop, so the dialog finishes showing before it is
            // filled and a button is clicked.
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (fill) {
                    fill(*dialog);
                }
                // The estimate is read after fill has changed the fields, so it reflects the
                // choices that go in.
                previews << dialog->PreviewLabel->text();
                (ok ? dialog->OkButton : dialog->CancelButton)->click();
            });
        }
        // Returning false lets the Show event reach the dialog as usual.
        return false;
    }
};

}  // namespace

class AviImportTest : public QObject {
    Q_OBJECT

private:
    // Made afresh in init, so each test's videos and pictures live in their own folder.
    std::unique_ptr<TestConfigDir> dir;
    std::unique_ptr<VideoDialogAnswers> answers;

    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // A video of solid frames in the test colours, made by ffmpeg.
    std::string MakeVideo(const char* name, int width, int height, const char* rate, int frames,
                          const std::vector<std::string>& options = {"-c:v", "rawvideo", "-pix_fmt", "bgr24"})
    {
        // One colour per frame, cycling through TestColors, so ColorOfFrame can predict each
        // frame.
        std::vector<TestColor> colors;
        for (int i = 0; i < frames; ++i) {
            colors.push_back(TestColors()[static_cast<size_t>(i) % TestColors().size()]);
        }
        // The raw pictures are written next to the video, under its name plus .rgb.
        const std::string raw = Path(name) + ".rgb";
        WriteSolidFrames(raw, width, height, colors);
        // ffmpeg reads the raw file as rgb24 pictures of the given size at the given rate.
        // -nostdin and -v error stop it waiting on input or printing progress, and -y overwrites
        // an older output.
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                         "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height), "-r",
                                         rate, "-i", raw};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(Path(name));
        // An empty path means ffmpeg failed, for example when it lacks the chosen encoder. Callers
        // check for it.
        return RunProgram(args) == 0 ? Path(name) : std::string();
    }

    static void Import(TMainForm& form, ScriptedDialogs& dialogs, const std::string& file)
    {
        // The file dialog that the menu opens gets this path as its answer.
        dialogs.AnswerFile({file});
        form.AviImportMenu->trigger();
    }

    // An animation of one 40 x 30 picture.
    void AddPicture(TMainForm& form, ScriptedDialogs& dialogs)
    {
        // Saved as a BMP and added through Add frames, so the animation starts at 40 x 30 with one
        // panel.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(255, 255, 255));
        const std::string file = Path("base.bmp");
        QVERIFY(image.save(QString::fromStdString(file)));
        dialogs.AnswerFile({file});
        form.AddAction->trigger();
        QCOMPARE(form.PanelCount(), 1);
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips every test of the class, since each needs ffmpeg to make its videos.
        if (!ProgramAvailable("ffmpeg")) {
            QSKIP("the ffmpeg program is not installed");
        }
    }

    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        ListBgColor = 0xFF8080;
        // A new answerer per test, with ok true and no fill, so tests that ignore it accept the
        // dialog as it opens.
        answers = std::make_unique<VideoDialogAnswers>();
    }

    void cleanup()
    {
        // Destroying the answerer removes its application-wide filter before the next init
        // installs another.
        answers.reset();
        dir.reset();
    }

    void theMenuAppendsEveryFrameOfTheVideo()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TProgressForm& progress = ProgressWindow(&form);
        // Counts how often the progress window appears. This import shows it twice.
        ShowCounter shows(&progress);
        const std::string video = MakeVideo("clip.avi", 24, 12, "15", 4);
        QVERIFY(!video.empty());
        QVERIFY(!form.PlayAction->isEnabled());
        // The busy cursor is on while the frames go in.
        QList<Qt::CursorShape> cursors;
        // Each step of the progress bar samples the override cursor, so the check below covers the
        // whole time the frames go in, not one moment.
        connect(progress.Progress, &QProgressBar::valueChanged, &progress, [&] {
            cursors.append(QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                                      : Qt::ArrowCursor);
        });

        Import(form, dialogs, video);

        QCOMPARE(dialogs.unexpected, 0);
        QCOMPARE(int(dialogs.fileRequests.size()), 1);
        const TFileDialogRequest& request = dialogs.fileRequests.front();
        QCOMPARE(request.Title, std::string("Import video file"));
        QVERIFY(!request.MultiSelect);
        // The filter alternates descriptions and pattern lists separated by |, so its parts come
        // in pairs. The first pair's patterns, split on ;, must include every video type.
        const QStringList filter = QString::fromStdString(request.Filter).split('|');
        QCOMPARE(filter.size() % 2, 0);
        for (const char* pattern : {"*.avi", "*.mp4", "*.mov", "*.webm", "*.mkv"}) {
            QVERIFY2(filter[1].split(';').contains(pattern), pattern);
        }
        QVERIFY(filter.contains("Avi files (*.avi)"));
        QCOMPARE(filter.last(), QString("*.*"));

        QCOMPARE(form.PanelCount(), 4);
        QCOMPARE(form.Document->FrameList().ItemCount(), 4);
        QCOMPARE(form.AnimationWidth, 24);
        QCOMPARE(form.AnimationHeight, 12);
        // 15 pictures a second start at 0, 6.67, 13.33 and 20 hundredths, rounded, and end at 26.67.
        QCOMPARE(DocumentDelays(form), std::vector<int>({7, 6, 7, 7}));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(CentreColor(FrameAt(form, i)), ColorOfFrame(i));
            QCOMPARE(PanelAt(form, i)->SourceName(), video);
        }
        // Only the first frame carries a loop extension.
        QCOMPARE(LoopExtensionsOf(FrameAt(form, 0)), 1);
        QCOMPARE(LoopExtensionsOf(FrameAt(form, 1)), 0);
        QVERIFY(form.DocumentModified);
        // The second status panel shows the new frame count.
        QCOMPARE(form.StatusPanels[1]->text(), QString("Frames: 4"));
        QVERIFY(form.PlayAction->isEnabled());

        // Once while the pictures are decoded, once while the frames go in.
        QCOMPARE(shows.shown, 2);
        // The window names the file without its folder and counts up to the number of frames.
        QCOMPARE(progress.FileLabel->text(), QString("clip.avi"));
        QCOMPARE(progress.Progress->maximum(), 4);
        QVERIFY(!progress.isVisible());
        QVERIFY(!cursors.isEmpty());
        for (Qt::CursorShape shape : cursors) {
            QCOMPARE(shape, Qt::BusyCursor);
        }
        // The busy cursor is taken off again once the import ends.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void aCancelledDialogImportsNothing()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // Cancelling the file dialog leaves the animation empty and unmodified, with no message.
        dialogs.CancelFile();
        form.AviImportMenu->trigger();
        QCOMPARE(form.PanelCount(), 0);
        QVERIFY(!form.DocumentModified);
        QVERIFY(dialogs.messages.empty());
    }

    // Video frames are never scaled: they go to the end, at the top left corner.
    void aLargerAnimationTakesTheFramesAtTheEndUnscaled()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        AddPicture(form, dialogs);
        // qtrle in a .mov file tries a second container and codec. At 25 pictures a second the two
        // pictures start at 0 and 4 hundredths and end at 8, so each lasts 4.
        const std::string video = MakeVideo("small.mov", 16, 8, "25", 2, {"-c:v", "qtrle", "-pix_fmt", "rgb24"});
        QVERIFY(!video.empty());

        Import(form, dialogs, video);

        QCOMPARE(form.PanelCount(), 3);
        QCOMPARE(form.AnimationWidth, 40);
        QCOMPARE(form.AnimationHeight, 30);
        for (int i = 1; i < 3; ++i) {
            TGIFSubImage* frame = FrameAt(form, i);
            // Each video frame keeps its own 16 x 8 size at the top left of the 40 x 30 animation.
            QCOMPARE(frame->FrameLeft(), 0);
            QCOMPARE(frame->FrameTop(), 0);
            QCOMPARE(frame->FrameWidth(), 16);
            QCOMPARE(frame->FrameHeight(), 8);
            QCOMPARE(frame->ControlExtension()->DelayTime(), 4);
            // Index 0 holds the picture, so video frame i - 1 sits at index i.
            QCOMPARE(CentreColor(frame), ColorOfFrame(i - 1));
        }
    }

    void oneFrameShowsNoProgressWindow()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        ShowCounter shows(&ProgressWindow(&form));
        // A single frame goes in without the progress window appearing for either part.
        Import(form, dialogs, MakeVideo("one.avi", 8, 8, "10", 1));
        QCOMPARE(form.PanelCount(), 1);
        QCOMPARE(shows.shown, 0);
    }

    // Cancel ends either part and keeps what it got: the pictures decoded until then all go in,
    // or the frames appended until then stay.
    void cancelKeepsTheFramesSoFar_data()
    {
        QTest::addColumn<int>("showing");
        QTest::addColumn<int>("frames");
        QTest::newRow("while decoding") << 1 << 3;
        QTest::newRow("while appending") << 2 << 2;
    }

    void cancelKeepsTheFramesSoFar()
    {
        QFETCH(int, showing);
        QFETCH(int, frames);
        ScriptedDialogs dialogs;
        TMainForm form;
        TProgressForm& progress = ProgressWindow(&form);
        ShowCounter shows(&progress);
        // shows.shown tells the part: 1 while decoding, 2 while appending. Cancel is clicked once
        // the bar reaches frames in that part. The click is deferred to the event loop so it is
        // not made from inside the bar's own valueChanged signal.
        QMetaObject::Connection pressCancel = connect(progress.Progress, &QProgressBar::valueChanged, &progress, [&](int value) {
            if (shows.shown == showing && value == frames) {
                QTimer::singleShot(0, progress.Button1, [&] { QTest::mouseClick(progress.Button1, Qt::LeftButton); });
            }
        });

        Import(form, dialogs, MakeVideo("long.avi", 8, 8, "10", 6));
        // After the import the connection has no use, and dropping it keeps later bar changes from
        // pressing Cancel.
        disconnect(pressCancel);

        QCOMPARE(dialogs.messages.size(), size_t{0});
        // Cancelling at 3 while decoding keeps all 3 decoded pictures. Cancelling at 2 while
        // appending keeps the 2 frames already in.
        QCOMPARE(form.PanelCount(), frames);
        // The last frame kept has the colour of its place, so the frames kept are the first ones,
        // in order.
        QCOMPARE(CentreColor(FrameAt(form, frames - 1)), ColorOfFrame(frames - 1));
        QVERIFY(!progress.isVisible());
        QVERIFY(form.DocumentModified);
        QCOMPARE(form.StatusPanels[1]->text(), QString("Frames: %1").arg(frames));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // ---- The import dialog ----

    // Two seconds of 25 pictures a second, 16 x 8: what the dialog is set to is what goes in, and
    // its estimate follows the fields.
    void theDialogsChoicesReachTheImport_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("rate");   // 0: the video's
        QTest::addColumn<int>("width");  // 0: the video's
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("playingTime");
        QTest::addColumn<QSize>("size");
        // 50 pictures at 25 a second give 50 frames lasting 200 hundredths together.
        QTest::newRow("as it is") << 0.0 << 2.0 << 0 << 0 << "Frames: about 50 of 16 × 8" << 50 << 200 << QSize(16, 8);
        // From 0.4 to 1.18 s at 25 a second, pictures start at 0.40, 0.44, up to 1.16, which makes
        // 20 frames. Together they last 118 - 40 = 78 hundredths.
        QTest::newRow("a stretch") << 0.4 << 1.18 << 0 << 0 << "Frames: about 21 of 16 × 8" << 20 << 78 << QSize(16, 8);
        // At most 10 a second over two seconds gives 20 frames, still lasting 200 hundredths.
        QTest::newRow("at most 10 a second") << 0.0 << 2.0 << 10 << 0 << "Frames: about 21 of 16 × 8" << 20 << 200 << QSize(16, 8);
        // A width of 6 keeps the video's 2 : 1 shape, so the height is 6 x 8 / 16 = 3.
        QTest::newRow("scaled") << 0.0 << 2.0 << 0 << 6 << "Frames: about 50 of 6 × 3" << 50 << 200 << QSize(6, 3);
    }

    void theDialogsChoicesReachTheImport()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(int, rate);
        QFETCH(int, width);
        QFETCH(QString, estimate);
        QFETCH(int, frames);
        QFETCH(int, playingTime);
        QFETCH(QSize, size);
        ScriptedDialogs dialogs;
        TMainForm form;
        const std::string video = MakeVideo("two-seconds.avi", 16, 8, "25", 50);
        QVERIFY(!video.empty());
        QString opened;
        answers->fill = [&](TVideoImportForm& dialog) {
            // It opens on the whole video as it is, the start ready to type over.
            opened = QStringLiteral("%1-%2 %3 %4 %5")
                         .arg(dialog.StartEdit->value())
                         .arg(dialog.EndEdit->value())
                         .arg(dialog.RateCheck->isChecked())
                         .arg(dialog.ScaleCheck->isChecked())
                         .arg(dialog.focusWidget() == dialog.StartEdit);
            // RateEdit gets at least 1, and WidthEdit gets the video's 16 when unticked, so only
            // the two ticks decide whether a rate or size is forced.
            dialog.StartEdit->setValue(start);
            dialog.EndEdit->setValue(end);
            dialog.RateCheck->setChecked(rate > 0);
            dialog.RateEdit->setValue(std::max(rate, 1));
            dialog.ScaleCheck->setChecked(width > 0);
            dialog.WidthEdit->setValue(width > 0 ? width : 16);
        };

        Import(form, dialogs, video);

        // 0-2 0 0 1 reads as start 0, end 2, rate unticked, scale unticked, focus on the start
        // field.
        QCOMPARE(opened, QString("0-2 0 0 1"));
        QCOMPARE(answers->previews.size(), 1);
        // Only the start of the estimate is fixed; the memory figure after it is not compared.
        QVERIFY2(answers->previews[0].startsWith(estimate + ", memory: about "), qPrintable(answers->previews[0]));
        QCOMPARE(dialogs.unexpected, 0);
        QCOMPARE(form.PanelCount(), frames);
        const std::vector<int> delays = DocumentDelays(form);
        // The sum of the delays is the playing time in hundredths of a second.
        QCOMPARE(std::accumulate(delays.begin(), delays.end(), 0), playingTime);
        QCOMPARE(QSize(form.AnimationWidth, form.AnimationHeight), size);
    }

    // Cancel in the dialog, however the video came: nothing goes in, nothing is decoded, and the
    // animation stays unmodified.
    void cancellingTheDialogImportsNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Import video") << "menu";
        QTest::newRow("Add frames") << "add";
        QTest::newRow("dropped") << "drop";
    }

    void cancellingTheDialogImportsNothing()
    {
        QFETCH(QString, way);
        ScriptedDialogs dialogs;
        TMainForm form;
        // The form is shown and exposed before the drag-and-drop events below are sent to it.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        AddPicture(form, dialogs);
        // Cleared after the picture goes in, so the check below sees only what the cancelled
        // import did.
        form.DocumentModified = false;
        ShowCounter shows(&ProgressWindow(&form));
        const std::string video = MakeVideo("cancelled.avi", 8, 8, "10", 4);
        QVERIFY(!video.empty());
        // Every video dialog now presses Cancel.
        answers->ok = false;

        if (way == "menu") {
            Import(form, dialogs, video);
        } else if (way == "add") {
            dialogs.AnswerFile({video});
            form.AddAction->trigger();
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QString::fromStdString(video))});
            // A drag-enter precedes the drop, as in a real drag, both at the form's centre and
            // carrying the one video URL.
            QDragEnterEvent enter(form.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &enter);
            QDropEvent drop(form.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &drop);
        }

        // Exactly one video dialog was answered, whichever way the video came.
        QCOMPARE(answers->previews.size(), 1);
        QCOMPARE(form.PanelCount(), 1);
        QVERIFY(!form.DocumentModified);
        // No progress window showed, so nothing was decoded.
        QCOMPARE(shows.shown, 0);
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(dialogs.unexpected, 0);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // ---- Failures ----

    void failuresShowTheirMessageAndLeaveTheAnimation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("sound only") << "sound" << "Failed to open AVI stream.";
        QTest::newRow("no video at all") << "text" << "Failed to open AVI file.";
        QTest::newRow("cut short") << "cut" << "Failed to decompress AVI frame.";
        // Refused before anything is decoded: 8 frames of 320 x 240 pixels, each held three times,
        // and the pictures in decoding.
        QTest::newRow("beyond the memory limit")
            << "memory" << "Importing 8 frames of 320 x 240 pixels needs 2.9 MiB of memory, more than the limit of 1.0 MiB.";
    }

    void failuresShowTheirMessageAndLeaveTheAnimation()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        TMainForm form;
        AddPicture(form, dialogs);
        form.DocumentModified = false;
        ShowCounter shows(&ProgressWindow(&form));

        std::string file;
        std::unique_ptr<ScopedMemoryBudget> budget;
        // A budget of 1 << 20 bytes, 1.0 MiB, is too small for eight 320 x 240 frames, so the
        // import is refused before decoding.
        if (kind == "memory") {
            file = MakeVideo("large.avi", 320, 240, "10", 8);
            budget = std::make_unique<ScopedMemoryBudget>(uint64_t{1} << 20);
        } else if (kind == "sound") {
            // An AVI holding only a short sine tone and no video stream.
            file = Path("sound.avi");
            QCOMPARE(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2",
                                 "-c:a", "pcm_s16le", file}),
                     0);
        } else if (kind == "text") {
            file = Path("notes.avi");
            // 3000 bytes of text, with no AVI structure at all.
            WriteFileBytes(file, std::vector<uint8_t>(3000, 'x'));
        } else {
            // Two whole pictures, then the file breaks off inside the third.
            std::vector<uint8_t> bytes = ReadFileBytes(MakeVideo("whole.avi", 16, 16, "10", 8));
            // The search starts at the movi list, where the frame data begins. Each video picture
            // there is a chunk whose id starts with 00d, so the third match is the third picture's
            // chunk.
            const char movi[] = "movi";
            auto at = std::search(bytes.begin(), bytes.end(), movi, movi + 4);
            const char sample[] = "00d";
            for (int i = 0; i < 3 && at != bytes.end(); ++i) {
                at = std::search(at + 1, bytes.end(), sample, sample + 3);
            }
            // Keeping only 100 bytes of the third picture leaves it incomplete. The check makes
            // sure the file reaches that far.
            QVERIFY(at + 100 < bytes.end());
            bytes.erase(at + 100, bytes.end());
            file = Path("cut.avi");
            WriteFileBytes(file, bytes);
        }
        // The error box is answered with OK.
        dialogs.AnswerMessage(TModalResult::mrOk);

        Import(form, dialogs, file);

        QCOMPARE(int(dialogs.messages.size()), 1);
        QCOMPARE(QString::fromStdString(dialogs.messages[0].Caption), QString("Flipvane"));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].Text), message);
        QVERIFY(dialogs.messages[0].Type == TMsgDlgType::mtError);
        QCOMPARE(form.PanelCount(), 1);
        QCOMPARE(form.Document->FrameList().ItemCount(), 1);
        // The one picture added before stays alone and the document stays unmodified.
        QVERIFY(!form.DocumentModified);
        // A file that breaks off is found out while the pictures are decoded, under the progress
        // window; the others before it shows.
        QCOMPARE(shows.shown, kind == "cut" ? 1 : 0);
        QVERIFY(!ProgressWindow(&form).isVisible());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // ---- Add frames ----

    // Videos chosen in "Add frames" go in among the pictures, in the dialog's order.
    void addFramesTakesVideosAmongPictures()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        AddPicture(form, dialogs);
        // An ffmpeg build may lack libx264, so a failed H.264 video skips the test instead of
        // failing it. The upper-case .MP4 still has to be taken as a video.
        const std::string mp4 = MakeVideo("clip.MP4", 20, 10, "8", 2, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-qp", "0"});
        if (mp4.empty()) {
            QSKIP("this ffmpeg cannot write H.264");
        }
        // A single 10 x 40 picture encoded with libvpx into a WebM file.
        const std::string webm = MakeVideo("clip.webm", 10, 40, "10", 1,
                                           {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-crf", "4", "-b:v", "1M"});
        QVERIFY(!webm.empty());

        // Both videos are chosen together in one Add frames dialog, after the picture.
        dialogs.AnswerFile({mp4, webm});
        form.AddAction->trigger();

        QCOMPARE(dialogs.messages.size(), size_t{0});
        QCOMPARE(form.PanelCount(), 4);
        QCOMPARE(PanelAt(form, 1)->SourceName(), mp4);
        QCOMPARE(PanelAt(form, 2)->SourceName(), mp4);
        QCOMPARE(PanelAt(form, 3)->SourceName(), webm);
        // The first delay is the picture's. The MP4 at 8 a second starts its pictures at 0 and
        // 12.5 hundredths and ends at 25, giving rounded 13 and 25 - 13 = 12. The single WebM
        // picture at 10 a second lasts 10.
        QCOMPARE(DocumentDelays(form), std::vector<int>({10, 13, 12, 10}));
        // The animation grows to the largest width and height among its frames: 40 from the
        // picture and 40 from the 10 x 40 WebM picture.
        QCOMPARE(form.AnimationWidth, 40);
        QCOMPARE(form.AnimationHeight, 40);
    }
};

QTEST_MAIN(AviImportTest)
#include "AviImportTest.moc"
