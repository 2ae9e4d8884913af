// Frames from picture files: "Add frames", files dropped on the window, the insert modes with
// their question, the reduction chosen in the settings, GIF frames with the progress window.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/InsertImageDialogUnit.h"
#include "editor/ListBgColor.h"
#include "gif/GIFRegistration.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "tools/ProgressFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace fixtures;

namespace {

// A picture file of the given size, written by Qt in the format its extension names: the left
// half red, the right half blue, so that scaling and conversion can be checked by colour.
void WritePicture(const std::string& fileName, int width, int height)
{
    // For a width of 100, x < 50 picks red, so columns 0 to 49 are red and 50 to 99 blue; an odd
    // width such as 25 gives 12 red columns and 13 blue ones.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        }
    }
    // QImage::save picks the encoder from the extension, so "photo.jpg" is written as JPEG and
    // "base.bmp" as BMP; a file that cannot be written is reported through QVERIFY.
    QVERIFY(image.save(QString::fromStdString(fileName)));
}

// Writes raw bytes under any name, for files that must not load as pictures, such as text with an
// unclaimed extension or a cut-off GIF header.
void WriteBytes(const std::string& fileName, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Reads the frame straight from the document's frame list, not through the panels.
TGIFSubImage* FrameAt(TMainForm& form, int index) { return form.Document->FrameList().FrameAt(index); }

// The frame's own size, which can differ from the animation's and sits at FrameLeft and FrameTop.
QSize FrameSize(TGIFSubImage* frame) { return QSize(frame->FrameWidth(), frame->FrameHeight()); }

// Answers the insert-mode question whenever it comes up while the answerer lives: records the
// caption and which choice was checked at first, picks the wanted one and presses OK.
class InsertQuestionAnswerer {
public:
    // The question is modal, so AddFrames does not return until it is answered; the timer keeps
    // firing every 5 ms from inside the dialog's own event loop, which is what lets Answer find
    // it. Polling starts here, so the answerer has to exist before AddFrames is called.
    explicit InsertQuestionAnswerer(bool increase) : increase_(increase)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

    // One count per visible question found and answered; the tests expect either 0 or 1.
    int asked = 0;
    QString caption;
    // Read before the wanted choice is set, so it shows the choice the dialog checks by itself.
    bool increaseCheckedAtFirst = false;

private:
    // Scans the top-level widgets instead of waiting for a signal, because the dialog is made
    // inside the insertion; hidden dialogs are skipped so one that was already answered is not
    // counted again.
    void Answer()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TInsertImageDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible()) {
                continue;
            }
            ++asked;
            caption = dialog->windowTitle();
            increaseCheckedAtFirst = dialog->IncreaseRadio->isChecked();
            (increase_ ? dialog->IncreaseRadio : dialog->ResizeRadio)->setChecked(true);
            QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        }
    }

    bool increase_;
    QTimer timer_;
};

}  // namespace

class InsertFramesTest : public QObject {
    Q_OBJECT

private:
    // Made in init and dropped in cleanup, so the files of one test are gone before the next one
    // starts.
    std::unique_ptr<TestConfigDir> dir;

    // The file names matter, because tests compare them with panel sources and with the question's
    // caption.
    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // Runs "Add frames" with these files chosen in the dialog.
    static void AddFrames(TMainForm& form, ScriptedDialogs& dialogs, const std::vector<std::string>& files)
    {
        // The answer has to be queued before the trigger, since the action opens the file dialog
        // and reads its answer at once.
        dialogs.AnswerFile(files);
        form.AddAction->trigger();
    }

    // An animation of 100 x 80 made of one picture of that size.
    void MakeAnimation100x80(TMainForm& form, ScriptedDialogs& dialogs)
    {
        // The first picture into an empty animation sets the size without a question, whatever the
        // mode, and the later tests rely on that to start from a known 100 x 80.
        const std::string base = Path("base.bmp");
        WritePicture(base, 100, 80);
        AddFrames(form, dialogs, {base});
        QCOMPARE(form.AnimationWidth, 100);
        QCOMPARE(form.AnimationHeight, 80);
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // ListBgColor is a global, so it is set before every test; each form then starts from the
        // same list background, whatever a previous test or settings file left behind.
        ListBgColor = 0xFF8080;
    }

