#pragma once

#include "platform/ScreenLayout.h"
#include "tools/RecorderMachine.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSystemTrayIcon;
class QTimer;
class TRecordingHost;
class TRecordingSpool;
class TScreenRecorder;
struct TRecorderSettings;

// The screen recorder: what to record (a region typed or dragged over a still picture of the
// screen, a window picked from a list or clicked, a whole monitor), how fast, with or without the
// pointer, with or without a countdown; then Record, Pause and Resume, Stop. Stop makes the
// recording into frames and gives them to the editor.
//
// The recorder window never shows in its own recording: when the area to record covers it, it
// moves beside the area, and when there is no room beside it (a whole monitor), it hides for as
// long as the recording lasts. The system tray's recorder icon then pauses, resumes and stops,
// and where there is no tray, the editor's "Record screen" command brings the window back,
// pausing the recording first.
//
// A recording whose frames cannot be made (more memory than the budget, Cancel in the progress
// window) is kept: Insert tries again, Discard lets it go.
class TScreenRecorderForm : public QWidget {
    Q_OBJECT
public:
    enum class TState { Idle, CountingDown, Recording, Paused, Kept };

    // The settings come from the host and go back to it whenever the user changes them.
    TScreenRecorderForm(TRecordingHost& host, std::unique_ptr<TRecorderMachine> machine, QWidget* owner);
    ~TScreenRecorderForm() override;

    // The machine recorders are made with; tests put a made-up screen here.
    static inline std::function<std::unique_ptr<TRecorderMachine>()> MakeMachine = ThisMachine;

    QRadioButton* RegionRadio = nullptr;
    QSpinBox* XEdit = nullptr;
    QSpinBox* YEdit = nullptr;
    QSpinBox* WidthEdit = nullptr;
    QSpinBox* HeightEdit = nullptr;
    QPushButton* SelectRegionButton = nullptr;
    QRadioButton* WindowRadio = nullptr;
    QComboBox* WindowCombo = nullptr;
    QPushButton* PickWindowButton = nullptr;
    QRadioButton* MonitorRadio = nullptr;
    QComboBox* MonitorCombo = nullptr;
    QSpinBox* RateEdit = nullptr;
    QCheckBox* PointerCheck = nullptr;
    QCheckBox* CountdownCheck = nullptr;
    QLabel* SpaceLabel = nullptr;   // the free space and what a minute needs
    QLabel* StatusLabel = nullptr;  // the time and pictures recorded, or why the recorder cannot start
    QPushButton* RecordButton = nullptr;
    QPushButton* PauseButton = nullptr;  // "Pause" or "Resume"
    QPushButton* StopButton = nullptr;
    QPushButton* InsertButton = nullptr;
    QPushButton* DiscardButton = nullptr;

    TState State() const { return state_; }

    // The area the choices make, in screen pixels; false with the reason when it cannot be
    // recorded.
    bool ChosenArea(TScreenRectangle& area, std::string& problem) const;
    // The disk space a minute of the chosen area at the chosen rate is expected to need; 0 when
    // no area is chosen.
    uint64_t MinuteNeed() const;

    void RecordButtonClick();
    void PauseButtonClick();
    void StopButtonClick();
    void InsertButtonClick();
    void DiscardButtonClick();
    void SelectRegionButtonClick();
    void PickWindowButtonClick();
    // The editor's command: the window comes back (closed or hidden) where the user can reach it;
    // one that hid from a recording pauses the recording first, since it would show in it.
    void ShowAgain();
    // Reads the screen's monitors and windows anew.
    void RefreshTargets();

    // Makes a finished recording into frames for the editor, as Stop does after recording.
    void TakeRecording(std::unique_ptr<TRecordingSpool> spool, int64_t length);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void WireControls();
    void LoadSettings();
    void SaveSettings();
    void UpdateSpace();
    void UpdateStatus();
    void UpdateButtons();
    TCaptureTarget ChosenTarget() const;
    // After the countdown: out of the area's way, then the first picture.
    void BeginRecording();
    void StartRecorder();
    void CountdownTick();
    void Poll();
    // Ends the recording and hands it on; the error, when the recorder failed, is said first.
    void FinishRecording();
    void MakeFrames();
    void DropRecording();
    // Moves the window beside the area, or hides it when there is no room; true when it did either,
    // and what it uncovered needs a moment to paint itself before it is recorded.
    bool GetOutOf(const TScreenRectangle& area);
    void ComeBack();
    void ShowTrayIcon();
    // The still picture of the whole screen, for choosing on it.
    void OpenPicker(bool region);
    // Whether a window of the screen is this one.
    bool IsOwnWindow(uint64_t id) const;

    TRecordingHost& host_;
    std::unique_ptr<TRecorderMachine> machine_;
    TScreenLayout layout_;
    std::unique_ptr<TRecordingSpool> spool_;
    std::unique_ptr<TScreenRecorder> recorder_;
    int64_t keptLength_ = 0;
    TState state_ = TState::Idle;
    TScreenRectangle recordedArea_;
    int countdown_ = 0;
    QTimer* countdownTimer_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    bool hidden_ = false;
    bool moved_ = false;
    QPoint placeBefore_;
    bool loading_ = false;
};
