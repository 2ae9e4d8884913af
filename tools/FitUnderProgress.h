#pragma once

#include "imaging/AnimationFileFit.h"
#include "imaging/OperationFeedback.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;
class TOperationProgress;

// A size search of Save or Export ("Fit under ... MB") under the progress window: Tried shows each
// encoding the search makes on the window's detail line ("quality 62, 12 frames a second,
// 480×270: 7.9 MB"), and Feedback moves the bar within each encoding and stops the search, by
// EAbort, once Cancel is pressed.
struct TFitUnderProgress {
    std::function<void(const AnimationFileAttempt&)> Tried;
    OperationFeedback Feedback;
};
TFitUnderProgress FitUnderProgress(TOperationProgress& progress);

// The progress window's upper line for work that fits its file under limit: "Saving under 8.0
// MB...", from "Saving" (0: no limit, "Saving...").
std::string FitUnderStage(const std::string& work, uint64_t limit);

// Tells on the status bar of owner's main window how a file was made to fit: for a while, since it
// covers the window's own panels.
void ShowFitOutcome(QWidget* owner, const std::string& text);
