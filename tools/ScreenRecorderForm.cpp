/*
 * Shows a window for choosing a screen region, a window or a monitor, recording it into a spool
 * held in memory and on disk, and turning the recording into animation frames handed to the host's
 * editor. The field state_ moves from Idle to CountingDown, then to Recording and Paused and back,
 * then to Kept or straight back to Idle, and UpdateButtons, UpdateStatus and UpdateSpace all read
 * it. The machine supplies the screen layout, the free spool space and capture sources, and the
 * host holds the settings and takes the frames. The recorder writes into spool_ by reference, so
 * recorder_ is always reset before spool_ is dropped or moved away. While code fills the controls,
 * loading_ keeps the change handlers from saving or switching the chosen row.
 */
#include "tools/ScreenRecorderForm.h"

#include "gif/TGIFImage.h"
#include "imaging/RecordedAnimation.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/RecordingSpool.h"
#include "platform/ScreenRecorder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuarded.h"
#include "tools/RecorderSettings.h"
#include "tools/ScreenAreaPicker.h"
#include "tools/TOperationProgress.h"
#include "tools/TRecordingHost.h"

#include <QGuiApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper bound of every coordinate and size edit; each edit's lower bound is set where it is made.
constexpr int kLargestCoordinate = 65535;
constexpr int kCountdownSeconds = 3;
constexpr int kSecondMilliseconds = 1000;
// How often the time and the pictures recorded are shown anew, and a failure noticed.
constexpr int kPollMilliseconds = 200;
// After the window hid or moved, the windows it uncovered need a moment to paint themselves
// before the first picture is taken.
constexpr int kSettleMilliseconds = 300;
// The space kept between the recorded area and the window moved beside it.
constexpr int kAreaMargin = 8;
// The spool keeps at most this share of the memory budget in memory before it uses the disk.
constexpr uint64_t kSpoolShareOfBudget = 8;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
const char* const kCaption = "Record screen";

