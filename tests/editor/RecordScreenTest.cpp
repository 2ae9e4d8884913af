// The screen recorder of the editor, on a made-up screen: the choices and their checks (typed
// regions, the region remembered, the free space), the frames a recording makes and where they go
// (timed by the pictures' times, after the selection, one undo step), a recording kept when memory
// refuses it, and the recorder window keeping out of its own recording.

#include "tests/editor/EditorFixtures.h"
#include "tests/support/ui/TestConfigDir.h"

#include "editor/Configuration.h"
#include "gif/GIFRegistration.h"
#include "platform/MemoryBudget.h"
#include "platform/RecordingSpool.h"
#include "tools/RecorderSettings.h"
#include "tools/ProgressFormUnit.h"
#include "tools/ScreenAreaPicker.h"
#include "tools/ScreenRecorderForm.h"
#include "tools/TOperationProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <memory>

using namespace fixtures;

namespace {

// Drives the editor's screen recorder through QtTest against a fake machine that reports one 1280
// x 900 monitor holding one window, and a spool disk whose free space each test sets. initTestCase
// swaps the recorder form's machine factory for one that builds FakeMachine over the shared
// FakeScreen, and cleanupTestCase puts ThisMachine back. Around each test, init gives a fresh
// config folder, full free space and a zeroed grab count, and cleanup restores the progress delay
// and memory budget. Tests either press the recorder's buttons and watch State(), grabs and the
// scripted dialogs, or hand TakeRecording a prepared spool and check the frames it adds. kPlenty,
// 2^40 bytes, stands for a disk that is never short.
constexpr uint64_t kPlenty = uint64_t(1) << 40;
// Serves as both the whole screen and the only monitor in FakeMachine's layout, so the region rows
// below are judged against 1280 x 900.
const TScreenRectangle kScreen{0, 0, 1280, 900};

// A screen that shows one colour everywhere and never changes; grabs counts the pictures asked of
// every such screen.
class StillSource : public TScreenSource {
public:
    // grabs is held by reference, so the count lands in FakeScreen and outlives the source the
    // recorder owns.
    StillSource(int width, int height, uint8_t red, std::atomic<int>& grabs)
        : width_(width), height_(height), red_(red), grabs_(grabs)
    {
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Grab(TScreenPicture& picture) override
    {
        ++grabs_;
        // Only the first Grab fills a picture; each later one returns false but is still counted,
        // so grabs tells how often the recorder asked, not how many pictures it got.
        if (shown_) {
            return false;
        }
        shown_ = true;
        picture.Width = width_;
        picture.Height = height_;
        // Three bytes a pixel, row after row: a 40 x 30 region gives 3600 bytes with every third,
        // from byte 0, set to red_. That is why the record-and-stop test reads its first pixel as
        // (200, 0, 0).
        picture.Rgb.assign(size_t(width_) * size_t(height_) * 3, 0);
        for (size_t i = 0; i < picture.Rgb.size(); i += 3) {
            picture.Rgb[i] = red_;
        }
        return true;
    }

private:
    int width_;
    int height_;
    uint8_t red_;
    std::atomic<int>& grabs_;
    bool shown_ = false;
};

// One monitor of 1280 x 900 with one window on it, and a disk with as much space as a test says.
struct FakeScreen {
    uint64_t freeBytes = kPlenty;
    std::string folder;
    // Atomic so tests can read it with load(), also inside QTRY waits, while a recording runs.
    std::atomic<int> grabs{0};
    // The last target handed to OpenSource, so a test can check what the recorder was asked to
    // record.
    TCaptureTarget opened;
};

class FakeMachine : public TRecorderMachine {
public:
    explicit FakeMachine(FakeScreen& screen) : screen_(screen) {}
    TScreenLayout Layout() override
    {
        TScreenLayout layout;
        layout.Screen = kScreen;
        layout.Monitors = {kScreen};
        // The only window, so WindowCombo holds just this entry, listed as "xterm (484 x 316)".
        layout.Windows = {{0x400001, "xterm", {100, 50, 484, 316}}};
        return layout;
    }
    std::unique_ptr<TScreenSource> OpenSource(const TCaptureTarget& target, TPointerDrawing) override
    {
        screen_.opened = target;
        const bool region = target.Kind == TCaptureTarget::TKind::Region;
        // A region gets a source of its own size; every other kind gets the full 1280 x 900. Every
        // source shows red 200.
        return std::make_unique<StillSource>(region ? target.Width : 1280, region ? target.Height : 900, 200, screen_.grabs);
    }
    // init points this into the test's config folder, so spool files vanish with it.
    std::string SpoolFolder() override { return screen_.folder; }
    uint64_t FreeSpoolBytes() override { return screen_.freeBytes; }

private:
    FakeScreen& screen_;
};

// A picture of one colour.
TScreenPicture Solid(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    TScreenPicture picture;
    picture.Width = width;
    picture.Height = height;
    // Appends three bytes per pixel: 24 x 16 gives 1152 bytes.
    for (int i = 0; i < width * height; ++i) {
        picture.Rgb.insert(picture.Rgb.end(), {red, green, blue});
    }
    return picture;
}

// A recording of 0.3 s: red at 0, still at 0.067 s, green at 0.133 s, blue at 0.2 s. Its frames
// start at 0, 13 and 20 hundredths and it ends at 30: delays 13, 7 and 10.
std::unique_ptr<TRecordingSpool> ThreeColourRecording(const std::string& folder, int64_t& length)
{
    // Times are in microseconds: 133333 is 13.3 hundredths, so 13, and the length of 300000 is 30.
    // AddUnchanged adds no frame of its own; red lasts through it.
    auto spool = std::make_unique<TRecordingSpool>(folder);
    spool->Add(Solid(24, 16, 255, 0, 0), 0);
    spool->AddUnchanged(66667);
    spool->Add(Solid(24, 16, 0, 255, 0), 133333);
    spool->Add(Solid(24, 16, 0, 0, 255), 200000);
    length = 300000;
    return spool;
}

// Presses the progress window's Cancel as soon as it shows.
class CancelOnShow : public QObject {
public:
    // The filter lives as long as this object, so only the TakeRecording inside its scope is
    // cancelled.
    explicit CancelOnShow(TProgressForm& form) : form_(form) { form.installEventFilter(this); }
    ~CancelOnShow() override { form_.removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Every show queues one click, so each progress window opened while the filter is in place
        // is cancelled.
        if (event->type() == QEvent::Show) {
            // After the window's own show handling, which clears an earlier Cancel.
            QTimer::singleShot(0, form_.Button1, [this] { form_.Button1->click(); });
        }
        // Returning false lets the Show event go on to the progress window.
        return false;
    }

private:
    TProgressForm& form_;
};

// frame is a 0-based position in the document's frame list; the top-left pixel's index is looked
// up in that frame's active colour table.
TColor FirstPixel(TMainForm& form, int frame)
{
    TGIFSubImage* image = form.Document->FrameList().FrameAt(frame);
    return image->ActiveTable().ColorAt(image->PixelRow(0)[0]);
}

}  // namespace

class RecordScreenTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup, so settings and spool files never carry between
    // tests; the two forms in choicesAreRememberedInTheSettings share one.
    std::unique_ptr<TestConfigDir> dir;
    // Shared by the fake machine of every form, through the lambda that captures this.
    FakeScreen screen;

