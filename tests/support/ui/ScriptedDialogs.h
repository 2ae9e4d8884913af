#pragma once

#include "platform/ui/Dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Answers dialogs from a script instead of showing them, and records what was asked.
// Installed for its lifetime; an unexpected dialog fails the test (gtest or QtTest alike) by
// answering Cancel and recording the request, which the test can check.
class ScriptedDialogs : public TDialogProvider {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue answers, used in order.
    void AnswerMessage(TModalResult result) { messageAnswers.push_back(result); }
    // A save dialog offering "Fit under" answered this way returns the row as the request started
    // it: the user accepted it as shown.
    void AnswerFile(std::vector<std::string> files, int filterIndex = 1);
    // A save dialog answered with its "Fit under" row set to fit.
    void AnswerFile(std::vector<std::string> files, const TFitUnder& fit);
    void CancelFile();
    void AnswerColor(TColor color) { colorAnswers.push_back({true, color}); }
    void CancelColor() { colorAnswers.push_back({false, 0}); }

    TModalResult ShowMessage(const TMessageRequest& request) override;
    TFileDialogResult OpenFile(const TFileDialogRequest& request) override;
    TFileDialogResult SaveFile(const TFileDialogRequest& request) override;
    bool PickColor(TColor& color) override;

    std::vector<TMessageRequest> messages;     // every message box shown, in order
    std::vector<TFileDialogRequest> fileRequests;
    int colorRequests = 0;
    int unexpected = 0;                        // dialogs shown with no answer queued

private:
    TFileDialogResult NextFile(const TFileDialogRequest& request);

    std::deque<TModalResult> messageAnswers;
    // With each answer: the row it sets, none to leave the row as the request started it.
    std::deque<std::pair<TFileDialogResult, std::optional<TFitUnder>>> fileAnswers;
    std::deque<std::pair<bool, TColor>> colorAnswers;
};