// Turns microseconds into minutes and zero-padded seconds, dropping the fraction of a second.
QString TimeText(int64_t microseconds)
{
    const int64_t seconds = microseconds / kMicrosecondsPerSecond;
    // For example, 125,400,000 microseconds give 125 seconds and so "2:05"; minutes are not
    // wrapped into hours.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString SizeText(uint64_t bytes)
{
    return QString::fromStdString(MemoryBudget::SizeText(bytes));
}

// Makes a spin box ranging from minimum up to kLargestCoordinate; width and height edits pass 1 so
// an empty area cannot be typed.
QSpinBox* NewNumberEdit(QWidget* parent, const char* name, int minimum)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(minimum, kLargestCoordinate);
    return edit;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace

// The steps run in order: controls exist before settings fill them, the handlers are wired after
// that, and the combos are filled last, under loading_, so nothing saved is overwritten.
TScreenRecorderForm::TScreenRecorderForm(TRecordingHost& host, std::unique_ptr<TRecorderMachine> machine, QWidget* owner)
    : QWidget(owner, Qt::Window), host_(host), machine_(std::move(machine))
{
    setObjectName("ScreenRecorderForm");
    setWindowTitle(kCaption);
    CreateControls();
    LoadSettings();
    WireControls();
    RefreshTargets();
    UpdateButtons();
}

TScreenRecorderForm::~TScreenRecorderForm()
{
    // The recorder's thread reads the spool: it ends first.
    recorder_.reset();
}

// Builds the three target rows, the options, the two labels, the buttons and both timers; every
// control gets an object name.
void TScreenRecorderForm::CreateControls()
{
    auto* target = new QGroupBox("Record", this);
    auto* grid = new QGridLayout(target);
    RegionRadio = new QRadioButton("A &region:", target);
    RegionRadio->setObjectName("RegionRadio");
    XEdit = NewNumberEdit(target, "XEdit", 0);
    YEdit = NewNumberEdit(target, "YEdit", 0);
    WidthEdit = NewNumberEdit(target, "WidthEdit", 1);
    HeightEdit = NewNumberEdit(target, "HeightEdit", 1);
    auto* numbers = new QHBoxLayout;
    for (auto [caption, edit] : {std::pair{"X", XEdit}, {"Y", YEdit}, {"W", WidthEdit}, {"H", HeightEdit}}) {
        auto* label = new QLabel(caption, target);
        label->setBuddy(edit);
        numbers->addWidget(label);
        numbers->addWidget(edit);
    }
    SelectRegionButton = NewButton(target, "SelectRegionButton", "&Select on screen...");
    WindowRadio = new QRadioButton("A &window:", target);
    WindowRadio->setObjectName("WindowRadio");
    WindowCombo = new QComboBox(target);
    WindowCombo->setObjectName("WindowCombo");
    WindowCombo->setMinimumContentsLength(24);
    WindowCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PickWindowButton = NewButton(target, "PickWindowButton", "&Click a window...");
    MonitorRadio = new QRadioButton("A &monitor:", target);
    MonitorRadio->setObjectName("MonitorRadio");
    MonitorCombo = new QComboBox(target);
    MonitorCombo->setObjectName("MonitorCombo");
    grid->addWidget(RegionRadio, 0, 0);
    grid->addLayout(numbers, 0, 1);
    grid->addWidget(SelectRegionButton, 0, 2);
    grid->addWidget(WindowRadio, 1, 0);
    grid->addWidget(WindowCombo, 1, 1);
    grid->addWidget(PickWindowButton, 1, 2);
    grid->addWidget(MonitorRadio, 2, 0);
    grid->addWidget(MonitorCombo, 2, 1);

    auto* options = new QHBoxLayout;
    RateEdit = new QSpinBox(this);
    RateEdit->setObjectName("RateEdit");
    RateEdit->setRange(TRecorderSettings::MinRate, TRecorderSettings::MaxRate);
    auto* rateLabel = new QLabel("&Pictures a second:", this);
    rateLabel->setBuddy(RateEdit);
    PointerCheck = new QCheckBox("&Draw the pointer", this);
    PointerCheck->setObjectName("PointerCheck");
    CountdownCheck = new QCheckBox("Count &down 3 seconds", this);
    CountdownCheck->setObjectName("CountdownCheck");
    options->addWidget(rateLabel);
    options->addWidget(RateEdit);
    options->addSpacing(12);
    options->addWidget(PointerCheck);
    options->addWidget(CountdownCheck);
    options->addStretch();

    SpaceLabel = new QLabel(this);
    SpaceLabel->setObjectName("SpaceLabel");
    SpaceLabel->setWordWrap(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setWordWrap(true);
    QFont big = StatusLabel->font();
    big.setBold(true);
    StatusLabel->setFont(big);

    auto* buttons = new QHBoxLayout;
    RecordButton = NewButton(this, "RecordButton", "&Record");
    PauseButton = NewButton(this, "PauseButton", "&Pause");
    StopButton = NewButton(this, "StopButton", "S&top");
    InsertButton = NewButton(this, "InsertButton", "&Insert");
    DiscardButton = NewButton(this, "DiscardButton", "D&iscard");
    for (QPushButton* button : {RecordButton, PauseButton, StopButton, InsertButton, DiscardButton}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(target);
    layout->addLayout(options);
    layout->addWidget(SpaceLabel);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);

    // The countdown timer fires once a second, and the poll timer five times a second; neither is
    // started here.
    countdownTimer_ = new QTimer(this);
    countdownTimer_->setInterval(kSecondMilliseconds);
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kPollMilliseconds);
}

// Each button click runs its handler inside RunGuarded. Any change to a choice saves the settings
// and refreshes the space estimate.
void TScreenRecorderForm::WireControls()
{
    auto clicked = [this](QPushButton* button, void (TScreenRecorderForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
    };
    clicked(RecordButton, &TScreenRecorderForm::RecordButtonClick);
    clicked(PauseButton, &TScreenRecorderForm::PauseButtonClick);
    clicked(StopButton, &TScreenRecorderForm::StopButtonClick);
    clicked(InsertButton, &TScreenRecorderForm::InsertButtonClick);
    clicked(DiscardButton, &TScreenRecorderForm::DiscardButtonClick);
    clicked(SelectRegionButton, &TScreenRecorderForm::SelectRegionButtonClick);
    clicked(PickWindowButton, &TScreenRecorderForm::PickWindowButtonClick);
    auto changed = [this] {
        SaveSettings();
        UpdateSpace();
    };
    for (QSpinBox* edit : {XEdit, YEdit, WidthEdit, HeightEdit, RateEdit}) {
        connect(edit, &QSpinBox::valueChanged, this, changed);
    }
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{RegionRadio, WindowRadio, MonitorRadio, PointerCheck, CountdownCheck}) {
        connect(button, &QAbstractButton::toggled, this, changed);
    }
    connect(WindowCombo, &QComboBox::currentIndexChanged, this, changed);
    connect(MonitorCombo, &QComboBox::currentIndexChanged, this, changed);
    // Choosing in a row chooses the row.
    for (QSpinBox* edit : {XEdit, YEdit, WidthEdit, HeightEdit}) {
        // valueChanged also fires when code sets a value, so loading_ keeps LoadSettings and
        // RefreshTargets from switching the chosen row.
        connect(edit, &QSpinBox::valueChanged, this, [this] {
            if (!loading_) {
                RegionRadio->setChecked(true);
            }
        });
    }
    // activated fires only when the user picks an entry, unlike currentIndexChanged, so refilling
    // a combo never changes the chosen row.
    connect(WindowCombo, &QComboBox::activated, WindowRadio, [this] { WindowRadio->setChecked(true); });
    connect(MonitorCombo, &QComboBox::activated, MonitorRadio, [this] { MonitorRadio->setChecked(true); });
    connect(countdownTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { CountdownTick(); }); });
    connect(pollTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { Poll(); }); });
}