    // Opens the recorder by the editor's own command; findChild returns the first recorder, which
    // is enough because the command reuses one window, as the first test checks.
    TScreenRecorderForm* OpenRecorder(TMainForm& form)
    {
        form.RecordScreenMenuClick();
        return form.findChild<TScreenRecorderForm*>();
    }

    static void TypeRegion(TScreenRecorderForm& recorder, int x, int y, int width, int height)
    {
        // The radio is set first; windowsAndMonitorsComeFromTheScreen shows that typing a number
        // would select it anyway.
        recorder.RegionRadio->setChecked(true);
        recorder.XEdit->setValue(x);
        recorder.YEdit->setValue(y);
        recorder.WidthEdit->setValue(width);
        recorder.HeightEdit->setValue(height);
    }

private slots:
    void initTestCase()
    {
        RegisterGIFImage();
        // Set before any form exists, so every recorder in the run talks to a FakeMachine over
        // screen.
        TScreenRecorderForm::MakeMachine = [this] { return std::make_unique<FakeMachine>(screen); };
    }
    void cleanupTestCase()
    {
        TScreenRecorderForm::MakeMachine = ThisMachine;
        UnregisterGIFImage();
    }

    void init()
    {
        dir = std::make_unique<TestConfigDir>();
        QVERIFY(dir->isValid());
        // Reset per test, since several tests lower free space or count grabs.
        screen.freeBytes = kPlenty;
        screen.folder = dir->filePath("spool").toStdString();
        screen.grabs = 0;
    }