    void cleanup()
    {
        // Resetting deletes the temporary folder and every file written in it.
        dir.reset();
    }

    // ---- Add frames ----

    void addingAJpegToAnEmptyAnimationSizesIt()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // A delay no frame would get by chance, so finding 37 on the frame proves the default was
        // applied.
        form.DefaultDelay = 37;
        const std::string jpeg = Path("photo.jpg");
        WritePicture(jpeg, 100, 80);

        AddFrames(form, dialogs, {jpeg});

        QCOMPARE(dialogs.unexpected, 0);
        QCOMPARE(form.AnimationWidth, 100);
        QCOMPARE(form.AnimationHeight, 80);
        QCOMPARE(form.Document->GetWidth(), 100);
        QCOMPARE(form.Document->GetHeight(), 80);
        QCOMPARE(form.PanelCount(), 1);
        TGIFSubImage* frame = FrameAt(form, 0);
        QCOMPARE(FrameSize(frame), QSize(100, 80));
        QCOMPARE(frame->FrameLeft(), 0);
        QCOMPARE(frame->FrameTop(), 0);
        // A picture file holds no timing, so the frame gets a control extension that carries
        // DefaultDelay.
        QVERIFY(frame->ControlExtension() != nullptr);
        QCOMPARE(frame->ControlExtension()->DelayTime(), 37);
        // The panel keeps the full path of its source file.
        QCOMPARE(PanelAt(form, 0)->SourceName(), jpeg);
        QVERIFY(form.DocumentModified);
        QVERIFY(form.SaveButton->isEnabled());
        // The picture's colours came through the reduction (JPEG shifts them a little).
        const TColor left = frame->LocalTable().ColorAt(frame->PixelRow(10)[10]);
        const TColor right = frame->LocalTable().ColorAt(frame->PixelRow(10)[90]);
        // JPEG makes the colours inexact, so only bounds are checked: strong red and little blue
        // at column 10, and the reverse at column 90.
        QVERIFY(GetRValue(left) > 230 && GetBValue(left) < 25);
        QVERIFY(GetBValue(right) > 230 && GetRValue(right) < 25);
    }

    void theDialogOffersEveryRegisteredFormat()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // A cancelled file dialog still records its request, so the filter can be inspected
        // without anything being added.
        dialogs.CancelFile();
        form.AddAction->trigger();

        QCOMPARE(int(dialogs.fileRequests.size()), 1);
        const TFileDialogRequest& request = dialogs.fileRequests.front();
        QVERIFY(request.MultiSelect);
        // The filter is made of description|patterns pairs joined by '|', hence the even count; at
        // least four parts means the combined entry plus one format.
        const QStringList parts = QString::fromStdString(request.Filter).split('|');
        QVERIFY(parts.size() >= 4);
        QCOMPARE(parts.size() % 2, 0);
        // All formats together first, then each format with its own patterns.
        QVERIFY(parts[0].startsWith("All ("));
        QVERIFY(parts[1].split(';').contains("*.jpg"));
        QVERIFY(parts[1].split(';').contains("*.bmp"));
        // A JPEG description has to appear after the combined pair, as an entry of its own.
        QVERIFY(parts.indexOf(QRegularExpression("JPEG.*")) > 1);
        // Videos too, which go in through the video import.
        QVERIFY(parts[1].split(';').contains("*.mp4"));
        QCOMPARE(parts[parts.size() - 2], QString("Videos (*.avi;*.mp4;*.mov;*.webm;*.mkv)"));
        QCOMPARE(parts.back(), QString("*.avi;*.mp4;*.mov;*.webm;*.mkv"));
        // GIF once its format is registered, as the program's start-up does.
        RegisterGIFImage();
        dialogs.CancelFile();
        form.AddAction->trigger();
        // The second trigger made a second request, so back() is the new one.
        const QStringList registered = QString::fromStdString(dialogs.fileRequests.back().Filter).split('|');
        QVERIFY(registered[1].split(';').contains("*.gif"));
        const qsizetype gif = registered.indexOf("GIF Image (*.gif)");
        QVERIFY(gif > 1);
        // The patterns follow their description directly.
        QCOMPARE(registered[gif + 1], QString("*.gif"));
        QCOMPARE(form.PanelCount(), 0);
        QVERIFY(!form.DocumentModified);
    }

    void severalFilesGoInInTheDialogsOrder()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // INCREASE keeps the modal question away, since no answerer runs in this test.
        form.InsertMode = "INCREASE";
        const std::string first = Path("first.bmp");
        const std::string second = Path("second.gif");
        const std::string third = Path("third.png");
        WritePicture(first, 20, 10);
        WriteGif(second, NumberedFrames(1));
        WritePicture(third, 30, 12);

        AddFrames(form, dialogs, {first, second, third});

        QCOMPARE(form.PanelCount(), 3);
        QCOMPARE(PanelAt(form, 0)->SourceName(), first);
        QCOMPARE(PanelAt(form, 1)->SourceName(), second);
        QCOMPARE(PanelAt(form, 2)->SourceName(), third);
        QCOMPARE(FrameSize(FrameAt(form, 2)), QSize(30, 12));
        // The third picture is 30 x 12, larger than the first, and the animation grows to fit it.
        QCOMPARE(form.AnimationWidth, 30);
        QCOMPARE(form.AnimationHeight, 12);
        // Status panel 1 counts the frames.
        QCOMPARE(form.StatusPanels[1]->text(), QString("Frames: 3"));
    }

    // ---- Insert modes ----

    void largerPicturesFollowTheInsertMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("answer");  // 0: no question expected, 1: increase, 2: resize
        QTest::addColumn<QSize>("animation");
        QTest::addColumn<QSize>("frame");

        // The animation is 100 x 80. INCREASE takes the larger value of each side, so 200 x 50
        // gives 200 x 80. SCALE divides both sides by the larger overflow ratio: 200/100 = 2 beats
        // 50/80, which gives 100 x 25.
        QTest::newRow("INCREASE grows the width only") << "INCREASE" << QSize(200, 50) << 0 << QSize(200, 80) << QSize(200, 50);
        QTest::newRow("SCALE by the width, r = 2") << "SCALE" << QSize(200, 50) << 0 << QSize(100, 80) << QSize(100, 25);
        // For 150 x 100 the ratios are 1.5 and 1.25, so 1.5 wins, and 100 / 1.5 = 66.7 is cut to
        // 66, not rounded.
        QTest::newRow("SCALE r = 1.5 truncates 66.7") << "SCALE" << QSize(150, 100) << 0 << QSize(100, 80) << QSize(100, 66);
        // For 50 x 160 the height ratio of 2 wins over 0.5, so the width becomes 50 / 2 = 25.
        QTest::newRow("SCALE by the height") << "SCALE" << QSize(50, 160) << 0 << QSize(100, 80) << QSize(25, 80);
        QTest::newRow("ASK answered increase") << "ASK" << QSize(200, 50) << 1 << QSize(200, 80) << QSize(200, 50);
        QTest::newRow("ASK answered resize") << "ASK" << QSize(200, 50) << 2 << QSize(100, 80) << QSize(100, 25);
        // Only a picture larger than the animation raises the question; 50 x 40 fits and goes in
        // as it is.
        QTest::newRow("ASK with a smaller picture asks nothing") << "ASK" << QSize(50, 40) << 0 << QSize(100, 80) << QSize(50, 40);
        QTest::newRow("SCALE with a smaller picture keeps it") << "SCALE" << QSize(100, 20) << 0 << QSize(100, 80) << QSize(100, 20);
        // Scaling 1000 x 5 by 10 would leave 0.5 rows; the frame keeps at least one row.
        QTest::newRow("a sliver keeps one row") << "SCALE" << QSize(1000, 5) << 0 << QSize(100, 80) << QSize(100, 1);
    }

    void largerPicturesFollowTheInsertMode()
    {
        QFETCH(QString, mode);
        QFETCH(QSize, picture);
        QFETCH(int, answer);
        QFETCH(QSize, animation);
        QFETCH(QSize, frame);

        ScriptedDialogs dialogs;
        TMainForm form;
        MakeAnimation100x80(form, dialogs);
        form.InsertMode = mode.toStdString();
        const std::string file = Path("large.bmp");
        WritePicture(file, picture.width(), picture.height());

        // Rows with answer 0 also pass true, so a question that should not come would still be
        // answered, and the asked count then reports it.
        InsertQuestionAnswerer answerer(answer != 2);
        AddFrames(form, dialogs, {file});

        QCOMPARE(answerer.asked, answer == 0 ? 0 : 1);
        if (answer != 0) {
            // The caption holds the file name without its folder.
            QCOMPARE(answerer.caption, QString("Inserting image large.bmp"));
            // Increase is checked whenever the question appears, before the answerer changes it.
            QVERIFY(answerer.increaseCheckedAtFirst);
        }
        QCOMPARE(QSize(form.AnimationWidth, form.AnimationHeight), animation);
        QCOMPARE(QSize(form.Document->GetWidth(), form.Document->GetHeight()), animation);
        QCOMPARE(form.PanelCount(), 2);
        // Index 1 is the inserted frame; index 0 is the base frame.
        TGIFSubImage* inserted = FrameAt(form, 1);
        QCOMPARE(FrameSize(inserted), frame);
        QCOMPARE(inserted->FrameLeft(), 0);
        QCOMPARE(inserted->FrameTop(), 0);
        // Scaled or not, the picture keeps its two halves.
        QCOMPARE(inserted->LocalTable().ColorAt(inserted->PixelRow(0)[0]), TColor(0x0000FF));
        QCOMPARE(inserted->LocalTable().ColorAt(inserted->PixelRow(0)[frame.width() - 1]), TColor(0xFF0000));
    }

    void aGifIsNeverScaled()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        MakeAnimation100x80(form, dialogs);
        form.InsertMode = "SCALE";
        FrameRecipe recipe;
        recipe.left = 150;
        recipe.top = 10;
        recipe.width = 20;
        recipe.height = 90;
        const std::string gif = Path("wide.gif");
        WriteGif(gif, {recipe});

        InsertQuestionAnswerer answerer(false);
        AddFrames(form, dialogs, {gif});

        // Even in SCALE mode the GIF frame is not scaled and raises no question: it keeps 20 x 90
        // and its offset, and the animation grows to cover it, 150 + 20 = 170 wide and 10 + 90 =
        // 100 high.
        QCOMPARE(answerer.asked, 0);
        TGIFSubImage* inserted = FrameAt(form, 1);
        QCOMPARE(FrameSize(inserted), QSize(20, 90));
        QCOMPARE(inserted->FrameLeft(), 150);
        QCOMPARE(inserted->FrameTop(), 10);
        QCOMPARE(form.AnimationWidth, 170);
        QCOMPARE(form.AnimationHeight, 100);
    }

    void theQuestionCanOnlyBeLeftWithOk()
    {
        TMainForm form;
        // The dialog is built directly with the form as its parent, with no insertion running.
        TInsertImageDialog dialog(&form);
        dialog.SetFileName("/some/folder/picture.jpg");
        QCOMPARE(dialog.windowTitle(), QString("Inserting image picture.jpg"));
        QVERIFY(dialog.IncreaseRadio->isChecked());
        QVERIFY(!dialog.ResizeRadio->isChecked());
        QCOMPARE(dialog.Label1->text(), QString("The dimensions of the image exceed destination dimensions."));
        QCOMPARE(dialog.IncreaseRadio->text(), QString("Increase destination dimensions"));
        QCOMPARE(dialog.ResizeRadio->text(), QString("Resize image to fit in destination dimensions"));
        QCOMPARE(dialog.OkButton->text(), QString("OK"));
        // The title bar shows no close button.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));

        QStringList stillOpen;
        // This runs once exec has started its loop. Each attempt adds its name only if the dialog
        // is still visible afterwards, so the expected list means reject, Escape and close all
        // left it open and only the OK click ended exec.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.reject();
            stillOpen << (dialog.isVisible() ? "reject" : "");
            QTest::keyClick(&dialog, Qt::Key_Escape);
            stillOpen << (dialog.isVisible() ? "escape" : "");
            dialog.close();
            stillOpen << (dialog.isVisible() ? "close" : "");
            dialog.ResizeRadio->setChecked(true);
            QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
        });
        const int result = dialog.exec();

        QCOMPARE(stillOpen, QStringList({"reject", "escape", "close"}));
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(dialog.ResizeRadio->isChecked());
    }

    // ---- Reduction from the settings ----

    void reductionFollowsTheSettings_data()
    {
        QTest::addColumn<QString>("reduction");
        QTest::addColumn<QString>("winPalette");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("dither");

        // Expected reduction and dither for each pair of settings: GREYSCALE and NETSCAPE use
        // nearest colour whatever WinPalette holds, NEAREST adds the 20 system colours only when
        // WinPalette is YES, and the dither names choose the dither on an octree palette.
        QTest::newRow("GREYSCALE") << "GREYSCALE" << "YES" << int(crGray256) << int(dtNearest);
        QTest::newRow("NETSCAPE") << "NETSCAPE" << "NO" << int(crWebSafe216) << int(dtNearest);
        QTest::newRow("NEAREST, no system colours") << "NEAREST" << "NO" << int(crOctree) << int(dtNearest);
        QTest::newRow("NEAREST with system colours") << "NEAREST" << "YES" << int(crOctreeSystem20) << int(dtNearest);
        QTest::newRow("FLOYD_STEINBERG") << "FLOYD_STEINBERG" << "YES" << int(crOctreeSystem20) << int(dtFloydSteinberg);
        QTest::newRow("STUCKI") << "STUCKI" << "NO" << int(crOctree) << int(dtStucki);
    }

    void reductionFollowsTheSettings()
    {
        QFETCH(QString, reduction);
        QFETCH(QString, winPalette);
        QFETCH(int, method);
        QFETCH(int, dither);

        TMainForm form;
        form.Reduction = reduction.toStdString();
        form.WinPalette = winPalette.toStdString();
        form.DefaultDelay = 0x10007;  // beyond what a GIF stores: the longest delay, not the low 16 bits
        // A uniform 16 x 4 picture, so every pixel converts to the same index and checking pixel
        // (0, 0) is enough.
        TBitmap picture;
        picture.SetPixelFormat(TPixelFormat::pf24bit);
        picture.SetSize(16, 4);
        picture.Canvas().Brush.Color = RGBColor(200, 30, 90);
        picture.Canvas().FillRect(TRect{0, 0, 16, 4});

        // ConvertPicture is called directly, with no file and no dialog, and its result is owned
        // here.
        std::unique_ptr<TGIFImage> converted = form.ConvertPicture(picture);

        QCOMPARE(int(converted->ReductionMethod()), method);
        QCOMPARE(int(converted->DitherMethod()), dither);
        QCOMPARE(converted->ReductionDepth(), 8);
        QCOMPARE(converted->FrameList().ItemCount(), 1);
        TGIFSubImage* frame = converted->FrameList().FrameAt(0);
        QVERIFY(frame->ControlExtension() != nullptr);
        QCOMPARE(frame->ControlExtension()->DelayTime(), 65535);
        // A converted picture gets no transparent colour and disposal method 0.
        QVERIFY(!frame->ControlExtension()->TransparentColorFlag());
        QCOMPARE(frame->ControlExtension()->DisposalMethod(), 0);
        const TColor shown = frame->ActiveTable().ColorAt(frame->PixelRow(0)[0]);
        // Greyscale gives three equal channels. The web-safe palette moves in steps of 51, so each
        // channel is 0, 51, 102, 153, 204 or 255. The other methods leave the colour unchecked.
        if (method == crGray256) {
            QCOMPARE(GetRValue(shown), GetGValue(shown));
            QCOMPARE(GetGValue(shown), GetBValue(shown));
        } else if (method == crWebSafe216) {
            for (int channel : {GetRValue(shown), GetGValue(shown), GetBValue(shown)}) {
                QCOMPARE(channel % 51, 0);
            }
        }
    }

    // ---- GIF frames ----

    void aGifWithManyFramesShowsTheProgressWindow()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // Counts each time the progress window is shown during the insertion.
        ShowCounter shows(&ProgressWindow(&form));
        const std::string gif = Path("three.gif");
        WriteGif(gif, NumberedFrames(3));

        AddFrames(form, dialogs, {gif});

        // Shown once for the whole file, not once per frame.
        QCOMPARE(shows.shown, 1);
        QCOMPARE(ProgressForm->windowTitle(), QString("Progress"));
        QCOMPARE(ProgressForm->Label1->text(), QString("Importing frames from file"));
        QCOMPARE(ProgressForm->FileLabel->text(), QString("three.gif"));
        // With 3 frames the bar's maximum is 3 and its last value is 2, and the window is hidden
        // again once the import is done.
        QCOMPARE(ProgressForm->Progress->maximum(), 3);
        QCOMPARE(ProgressForm->Progress->value(), 2);
        QVERIFY(!ProgressForm->isVisible());
        // NumberedFrames(3) gives the delays 10, 20 and 30, and they arrive in file order.
        QCOMPARE(DocumentDelays(form), std::vector<int>({10, 20, 30}));
    }

    void aGifWithOneFrameShowsNoProgressWindow()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        ShowCounter shows(&ProgressWindow(&form));
        const std::string gif = Path("one.gif");
        WriteGif(gif, NumberedFrames(1));

        AddFrames(form, dialogs, {gif});

        // A single frame does not bring up the window.
        QCOMPARE(shows.shown, 0);
        QCOMPARE(form.PanelCount(), 1);
    }

    void cancelKeepsTheFramesInsertedSoFar()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TProgressForm& progress = ProgressWindow(&form);
        // Cancel is pressed while the second frame waits; the press arrives with the events the
        // insertion lets through.
        QMetaObject::Connection pressCancel = connect(progress.Progress, &QProgressBar::valueChanged, &progress, [&](int value) {
            if (value == 1) {
                // The click is queued instead of being made inside the slot, so it arrives through
                // the events the insertion processes between frames.
                QTimer::singleShot(0, progress.Button1, [&] { QTest::mouseClick(progress.Button1, Qt::LeftButton); });
            }
        });
        const std::string gif = Path("three.gif");
        WriteGif(gif, NumberedFrames(3));

        AddFrames(form, dialogs, {gif});
        // Disconnected so the second run below is not cancelled as well.
        disconnect(pressCancel);

        // Only the first frame, with delay 10, went in; the window is hidden and the document
        // still counts as modified.
        QCOMPARE(DocumentDelays(form), std::vector<int>({10}));
        QCOMPARE(form.PanelCount(), 1);
        QVERIFY(!progress.isVisible());
        QVERIFY(form.DocumentModified);
        QCOMPARE(form.StatusPanels[1]->text(), QString("Frames: 1"));

        // The next run starts without the old Cancel.
        AddFrames(form, dialogs, {gif});
        // The second run imports all three frames after the one kept: 10, then 10, 20, 30.
        QCOMPARE(DocumentDelays(form), std::vector<int>({10, 10, 20, 30}));
    }

    void framesOfAGlobalTableGetItSortedAsTheirOwn()
    {
        // Built in memory so that its frames can use the global table instead of their own.
        TGIFImage source;
        const std::vector<TColor> global = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
        for (TColor color : global) {
            source.GlobalTable().AddColor(color);
        }
        FrameRecipe recipe;
        // With no colours in the recipe, the frame indices refer to the global table.
        recipe.colors.clear();
        // Colour 2 (green) on most pixels, then colour 3 (blue); 0 and 1 unused.
        recipe.pixel = [](int x, int) { return x < 12 ? 2 : 3; };
        AddFrame(source, recipe);
        recipe.pixel = [](int x, int) { return x < 4 ? 2 : 3; };
        AddFrame(source, recipe);
        const std::string gif = Path("global.gif");
        source.SaveToFile(gif);

        ScriptedDialogs dialogs;
        TMainForm form;
        AddFrames(form, dialogs, {gif});

        QCOMPARE(form.PanelCount(), 2);
        // Each frame's table keeps only the colours it uses, the most used first. Green covers 12
        // columns of the first frame, so green comes before blue; in the second frame green covers
        // only 4, so blue comes first. Colours 0 and 1 are dropped.
        const std::vector<std::vector<TColor>> expected = {{0x00FF00, 0xFF0000}, {0xFF0000, 0x00FF00}};
        for (int i = 0; i < 2; ++i) {
            TGIFSubImage* frame = FrameAt(form, i);
            std::vector<TColor> table;
            for (int c = 0; c < frame->LocalTable().EntryCount(); ++c) {
                table.push_back(frame->LocalTable().ColorAt(c));
            }
            QCOMPARE(table, expected[size_t(i)]);
            // The pixels follow their colours into the new order.
            QCOMPARE(frame->LocalTable().ColorAt(frame->PixelRow(0)[0]), TColor(0x00FF00));
            QCOMPARE(frame->LocalTable().ColorAt(frame->PixelRow(0)[15]), TColor(0xFF0000));
        }
    }

    void commentsGoAndMissingDelaysGetTheDefault()
    {
        // Frame 1 has no control extension at all; frames 0 and 2 have explicit delays and
        // comments.
        std::vector<FrameRecipe> frames(3);
        frames[0].delay = 0;
        frames[0].comments = {"first", "second"};
        frames[1].withControl = false;
        frames[2].delay = 45;
        frames[2].comments = {"only"};
        const std::string gif = Path("comments.gif");
        WriteGif(gif, frames);

        ScriptedDialogs dialogs;
        TMainForm form;
        form.DefaultDelay = 12;
        AddFrames(form, dialogs, {gif});

        // A delay of 0 the file holds stays; the frame without timing gets the default.
        QCOMPARE(DocumentDelays(form), std::vector<int>({0, 12, 45}));
        // Collects the first line of each comment extension on the frame.
        auto comments = [&](int index) {
            QStringList found;
            TGIFExtensionList& extensions = FrameAt(form, index)->ExtensionItems();
            for (int i = 0; i < extensions.ItemCount(); ++i) {
                if (auto* comment = dynamic_cast<TGIFCommentExtension*>(extensions.ExtensionAt(i))) {
                    found << QString::fromStdString(comment->CommentLines().front());
                }
            }
            return found;
        };
        // Only the first frame keeps a comment extension, and "second" is its first line; the
        // third frame's "only" is gone.
        QCOMPARE(comments(0), QStringList({"second"}));
        QCOMPARE(comments(1), QStringList());
        QCOMPARE(comments(2), QStringList());
    }

    // ---- Files that do not load ----

    void aFileThatDoesNotLoadIsNamedAndTheRestGoIn()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        const std::string unclaimed = Path("notes.xyz");
        // No registered format claims ".xyz".
        WriteBytes(unclaimed, "not a picture");
        const std::string damaged = Path("damaged.gif");
        // A GIF signature followed by a single byte, so the file is taken for a GIF and then fails
        // to read.
        WriteBytes(damaged, "GIF89a\x01");
        // This file is never written, so opening it fails.
        const std::string missing = Path("missing.bmp");
        const std::string good = Path("good.bmp");
        WritePicture(good, 12, 6);

        AddFrames(form, dialogs, {unclaimed, damaged, missing, good});

        // One warning for each failure, in the order given, and the good file after them still
        // goes in.
        QCOMPARE(int(dialogs.messages.size()), 3);
        const std::vector<std::string> names = {unclaimed, damaged, missing};
        for (size_t i = 0; i < names.size(); ++i) {
            const TMessageRequest& box = dialogs.messages[i];
            QCOMPARE(box.Caption, std::string("Error"));
            // The message holds the full path in quotes.
            QCOMPARE(box.Text, "Can not load file \"" + names[i] + "\"");
            QCOMPARE(int(box.Type), int(TMsgDlgType::mtWarning));
            QCOMPARE(box.Buttons, TMsgDlgButtons(mbOK));
        }
        QCOMPARE(form.PanelCount(), 1);
        QCOMPARE(PanelAt(form, 0)->SourceName(), good);
    }

    void videoFilesGoToTheVideoImport_data()
    {
        QTest::addColumn<QString>("name");
        // The rows mix upper and lower case, so the extension has to match whatever its case.
        QTest::newRow("avi") << "clip.avi";
        QTest::newRow("AVI") << "CLIP.AVI";
        QTest::newRow("Avi") << "clip.Avi";
        QTest::newRow("mp4") << "clip.mp4";
        QTest::newRow("MKV") << "clip.MKV";
        QTest::newRow("mov") << "clip.mov";
        QTest::newRow("webm") << "clip.webm";
    }

    // The picture loader never sees a video, so there is no "Can not load file" box for it: the
    // video import reads it, and a file that is no video fails there with the import's message,
    // leaving the animation unmodified.
    void videoFilesGoToTheVideoImport()
    {
        QFETCH(QString, name);
        ScriptedDialogs dialogs;
        TMainForm form;
        // The name keeps the row's case.
        const std::string file = dir->filePath(name).toStdString();
        // These bytes are no video, so the video import has to fail.
        WriteBytes(file, "not decoded here");
        QVERIFY(!form.DocumentModified);

        QString failure;
        try {
            // InsertFile is called directly; the failure comes back as a thrown Exception, not as
            // a message box.
            form.InsertFile(file);
        } catch (const Exception& e) {
            failure = QString::fromStdString(e.Message());
        }

        // Every container gives this same message, mp4 and mkv included.
        QCOMPARE(failure, QString("Failed to open AVI file"));
        for (const TMessageRequest& box : dialogs.messages) {
            // rfind with position 0 tests for a prefix: no recorded box may start with "Can not
            // load file".
            QVERIFY(box.Text.rfind("Can not load file", 0) != 0);
        }
        QVERIFY(!form.DocumentModified);
    }

    // ---- Dropped files ----

    void droppedFilesGoInInOrder()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        // Shown and exposed so the form can receive the drag events.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The names sort in a different order from the drop (a-second before b-first), so the
        // checks show that the drop order is kept and the names are not sorted.
        const std::string first = Path("b-first.png");
        const std::string second = Path("a-second.gif");
        const std::string third = Path("c-third.bmp");
        WritePicture(first, 10, 10);
        WriteGif(second, NumberedFrames(2));
        WritePicture(third, 14, 9);

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second)),
                      QUrl::fromLocalFile(QString::fromStdString(third))});
        const QPoint at = form.rect().center();
        // The drag enter has to be accepted before the drop is sent, as it would be in a real
        // drag.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);

        // The two-frame GIF gives two panels with the same source, so there are four panels in
        // all.
        QCOMPARE(form.PanelCount(), 4);
        QCOMPARE(PanelAt(form, 0)->SourceName(), first);
        QCOMPARE(PanelAt(form, 1)->SourceName(), second);
        QCOMPARE(PanelAt(form, 2)->SourceName(), second);
        QCOMPARE(PanelAt(form, 3)->SourceName(), third);
        // Neither 10 x 10 nor 14 x 9 is 16 wide, so the width comes from the GIF's frames.
        QCOMPARE(form.AnimationWidth, 16);
        QCOMPARE(form.AnimationHeight, 10);
        QVERIFY(dialogs.messages.empty());
    }
};

QTEST_MAIN(InsertFramesTest)
#include "InsertFramesTest.moc"