// Sets every control from the host's settings with loading_ raised, so the handlers neither write
// back half-loaded values nor move the radio to the region row. The monitor index is applied
// later, in RefreshTargets.
void TScreenRecorderForm::LoadSettings()
{
    loading_ = true;
    const TRecorderSettings& settings = host_.RecorderSettings();
    XEdit->setValue(settings.Region.X);
    YEdit->setValue(settings.Region.Y);
    WidthEdit->setValue(settings.Region.Width);
    HeightEdit->setValue(settings.Region.Height);
    RateEdit->setValue(settings.Rate);
    PointerCheck->setChecked(settings.Pointer);
    CountdownCheck->setChecked(settings.Countdown);
    switch (settings.Kind) {
    case TCaptureTarget::TKind::Window:
        WindowRadio->setChecked(true);
        break;
    case TCaptureTarget::TKind::Monitor:
        MonitorRadio->setChecked(true);
        break;
    case TCaptureTarget::TKind::Region:
        RegionRadio->setChecked(true);
        break;
    }
    loading_ = false;
}

// Writes the controls back into the host's settings; the kind falls to Region when neither the
// window nor the monitor row is checked.
void TScreenRecorderForm::SaveSettings()
{
    if (loading_) {
        return;
    }
    TRecorderSettings& settings = host_.RecorderSettings();
    settings.Kind = WindowRadio->isChecked()    ? TCaptureTarget::TKind::Window
                    : MonitorRadio->isChecked() ? TCaptureTarget::TKind::Monitor
                                                : TCaptureTarget::TKind::Region;
    settings.Region = {XEdit->value(), YEdit->value(), WidthEdit->value(), HeightEdit->value()};
    // An empty monitor combo has index -1; the stored monitor is then kept rather than
    // overwritten.
    if (MonitorCombo->currentIndex() >= 0) {
        settings.Monitor = MonitorCombo->currentIndex();
    }
    settings.Rate = RateEdit->value();
    settings.Pointer = PointerCheck->isChecked();
    settings.Countdown = CountdownCheck->isChecked();
}

// A zero id never matches, which also covers a form that has no native window yet.
bool TScreenRecorderForm::IsOwnWindow(uint64_t id) const
{
    return id != 0 && id == internalWinId();
}

// Takes a new layout from the machine and refills both combos. The chosen window is kept by its
// id, falling back to the first entry when it is gone, and the monitor comes from the settings.
void TScreenRecorderForm::RefreshTargets()
{
    layout_ = machine_->Layout();
    // A display that does not show programs its layout (Wayland) has its desktop ask the user what
    // to record; the monitors Qt knows then stand for the choice, to estimate the space a minute
    // needs.
    if (layout_.Monitors.empty()) {
        for (const QScreen* monitor : QGuiApplication::screens()) {
            const QSize pixels = monitor->size() * monitor->devicePixelRatio();
            layout_.Monitors.push_back({0, 0, pixels.width(), pixels.height()});
        }
    }
    // The recorder itself is left out: it keeps out of every recording.
    layout_.Windows.erase(std::remove_if(layout_.Windows.begin(), layout_.Windows.end(),
                                         [this](const TScreenWindow& window) { return IsOwnWindow(window.Id); }),
                          layout_.Windows.end());
    loading_ = true;
    const QVariant window = WindowCombo->currentData();
    WindowCombo->clear();
    for (const TScreenWindow& shown : layout_.Windows) {
        // A window without a title shows its id in hexadecimal, so entries with no title can still
        // be told apart.
        const QString title = shown.Title.empty() ? QStringLiteral("(no title) 0x%1").arg(shown.Id, 0, 16)
                                                  : QString::fromStdString(shown.Title);
        WindowCombo->addItem(QStringLiteral("%1 (%2 x %3)").arg(title).arg(shown.Area.Width).arg(shown.Area.Height),
                             QVariant::fromValue<qulonglong>(shown.Id));
    }
    WindowCombo->setCurrentIndex(std::max(0, WindowCombo->findData(window)));
    MonitorCombo->clear();
    for (size_t i = 0; i < layout_.Monitors.size(); ++i) {
        const TScreenRectangle& monitor = layout_.Monitors[i];
        MonitorCombo->addItem(QStringLiteral("%1: %2 x %3 at %4, %5")
                                  .arg(i)
                                  .arg(monitor.Width)
                                  .arg(monitor.Height)
                                  .arg(monitor.X)
                                  .arg(monitor.Y));
    }
    const int monitor = host_.RecorderSettings().Monitor;
    // A stored monitor index past the end of the list, for example 2 when only two monitors are
    // left, falls back to monitor 0.
    MonitorCombo->setCurrentIndex(monitor < MonitorCombo->count() ? monitor : 0);
    loading_ = false;
    UpdateSpace();
}

