#pragma once

#include "platform/TGraphic.h"

#include <QElapsedTimer>
#include <QPointer>

#include <string>

class QWidget;
class TProgressForm;

// The progress window over one long command of the editor (saving, optimising, exporting,
// opening): the bar follows the percentages the work reports, the upper line names the work
// ("Saving...", "Optimizing..."), the lower one the file it is about, without its folder. The
// engine's own stage names ("Copying...") are not shown: they tell the user nothing.
//
// The window appears only once the work has lasted ShowAfterMilliseconds, so that quick work does
// not flash a window, and from then on every report lets pending events through (at most every
// PumpMilliseconds), which keeps the window painted and brings a press on Cancel. While it is
// shown the window is modal: the main window takes no command that could change what the work
// reads. With Cancel allowed, the report after the press raises EAbort, which the commands end on
// silently; offer it only where the work can stop without leaving anything half done.
class TOperationProgress {
public:
    TOperationProgress(QWidget* owner, const std::string& stage, const std::string& subject, bool cancellable);
    ~TOperationProgress();
    TOperationProgress(const TOperationProgress&) = delete;
    TOperationProgress& operator=(const TOperationProgress&) = delete;

    // A report of the work: percent done of the current stage. Raises EAbort once Cancel was
    // pressed.
    void Report(int percent);
    // The work is done and its result about to be applied: events still waiting (a press on
    // Cancel since the last report let them through) go through once more, and with Cancel
    // allowed a press raises EAbort. Cancel pressed before the result is applied always wins.
    void Finish();
    // Shows what the work is trying now on the window's detail line (kept until the window
    // shows, when it is not shown yet).
    void Tell(const std::string& detail);
    // A handler for a picture's OnProgress that passes its reports on to Report.
    TProgressEvent Handler();

    // Whether the window has been shown during this run.
    bool Shown() const { return shown_; }

    static inline int ShowAfterMilliseconds = 300;
    static constexpr int PumpMilliseconds = 50;

private:
    void Show();

    QPointer<QWidget> owner_;
    QPointer<TProgressForm> form_;
    std::string stage_;
    std::string subject_;
    std::string detail_;
    bool cancellable_;
    bool shown_ = false;
    QElapsedTimer started_;
    QElapsedTimer pumped_;
};

// Puts a handler into a picture's OnProgress for as long as it lives, and the one that was there
// back afterwards.
class TProgressWatch {
public:
    TProgressWatch(TGraphic& picture, TProgressEvent handler);
    ~TProgressWatch();
    TProgressWatch(const TProgressWatch&) = delete;
    TProgressWatch& operator=(const TProgressWatch&) = delete;

private:
    TGraphic& picture_;
    TProgressEvent previous_;
};