    void cleanup()
    {
        // cancelWhileMakingFramesKeepsTheRecording sets this to 0 and tests set a one-byte budget;
        // both are undone here. A budget of 0 is the one the memory test inserts under.
        TOperationProgress::ShowAfterMilliseconds = 300;
        MemoryBudget::SetBytes(0);
        dir.reset();
    }

    // ---- The command ----

    void fileMenuToolBarAndCtrlROpenOneRecorder()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        QCOMPARE(form.RecordScreenMenu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QVERIFY(form.findChild<QMenu*>("FileMenu")->actions().contains(form.RecordScreenMenu));
        QCOMPARE(form.RecordScreenButton->defaultAction(), form.RecordScreenMenu);
        form.RecordScreenMenu->trigger();
        // Menu and button both open; one recorder afterwards means the second command reused the
        // first window.
        form.RecordScreenButton->click();
        QCOMPARE(form.findChildren<TScreenRecorderForm*>().size(), 1);
        QVERIFY(form.findChild<TScreenRecorderForm*>()->isVisible());
    }

    // ---- Choosing what to record ----

    void typedRegionsAreCheckedAgainstTheScreen_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("recordable");
        QTest::newRow("inside") << 10 << 20 << 640 << 480 << true;
        // Fits exactly, so right and bottom edges are exclusive: 0 + 1280 = 1280 is allowed.
        QTest::newRow("whole-screen") << 0 << 0 << 1280 << 900 << true;
        // 1000 + 281 = 1281, one pixel past 1280; the next row overshoots 900 by one in the same
        // way.
        QTest::newRow("past-right-edge") << 1000 << 0 << 281 << 100 << false;
        QTest::newRow("past-bottom-edge") << 0 << 800 << 100 << 101 << false;
        QTest::newRow("off-screen") << 2000 << 2000 << 10 << 10 << false;
    }
    void typedRegionsAreCheckedAgainstTheScreen()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, recordable);
        ScriptedDialogs dialogs;
        TMainForm form;
        TScreenRecorderForm* recorder = OpenRecorder(form);
        TypeRegion(*recorder, x, y, width, height);
        TScreenRectangle area;
        std::string problem;
        QCOMPARE(recorder->ChosenArea(area, problem), recordable);
        if (recordable) {
            // A region that fits must also be priced for a minute at the default rate.
            QCOMPARE(recorder->MinuteNeed(), TRecordingSpool::MinuteBytes(width, height, TRecorderSettings::DefaultRate));
            return;
        }
        QVERIFY(QString::fromStdString(problem).contains("within the screen of 1280 x 900"));
        // Record refuses with the same words and opens nothing.
        dialogs.AnswerMessage(TModalResult::mrOk);
        recorder->RecordButtonClick();
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QVERIFY(dialogs.messages[0].Text.find("within the screen") != std::string::npos);
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Idle);
        // No grab proves no source was opened.
        QCOMPARE(screen.grabs.load(), 0);
    }

    void windowsAndMonitorsComeFromTheScreen()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TScreenRecorderForm* recorder = OpenRecorder(form);
        QCOMPARE(recorder->WindowCombo->count(), 1);
        // Only the start of the text is fixed; the size shown is the window's from the layout.
        QVERIFY(recorder->WindowCombo->itemText(0).startsWith("xterm (484 x 316)"));
        recorder->WindowRadio->setChecked(true);
        TScreenRectangle area;
        std::string problem;
        QVERIFY(recorder->ChosenArea(area, problem));
        QCOMPARE(area.Width, 484);
        QCOMPARE(area.Height, 316);
        recorder->MonitorRadio->setChecked(true);
        QVERIFY(recorder->ChosenArea(area, problem));
        QCOMPARE(area.Width, 1280);
        QCOMPARE(area.Height, 900);
        // Typing a region's number chooses the region.
        recorder->XEdit->setValue(5);
        QVERIFY(recorder->RegionRadio->isChecked());
    }

    // The region, rate and switches chosen last are there when the editor starts again.
    void choicesAreRememberedInTheSettings()
    {
        {
            ScriptedDialogs dialogs;
            TMainForm form;
            TScreenRecorderForm* recorder = OpenRecorder(form);
            TypeRegion(*recorder, 12, 34, 560, 78);
            recorder->RateEdit->setValue(25);
            recorder->PointerCheck->setChecked(false);
            recorder->CountdownCheck->setChecked(true);
            // Settings are saved explicitly; the inner scope destroys this form before the second
            // one reads them.
            form.SaveSettings();
        }
        ScriptedDialogs dialogs;
        TMainForm form;
        TScreenRecorderForm* recorder = OpenRecorder(form);
        QVERIFY(recorder->RegionRadio->isChecked());
        QCOMPARE(recorder->XEdit->value(), 12);
        QCOMPARE(recorder->YEdit->value(), 34);
        QCOMPARE(recorder->WidthEdit->value(), 560);
        QCOMPARE(recorder->HeightEdit->value(), 78);
        QCOMPARE(recorder->RateEdit->value(), 25);
        QVERIFY(!recorder->PointerCheck->isChecked());
        QVERIFY(recorder->CountdownCheck->isChecked());
    }

    // The still picture of the screen: a drag chooses a region in screen pixels, also when the
    // picture is shown at another scale; a click chooses the topmost window under it; Esc gives
    // up.
    void thePickerTurnsADragIntoARegionAndAClickIntoAWindow()
    {
        TScreenLayout layout;
        layout.Screen = {0, 0, 400, 300};
        // Both windows contain (60, 60); the expected id 7 is the one listed first, the front one.
        layout.Windows = {{7, "front", {50, 50, 100, 100}}, {8, "back", {0, 0, 400, 300}}};
        QImage still(400, 300, QImage::Format_RGB888);
        still.fill(Qt::gray);

        TScreenRectangle region;
        auto* dragged = new TScreenAreaPicker(still, layout, TScreenAreaPicker::TMode::Region);
        dragged->OnRegion = [&region](const TScreenRectangle& chosen) { region = chosen; };
        dragged->Start();
        // Half of the 400 x 300 still, so each widget pixel is two screen pixels.
        dragged->setFixedSize(200, 150);
        QTest::mousePress(dragged, Qt::LeftButton, {}, QPoint(60, 40));
        QTest::mouseMove(dragged, QPoint(30, 20));
        // A backward drag from (60, 40) to (10, 10) scales to (120, 80) and (20, 20); sorted, that
        // is 20, 20, 100 x 60.
        QTest::mouseRelease(dragged, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(QRect(region.X, region.Y, region.Width, region.Height), QRect(20, 20, 100, 60));

        uint64_t window = 0;
        auto* clicked = new TScreenAreaPicker(still, layout, TScreenAreaPicker::TMode::Window);
        clicked->OnWindow = [&window](uint64_t id) { window = id; };
        clicked->Start();
        // Same size as the still, so the click at (60, 60) is screen pixel (60, 60).
        clicked->setFixedSize(400, 300);
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(60, 60));
        QCOMPARE(window, uint64_t(7));

        bool cancelled = false;
        auto* escaped = new TScreenAreaPicker(still, layout, TScreenAreaPicker::TMode::Region);
        escaped->OnCancel = [&cancelled] { cancelled = true; };
        escaped->Start();
        QTest::keyClick(escaped, Qt::Key_Escape);
        QVERIFY(cancelled);
        // Runs deletions queued so far while region, window and cancelled, which the pickers'
        // callbacks capture, still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Free space ----

    void recordRefusesWithLessFreeSpaceThanAMinuteNeeds()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TScreenRecorderForm* recorder = OpenRecorder(form);
        TypeRegion(*recorder, 0, 0, 640, 480);
        const uint64_t need = TRecordingSpool::MinuteBytes(640, 480, TRecorderSettings::DefaultRate);
        // 640 x 480 pictures, 15 a second, packed to a tenth: 82.9 MB a minute.
        QCOMPARE(need, uint64_t(640 * 480 * 3 * 15 * 60 / 10));
        screen.freeBytes = need - 1;
        // The label follows free space only when the targets are refreshed.
        recorder->RefreshTargets();
        QVERIFY(recorder->SpaceLabel->text().contains("Not enough to start"));
        dialogs.AnswerMessage(TModalResult::mrOk);
        recorder->RecordButtonClick();
        QCOMPARE(dialogs.messages.size(), size_t(1));
        const std::string& said = dialogs.messages[0].Text;
        QVERIFY(said.find("not enough free space") != std::string::npos);
        QVERIFY(said.find(MemoryBudget::SizeText(need)) != std::string::npos);
        QVERIFY(said.find(screen.folder) != std::string::npos);
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Idle);
        QCOMPARE(screen.grabs.load(), 0);

        // Exactly the need is enough: the refusal is only for less.
        screen.freeBytes = need;
        recorder->RefreshTargets();
        QVERIFY(!recorder->SpaceLabel->text().contains("Not enough"));
    }

    // ---- A recording into the animation ----

    // Record, then Stop: the pictures the screen gave become the frames, of the region's size.
    void recordAndStopPutTheScreenIntoAnEmptyAnimation()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TScreenRecorderForm* recorder = OpenRecorder(form);
        TypeRegion(*recorder, 900, 600, 40, 30);
        // No countdown, but the state still turns Recording later, so QTRY waits for it.
        recorder->CountdownCheck->setChecked(false);
        recorder->RecordButtonClick();
        QCOMPARE(screen.opened.Kind, TCaptureTarget::TKind::Region);
        QCOMPARE(screen.opened.X, 900);
        QTRY_COMPARE(recorder->State(), TScreenRecorderForm::TState::Recording);
        // At least one grab before pausing, so the recording has its picture.
        QTRY_VERIFY(screen.grabs.load() >= 1);
        recorder->PauseButtonClick();
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Paused);
        QCOMPARE(recorder->PauseButton->text(), QString("Res&ume"));
        recorder->PauseButtonClick();
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Recording);
        recorder->StopButtonClick();
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Idle);
        // One frame, since a StillSource gives only its first picture.
        QCOMPARE(form.PanelCount(), 1);
        QCOMPARE(form.AnimationWidth, 40);
        QCOMPARE(form.AnimationHeight, 30);
        QCOMPARE(FirstPixel(form, 0), RGBColor(200, 0, 0));
        QVERIFY(recorder->StatusLabel->text().contains("1 frames"));
    }

    void framesAreTimedByThePicturesAndGoAfterTheSelectionInOneStep()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, dir->filePath("three.gif").toStdString(), NumberedFrames(3));
        // Selects the second of frames 10, 20, 30, so the recording goes between 20 and 30.
        ClickTitle(PanelAt(*form, 1));
        TScreenRecorderForm* recorder = OpenRecorder(*form);
        int64_t length = 0;
        std::unique_ptr<TRecordingSpool> recording = ThreeColourRecording(screen.folder, length);
        recorder->TakeRecording(std::move(recording), length);
        // 13, 7 and 10 come from ThreeColourRecording's times, at positions 2 to 4.
        QCOMPARE(DocumentDelays(*form), (std::vector<int>{10, 20, 13, 7, 10, 30}));
        QCOMPARE(StripDelays(*form), DocumentDelays(*form));
        QCOMPARE(FirstPixel(*form, 2), RGBColor(255, 0, 0));
        QCOMPARE(FirstPixel(*form, 3), RGBColor(0, 255, 0));
        QCOMPARE(FirstPixel(*form, 4), RGBColor(0, 0, 255));
        QCOMPARE(PanelAt(*form, 2)->SourceName(), std::string("Screen recording"));
        // The animation (16 x 8) grew to the recording's size.
        QCOMPARE(form->AnimationWidth, 24);
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Idle);
        // One undo removes all three recorded frames; one redo brings all three back.
        form->UndoAction->trigger();
        QCOMPARE(DocumentDelays(*form), (std::vector<int>{10, 20, 30}));
        form->RedoAction->trigger();
        QCOMPARE(DocumentDelays(*form), (std::vector<int>{10, 20, 13, 7, 10, 30}));
    }

    // Memory refused: the animation stays as it was and the recording waits for Insert or
    // Discard; Insert with memory to spare puts it in.
    void aRecordingRefusedForMemoryIsKeptUntilTheUserDecides()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, dir->filePath("one.gif").toStdString(), NumberedFrames(1));
        TScreenRecorderForm* recorder = OpenRecorder(*form);
        // A one-byte budget that any recording exceeds.
        MemoryBudget::SetBytes(1);
        dialogs.AnswerMessage(TModalResult::mrOk);
        int64_t length = 0;
        std::unique_ptr<TRecordingSpool> recording = ThreeColourRecording(screen.folder, length);
        recorder->TakeRecording(std::move(recording), length);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QVERIFY(dialogs.messages[0].Text.find("needs") != std::string::npos);
        QVERIFY(dialogs.messages[0].Text.find("The recording is kept") != std::string::npos);
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Kept);
        QVERIFY(!recorder->InsertButton->isHidden());
        QCOMPARE(DocumentDelays(*form), (std::vector<int>{10}));
        // The refusal changed nothing, so the document is not marked modified.
        QVERIFY(!form->DocumentModified);

        MemoryBudget::SetBytes(0);
        recorder->InsertButtonClick();
        // The kept recording goes in whole, after the only frame.
        QCOMPARE(DocumentDelays(*form), (std::vector<int>{10, 13, 7, 10}));
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Idle);
        QVERIFY(recorder->InsertButton->isHidden());
    }

    // Cancel while the frames are made: nothing goes in, and the recording waits for Insert.
    void cancelWhileMakingFramesKeepsTheRecording()
    {
        ScriptedDialogs dialogs;
        auto form = FormWith(dialogs, dir->filePath("one.gif").toStdString(), NumberedFrames(1));
        TScreenRecorderForm* recorder = OpenRecorder(*form);
        int64_t length = 0;
        std::unique_ptr<TRecordingSpool> recording = ThreeColourRecording(screen.folder, length);
        // Zero delay makes the progress window show at once, so CancelOnShow fires during
        // TakeRecording.
        TOperationProgress::ShowAfterMilliseconds = 0;
        {
            const CancelOnShow cancel(ProgressWindow(form.get()));
            recorder->TakeRecording(std::move(recording), length);
        }
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Kept);
        QCOMPARE(DocumentDelays(*form), (std::vector<int>{10}));
        // Unlike the memory refusal, a cancel shows no message.
        QVERIFY(dialogs.messages.empty());
        recorder->InsertButtonClick();
        QCOMPARE(DocumentDelays(*form), (std::vector<int>{10, 13, 7, 10}));
    }

    void discardLetsAKeptRecordingGoWithItsSpoolFile()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TScreenRecorderForm* recorder = OpenRecorder(form);
        MemoryBudget::SetBytes(1);
        dialogs.AnswerMessage(TModalResult::mrOk);
        // A spool without memory of its own writes every picture to its file at once.
        auto spool = std::make_unique<TRecordingSpool>(screen.folder, 0);
        spool->Add(Solid(24, 16, 255, 0, 0), 0);
        const QString file = QString::fromStdString(spool->FilePath());
        QVERIFY(QFile::exists(file));
        // 100000 microseconds, 0.1 s, for the single picture.
        recorder->TakeRecording(std::move(spool), 100000);
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Kept);
        QVERIFY(QFile::exists(file));
        recorder->DiscardButtonClick();
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Idle);
        // Discard removes the spool file along with the recording.
        QVERIFY(!QFile::exists(file));
        QCOMPARE(form.PanelCount(), 0);
    }

    // ---- Out of its own recording ----

    void theRecorderWindowKeepsOutOfTheRecordedArea()
    {
        ScriptedDialogs dialogs;
        TMainForm form;
        TScreenRecorderForm* recorder = OpenRecorder(form);
        recorder->CountdownCheck->setChecked(false);
        // Placed to overlap the region below, so the window has to move.
        recorder->move(100, 100);
        QVERIFY(QTest::qWaitForWindowExposed(recorder));
        const QPoint before = recorder->pos();
        const QRect region(50, 50, 300, 200);
        TypeRegion(*recorder, region.x(), region.y(), region.width(), region.height());
        recorder->RecordButtonClick();
        QVERIFY(recorder->isVisible());
        QTRY_VERIFY(!recorder->frameGeometry().intersects(region));
        QTRY_COMPARE(recorder->State(), TScreenRecorderForm::TState::Recording);
        recorder->StopButtonClick();
        // After Stop the window returns to where it stood before recording.
        QTRY_COMPARE(recorder->pos(), before);

        // A whole monitor leaves no room: the window hides while recording, and the editor's
        // command brings it back paused.
        recorder->MonitorRadio->setChecked(true);
        recorder->RecordButtonClick();
        QVERIFY(!recorder->isVisible());
        QTRY_COMPARE(recorder->State(), TScreenRecorderForm::TState::Recording);
        form.RecordScreenMenuClick();
        QVERIFY(recorder->isVisible());
        QCOMPARE(recorder->State(), TScreenRecorderForm::TState::Paused);
        recorder->PauseButtonClick();
        QVERIFY(!recorder->isVisible());
        recorder->StopButtonClick();
        QVERIFY(recorder->isVisible());
        // One frame from each recording: the region's and the monitor's.
        QCOMPARE(form.PanelCount(), 2);
    }
};

// Runs initTestCase, then each test slot between init and cleanup, then cleanupTestCase; the moc
// include serves Q_OBJECT in this source file.
QTEST_MAIN(RecordScreenTest)
#include "RecordScreenTest.moc"