// Finds the rectangle the chosen row stands for, from the layout snapshot and not from the live
// screen. On failure it returns false, with a sentence for the user in problem.
bool TScreenRecorderForm::ChosenArea(TScreenRectangle& area, std::string& problem) const
{
    if (WindowRadio->isChecked()) {
        const uint64_t id = WindowCombo->currentData().toULongLong();
        const auto found = std::find_if(layout_.Windows.begin(), layout_.Windows.end(),
                                        [id](const TScreenWindow& window) { return window.Id == id; });
        if (found == layout_.Windows.end()) {
            problem = "Choose a window to record";
            return false;
        }
        area = found->Area;
        return true;
    }
    if (MonitorRadio->isChecked()) {
        const int monitor = MonitorCombo->currentIndex();
        if (monitor < 0 || monitor >= static_cast<int>(layout_.Monitors.size())) {
            problem = "Choose a monitor to record";
            return false;
        }
        area = layout_.Monitors[static_cast<size_t>(monitor)];
        return true;
    }
    area = {XEdit->value(), YEdit->value(), WidthEdit->value(), HeightEdit->value()};
    // A display that does not show its layout leaves the check to the capture.
    problem = layout_.Screen.Width > 0 ? RegionProblem(area, layout_.Screen) : std::string();
    return problem.empty();
}

// Unlike ChosenArea, it passes the window id or monitor index on, and OpenSource works out the
// live area from them.
TCaptureTarget TScreenRecorderForm::ChosenTarget() const
{
    if (WindowRadio->isChecked()) {
        return TCaptureTarget::OfWindow(WindowCombo->currentData().toULongLong());
    }
    if (MonitorRadio->isChecked()) {
        return TCaptureTarget::OfMonitor(MonitorCombo->currentIndex());
    }
    return TCaptureTarget::Region(XEdit->value(), YEdit->value(), WidthEdit->value(), HeightEdit->value());
}

// Yields 0 when the chosen area is not valid.
uint64_t TScreenRecorderForm::MinuteNeed() const
{
    TScreenRectangle area;
    std::string problem;
    return ChosenArea(area, problem) ? TRecordingSpool::MinuteBytes(area.Width, area.Height, RateEdit->value()) : 0;
}

// Shown only while idle, so a recording's status is never replaced by the estimate.
void TScreenRecorderForm::UpdateSpace()
{
    if (loading_ || state_ != TState::Idle) {
        return;
    }
    TScreenRectangle area;
    std::string problem;
    if (!ChosenArea(area, problem)) {
        SpaceLabel->setText(QString::fromStdString(problem) + ".");
        return;
    }
    const uint64_t need = TRecordingSpool::MinuteBytes(area.Width, area.Height, RateEdit->value());
    const uint64_t free = machine_->FreeSpoolBytes();
    // For example, with 2 GB free and a minute needing about 3 GB, the text ends with "Not enough
    // to start.", and the Record button refuses for the same sum.
    QString text = QStringLiteral("%1 x %2 pixels. Free space for the recording in %3: %4; a minute needs about %5 "
                                  "(pictures packed to 1/%6 of their size).")
                       .arg(area.Width)
                       .arg(area.Height)
                       .arg(QString::fromStdString(machine_->SpoolFolder()))
                       .arg(SizeText(free))
                       .arg(SizeText(need))
                       .arg(TRecordingSpool::kAssumedPacking);
    if (free < need) {
        text += " Not enough to start.";
    }
    SpaceLabel->setText(text);
}

// In Idle the label is left alone, so messages such as "Recording cancelled." or a failure stay
// visible. The tray tooltip mirrors whatever the label shows.
void TScreenRecorderForm::UpdateStatus()
{
    const int64_t pictures = spool_ ? spool_->Count() : 0;
    switch (state_) {
    case TState::CountingDown:
        StatusLabel->setText(QStringLiteral("Recording starts in %1...").arg(countdown_));
        break;
    case TState::Recording:
    case TState::Paused:
        StatusLabel->setText(QStringLiteral("%1 %2, %3 pictures")
                                 .arg(state_ == TState::Paused ? "Paused at" : "Recording")
                                 .arg(TimeText(recorder_ ? recorder_->Length() : 0))
                                 .arg(pictures));
        break;
    case TState::Kept:
        StatusLabel->setText(QStringLiteral("A recording of %1 (%2 pictures) is kept: Insert puts it into the editor, "
                                            "Discard lets it go.")
                                 .arg(TimeText(keptLength_))
                                 .arg(pictures));
        break;
    case TState::Idle:
        break;
    }
    if (tray_ != nullptr) {
        tray_->setToolTip(StatusLabel->text());
    }
}

