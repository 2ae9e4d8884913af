/*
 * Connects a size search to the progress window and reports how the search ended.
 */
#include "tools/FitUnderProgress.h"

#include "tools/TOperationProgress.h"

#include <QMainWindow>
#include <QStatusBar>

namespace {
// The outcome stays on the status bar for 15 seconds.
constexpr int kOutcomeMilliseconds = 15'000;
}  // namespace

TFitUnderProgress FitUnderProgress(TOperationProgress& progress)
{
    TFitUnderProgress fit;
    fit.Tried = [&progress](const AnimationFileAttempt& attempt) { progress.Tell(attempt.Text()); };
    // Report raises EAbort itself once Cancel is pressed.
    fit.Feedback.Progress = [&progress](int percent) {
        progress.Report(percent);
        // Always returning true leaves cancellation to Report.
        return true;
    };
    return fit;
}

std::string FitUnderStage(const std::string& work, uint64_t limit)
{
    // With limit 0, "Saving" becomes "Saving...".
    return limit > 0 ? work + " under " + FileSizeText(limit) + "..." : work + "...";
}

void ShowFitOutcome(QWidget* owner, const std::string& text)
{
    // Shows nothing when owner is null or does not sit inside a QMainWindow.
    auto* window = owner != nullptr ? qobject_cast<QMainWindow*>(owner->window()) : nullptr;
    if (window != nullptr) {
        window->statusBar()->showMessage(QString::fromStdString(text), kOutcomeMilliseconds);
    }
}
