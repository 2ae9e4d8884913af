#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of long insertions (the frames of a GIF file, of a video, of the
// clipboard): a bar from 0 to the number of frames, the name of the source and a Cancel button.
//
// It is shown without being modal and stays on top of the main window. Whoever drives it lets
// the application process pending events once per step, which is when a press on Cancel arrives;
// it then reads Cancelled() and stops.
class TProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;     // "Importing frames from file"
    QLabel* FileLabel = nullptr;  // the source's name, set by the user of the window
    QLabel* DetailLabel = nullptr;  // what the work is trying now; hidden while empty
    QProgressBar* Progress = nullptr;
    QPushButton* Button1 = nullptr;  // "Cancel"

    // Set by Cancel, cleared each time the window is shown.
    bool Cancelled() const { return cancelled_; }

    // Shows text on the detail line (hides the line when text is empty), the window growing
    // as wide as the text needs.
    void ShowDetail(const QString& text);

    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CenterOnOwner();
    void FitToContents();

    QPointer<QWidget> owner_;
    bool cancelled_ = false;
};

// The progress window, made once at start-up and reused; empty until then.
extern QPointer<TProgressForm> ProgressForm;

// The progress window, made on first use when start-up has not made it (owned by owner).
TProgressForm& ProgressWindow(QWidget* owner);

// Shows the progress window for a run of count steps over the source named label (its folder is
// left out), and hides it again when it goes out of scope, whatever ended the run.
class TProgressRun {
public:
    TProgressRun(QWidget* owner, int count, const std::string& label);
    ~TProgressRun();
    TProgressRun(const TProgressRun&) = delete;
    TProgressRun& operator=(const TProgressRun&) = delete;

    // Moves the bar to step, lets pending events through, and says whether Cancel was pressed.
    bool Step(int step);

private:
    QPointer<TProgressForm> form_;
};