// Record works only when idle, Pause and Stop only while something runs, and Insert and Discard
// only show for a kept recording. Every target and option control is locked unless idle, so the
// area and rate cannot change under a running recorder.
void TScreenRecorderForm::UpdateButtons()
{
    const bool idle = state_ == TState::Idle;
    const bool recording = state_ == TState::Recording || state_ == TState::Paused;
    RecordButton->setEnabled(idle);
    PauseButton->setEnabled(recording);
    PauseButton->setText(state_ == TState::Paused ? "Res&ume" : "&Pause");
    StopButton->setEnabled(recording || state_ == TState::CountingDown);
    InsertButton->setVisible(state_ == TState::Kept);
    DiscardButton->setVisible(state_ == TState::Kept);
    for (QWidget* choice : std::initializer_list<QWidget*>{RegionRadio, XEdit, YEdit, WidthEdit, HeightEdit,
                                                           SelectRegionButton, WindowRadio, WindowCombo, PickWindowButton,
                                                           MonitorRadio, MonitorCombo, RateEdit, PointerCheck, CountdownCheck}) {
        choice->setEnabled(idle);
    }
}

// Checks the area and free space, then opens the source and builds the spool and recorder. It
// enters CountingDown even with no countdown, since BeginRecording and its delayed start both
// expect that state.
void TScreenRecorderForm::RecordButtonClick()
{
    if (state_ != TState::Idle) {
        return;
    }
    // Saved first, so the settings match what is recorded even if the checks below refuse.
    SaveSettings();
    TScreenRectangle area;
    std::string problem;
    if (!ChosenArea(area, problem)) {
        StatusLabel->setText(QString::fromStdString(problem) + ".");
        MessageDlg(kCaption, problem + ".", TMsgDlgType::mtWarning, mbOK);
        return;
    }
    const uint64_t need = TRecordingSpool::MinuteBytes(area.Width, area.Height, RateEdit->value());
    const uint64_t free = machine_->FreeSpoolBytes();
    if (free < need) {
        const std::string message = "There is not enough free space to record: a minute of this recording needs about " +
                                    MemoryBudget::SizeText(need) + " in " + machine_->SpoolFolder() + ", and " +
                                    MemoryBudget::SizeText(free) +
                                    " is free. Free some space there, or record a smaller area or fewer pictures a second.";
        StatusLabel->setText(QString::fromStdString(message));
        MessageDlg(kCaption, message, TMsgDlgType::mtWarning, mbOK);
        return;
    }
    std::unique_ptr<TScreenSource> source =
        machine_->OpenSource(ChosenTarget(), PointerCheck->isChecked() ? TPointerDrawing::Drawn : TPointerDrawing::Left);
    spool_ = std::make_unique<TRecordingSpool>(
        machine_->SpoolFolder(), std::min(TRecordingSpool::kDefaultMemoryBudget, MemoryBudget::Bytes() / kSpoolShareOfBudget));
    recorder_ = std::make_unique<TScreenRecorder>(std::move(source), *spool_, RateEdit->value());
    // The area is kept so the window can move off it now and again on resume.
    recordedArea_ = area;
    state_ = TState::CountingDown;
    StatusLabel->clear();
    UpdateButtons();
    if (CountdownCheck->isChecked()) {
        countdown_ = kCountdownSeconds;
        UpdateStatus();
        countdownTimer_->start();
        return;
    }
    BeginRecording();
}

// Starting from 3, the first tick shows 2 and the second shows 1; the third reaches 0 and starts
// the recording, three seconds after the click.
void TScreenRecorderForm::CountdownTick()
{
    if (state_ != TState::CountingDown) {
        countdownTimer_->stop();
        return;
    }
    if (--countdown_ > 0) {
        UpdateStatus();
        return;
    }
    countdownTimer_->stop();
    BeginRecording();
}

// When the window had to move or hide, the recorder starts after kSettleMilliseconds. The delayed
// start goes ahead only if the form still exists and Stop has not left CountingDown meanwhile.
void TScreenRecorderForm::BeginRecording()
{
    StatusLabel->setText("Recording starts...");
    if (!GetOutOf(recordedArea_)) {
        StartRecorder();
        return;
    }
    const QPointer<TScreenRecorderForm> self(this);
    QTimer::singleShot(kSettleMilliseconds, this, [self] {
        if (self && self->state_ == TState::CountingDown) {
            RunGuarded([&] { self->StartRecorder(); });
        }
    });
}

// The poll timer runs only while a recorder is running or paused; FinishRecording stops it.
void TScreenRecorderForm::StartRecorder()
{
    recorder_->Start();
    state_ = TState::Recording;
    pollTimer_->start();
    UpdateStatus();
    UpdateButtons();
}

// A recorder that failed on its own thread is noticed here, at most kPollMilliseconds later, and
// finished like Stop.
void TScreenRecorderForm::Poll()
{
    if (!recorder_) {
        pollTimer_->stop();
        return;
    }
    UpdateStatus();
    if (recorder_->Failed()) {
        FinishRecording();
    }
}

// Pauses or resumes, switching the button text through UpdateButtons.
void TScreenRecorderForm::PauseButtonClick()
{
    if (state_ == TState::Recording) {
        recorder_->Pause();
        state_ = TState::Paused;
    } else if (state_ == TState::Paused) {
        // A window brought back while paused gets out of the way again before anything is taken.
        if (GetOutOf(recordedArea_)) {
            const QPointer<TScreenRecorderForm> self(this);
            QTimer::singleShot(kSettleMilliseconds, this, [self] {
                if (self && self->recorder_ && self->state_ == TState::Recording) {
                    self->recorder_->Resume();
                }
            });
        } else {
            recorder_->Resume();
        }
        // The state is Recording at once, even while the delayed Resume waits, so pausing again
        // within the delay makes that Resume do nothing.
        state_ = TState::Recording;
    }
    UpdateStatus();
    UpdateButtons();
}

// During the countdown nothing has been recorded yet, so the recorder and then the spool are
// dropped; the order matters because the recorder reads the spool.
void TScreenRecorderForm::StopButtonClick()
{
    if (state_ == TState::CountingDown) {
        countdownTimer_->stop();
        recorder_.reset();
        spool_.reset();
        state_ = TState::Idle;
        ComeBack();
        StatusLabel->setText("Recording cancelled.");
        UpdateButtons();
        UpdateSpace();
        return;
    }
    if (state_ == TState::Recording || state_ == TState::Paused) {
        FinishRecording();
    }
}

// Brings the window back from the tray. A running recording is paused first, since the window may
// now sit inside the recorded area.
void TScreenRecorderForm::ShowAgain()
{
    if (state_ == TState::Recording && hidden_) {
        recorder_->Pause();
        state_ = TState::Paused;
    }
    hidden_ = false;
    show();
    if (state_ == TState::Idle) {
        RefreshTargets();
    }
    UpdateStatus();
    UpdateButtons();
    raise();
    activateWindow();
}

// The length and error are read before the recorder is reset, and the recorder goes before the
// spool is moved out. With nothing recorded the form returns to idle; otherwise the pictures go on
// to TakeRecording.
void TScreenRecorderForm::FinishRecording()
{
    pollTimer_->stop();
    recorder_->Stop();
    const int64_t length = recorder_->Length();
    const std::string error = recorder_->Failed() ? recorder_->Error() : std::string();
    recorder_.reset();
    ComeBack();
    std::unique_ptr<TRecordingSpool> spool = std::move(spool_);
    state_ = TState::Idle;
    UpdateButtons();
    if (!error.empty()) {
        MessageDlg(kCaption,
                   "The recording stopped: " + error +
                       (spool->Count() > 0 ? ". What was recorded until then goes into the editor." : "."),
                   TMsgDlgType::mtWarning, mbOK);
    }
    if (spool->Count() == 0) {
        StatusLabel->clear();
        UpdateSpace();
        return;
    }
    TakeRecording(std::move(spool), length);
}

// Frames are made straight away, so Stop normally inserts at once. Kept is set first so that, when
// making the frames is cancelled or refused, the recording stays for Insert or Discard.
void TScreenRecorderForm::TakeRecording(std::unique_ptr<TRecordingSpool> spool, int64_t length)
{
    spool_ = std::move(spool);
    keptLength_ = length;
    state_ = TState::Kept;
    UpdateStatus();
    UpdateButtons();
    MakeFrames();
}

// On success the frames go to the host, the frame count is read before the frames are freed, and
// the recording is dropped.
void TScreenRecorderForm::MakeFrames()
{
    std::unique_ptr<TGIFImage> frames;
    try {
        // The frames are made, then copied into the animation with their colours sorted, which
        // can give each copy pixels of its own: at the peak, two bytes for each pixel of a frame.
        const uint64_t pixels = uint64_t(PlanRecordedFrames(spool_->Entries(), keptLength_).size()) *
                                uint64_t(spool_->Width()) * uint64_t(spool_->Height());
        // For example, 600 frames of 800 x 600 are 288,000,000 pixels, so 576,000,000 bytes are
        // required before any work starts.
        MemoryBudget::Require(2 * pixels, "The frames of the recording with their copies in the animation");
        bool everyColourKept = false;
        TOperationProgress progress(host_.RecordingWindow(), "Making frames...", "Screen recording", true);
        frames = MakeRecordedAnimation(*spool_, keptLength_, host_.RecordingReduction(), everyColourKept,
                                       [&progress](int64_t done, int64_t count) {
                                           // Percent done; the divisor is at least 1, so a count
                                           // of 0 cannot divide by zero.
                                           progress.Report(static_cast<int>(done * 100 / std::max<int64_t>(count, 1)));
                                           return true;
                                       });
        progress.Finish();
    } catch (const EAbort&) {
        // Cancel: the recording stays for Insert or Discard.
        return;
    } catch (const EOutOfMemory& refused) {
        MessageDlg(kCaption,
                   refused.Message() +
                       ". The recording is kept: Insert tries again once there is memory to spare (fewer animations "
                       "open, or a higher ImportMemoryLimit in the settings file); Discard lets it go.",
                   TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // Should the editor fail to take the frames, the recording stays too.
    host_.InsertRecording(*frames);
    const int count = frames->FrameList().ItemCount();
    frames.reset();
    DropRecording();
    StatusLabel->setText(QStringLiteral("The recording went into the editor as %1 frames.").arg(count));
}

void TScreenRecorderForm::InsertButtonClick()
{
    if (state_ == TState::Kept) {
        MakeFrames();
    }
}

void TScreenRecorderForm::DiscardButtonClick()
{
    if (state_ == TState::Kept) {
        DropRecording();
        StatusLabel->setText("The recording was discarded.");
    }
}

void TScreenRecorderForm::DropRecording()
{
    spool_.reset();
    keptLength_ = 0;
    state_ = TState::Idle;
    UpdateButtons();
    UpdateSpace();
}

// Returns true when the window moved or hid, telling the caller to wait kSettleMilliseconds; it
// returns false when the window is hidden already or clear of the area.
bool TScreenRecorderForm::GetOutOf(const TScreenRectangle& area)
{
    if (!isVisible()) {
        return false;
    }
    const QRect frame = frameGeometry();
    const QRect recorded(area.X, area.Y, area.Width, area.Height);
    if (!frame.intersects(recorded)) {
        return false;
    }
    QRect screen(layout_.Screen.X, layout_.Screen.Y, layout_.Screen.Width, layout_.Screen.Height);
    // When the layout has no screen size, the primary screen's virtual desktop bounds the places.
    if (screen.isEmpty() && QGuiApplication::primaryScreen() != nullptr) {
        screen = QGuiApplication::primaryScreen()->virtualGeometry();
    }
    // Beside the area on the right, the left, below or above, as near where it was as fits.
    const QPoint places[] = {{recorded.right() + 1 + kAreaMargin, frame.y()},
                             {recorded.left() - kAreaMargin - frame.width(), frame.y()},
                             {frame.x(), recorded.bottom() + 1 + kAreaMargin},
                             {frame.x(), recorded.top() - kAreaMargin - frame.height()}};
    for (const QPoint& place : places) {
        QRect beside(place, frame.size());
        // Each place is pulled inside the screen. The std::max keeps the bounds in order when the
        // window is wider or taller than the screen, which std::clamp needs. For example, on a
        // 1920-wide screen a 400-wide window placed at x 1709 is pulled back to 1520, and if that
        // overlaps the area the next place is tried.
        beside.moveLeft(std::clamp(beside.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - beside.width())));
        beside.moveTop(std::clamp(beside.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - beside.height())));
        if (screen.contains(beside) && !beside.intersects(recorded)) {
            // Only the first move keeps the old place, so after several moves, for example on each
            // resume, ComeBack still returns to where the user had it.
            if (!moved_) {
                placeBefore_ = pos();
            }
            move(beside.topLeft());
            moved_ = true;
            return true;
        }
    }
    // When no place beside the area fits on the screen, the window hides and a tray icon, where
    // the system has one, gives access to Pause, Stop and Show.
    hide();
    hidden_ = true;
    ShowTrayIcon();
    return true;
}

// Undoes GetOutOf: it removes the tray icon, moves back to the saved place and shows the window
// again if it was hidden.
void TScreenRecorderForm::ComeBack()
{
    if (tray_ != nullptr) {
        tray_->hide();
        // deleteLater waits for the event loop, so a signal from the icon or its menu that led
        // here finishes before the icon goes.
        tray_->deleteLater();
        tray_ = nullptr;
    }
    if (moved_) {
        move(placeBefore_);
        moved_ = false;
    }
    if (hidden_) {
        hidden_ = false;
        show();
        raise();
    }
}

// Creates the icon only once while it exists; its menu and click run the same handlers as the
// buttons.
void TScreenRecorderForm::ShowTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || tray_ != nullptr) {
        return;
    }
    tray_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/record.svg")), this);
    auto* menu = new QMenu(this);
    menu->addAction("Pause or resume", this, [this] { RunGuarded([this] { PauseButtonClick(); }); });
    menu->addAction("Stop", this, [this] { RunGuarded([this] { StopButtonClick(); }); });
    menu->addAction("Show the recorder", this, [this] { RunGuarded([this] { ShowAgain(); }); });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            RunGuarded([this] { ShowAgain(); });
        }
    });
    tray_->show();
}

void TScreenRecorderForm::SelectRegionButtonClick()
{
    OpenPicker(true);
}

void TScreenRecorderForm::PickWindowButtonClick()
{
    OpenPicker(false);
}

// Refreshes the layout, hides the form, waits kSettleMilliseconds, grabs a still of the whole
// screen and opens the picker over it. The picker's choice fills the region edits or the window
// combo and shows the form again.
void TScreenRecorderForm::OpenPicker(bool region)
{
    RefreshTargets();
    if (layout_.Screen.Width <= 0 || layout_.Screen.Height <= 0) {
        MessageDlg(kCaption, "This display does not let programs look at its screen: type the region instead.",
                   TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // The still picture shows the screen without the recorder on it.
    hide();
    const QPointer<TScreenRecorderForm> self(this);
    QTimer::singleShot(kSettleMilliseconds, this, [self, region] {
        if (!self) {
            return;
        }
        RunGuarded([&] {
            TScreenPicture picture;
            try {
                const TScreenRectangle& screen = self->layout_.Screen;
                self->machine_->OpenSource(TCaptureTarget::Region(screen.X, screen.Y, screen.Width, screen.Height),
                                           TPointerDrawing::Left)
                    ->Grab(picture);
            } catch (...) {
                // A failed grab shows the form again before the error goes on to RunGuarded;
                // otherwise it would stay hidden.
                self->show();
                throw;
            }
            // The QImage only wraps the picture's bytes, three per pixel with no row padding, so
            // copy() gives it pixels that outlive the local picture.
            const QImage still = QImage(picture.Rgb.data(), picture.Width, picture.Height, picture.Width * 3,
                                        QImage::Format_RGB888)
                                     .copy();
            auto* picker = new TScreenAreaPicker(
                still, self->layout_, region ? TScreenAreaPicker::TMode::Region : TScreenAreaPicker::TMode::Window);
            TScreenRecorderForm* form = self;
            // The picker closes when the form is destroyed; each callback also checks self, since
            // the picker can outlive the form's pointer.
            QObject::connect(form, &QObject::destroyed, picker, &QWidget::close);
            picker->OnRegion = [self](const TScreenRectangle& chosen) {
                if (self) {
                    self->XEdit->setValue(chosen.X);
                    self->YEdit->setValue(chosen.Y);
                    self->WidthEdit->setValue(chosen.Width);
                    self->HeightEdit->setValue(chosen.Height);
                    // Checked explicitly as well, since edits whose values do not change emit no
                    // valueChanged to switch the row.
                    self->RegionRadio->setChecked(true);
                    self->show();
                }
            };
            picker->OnWindow = [self](uint64_t window) {
                if (self) {
                    self->WindowCombo->setCurrentIndex(self->WindowCombo->findData(QVariant::fromValue<qulonglong>(window)));
                    self->WindowRadio->setChecked(true);
                    self->show();
                }
            };
            picker->OnCancel = [self] {
                if (self) {
                    self->show();
                }
            };
            picker->Start();
        });
    });
}

// Only shows the program asks for refresh the targets; spontaneous ones come from the window
// system, for example on restore. It never runs during a recording, whose area is kept in layout_.
void TScreenRecorderForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (state_ == TState::Idle && !event->spontaneous()) {
        RefreshTargets();
    }
}

// Closing ends a recording as Stop does, so nothing recorded is lost; a kept recording goes only
// when the user says so.
void TScreenRecorderForm::closeEvent(QCloseEvent* event)
{
    // Stopping can itself insert the recording and return to Idle; only when it stays Kept,
    // because making the frames was cancelled or refused, is the user asked.
    RunGuarded([&] {
        if (state_ == TState::CountingDown || state_ == TState::Recording || state_ == TState::Paused) {
            StopButtonClick();
        }
        if (state_ == TState::Kept &&
            MessageDlg(kCaption, "Discard the recording that was kept?", TMsgDlgType::mtConfirmation, mbYes | mbNo) !=
                TModalResult::mrYes) {
            event->ignore();
            return;
        }
        // Also runs when already idle, where it only refreshes the buttons and space estimate.
        DropRecording();
        event->accept();
    });
}
