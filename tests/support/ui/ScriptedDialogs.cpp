/*
 * Each dialog call records its request and takes the front of its own queue, so answers are used
 * in the order queued. With that queue empty, the call counts in unexpected and gives a cancelling
 * answer instead. The constructor installs the object as the dialog provider and the destructor
 * clears it, so it must outlive every dialog the test triggers. Open and save dialogs share one
 * queue through NextFile.
 */
#include "tests/support/ui/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() { SetDialogProvider(this); }
ScriptedDialogs::~ScriptedDialogs() { SetDialogProvider(nullptr); }

void ScriptedDialogs::AnswerFile(std::vector<std::string> files, int filterIndex)
{
    TFileDialogResult result;
    result.Accepted = true;
    result.Files = std::move(files);
    result.FilterIndex = filterIndex;
    fileAnswers.push_back({result, std::nullopt});
}

void ScriptedDialogs::AnswerFile(std::vector<std::string> files, const TFitUnder& fit)
{
    AnswerFile(std::move(files));
    // back() is the answer the call above just queued.
    fileAnswers.back().second = fit;
}

void ScriptedDialogs::CancelFile() { fileAnswers.push_back({TFileDialogResult{}, std::nullopt}); }

TModalResult ScriptedDialogs::ShowMessage(const TMessageRequest& request)
{
    messages.push_back(request);
    if (messageAnswers.empty()) {
        ++unexpected;
        // A box with no Cancel button gets OK instead.
        return (request.Buttons & mbCancel) ? TModalResult::mrCancel : TModalResult::mrOk;
    }
    const TModalResult answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

TFileDialogResult ScriptedDialogs::NextFile(const TFileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (fileAnswers.empty()) {
        ++unexpected;
        return TFileDialogResult{};
    }
    TFileDialogResult answer = fileAnswers.front().first;
    // The queued row wins, then the row the request started with, then a default one.
    answer.FitUnder = fileAnswers.front().second.value_or(request.FitUnder.value_or(TFitUnder{}));
    fileAnswers.pop_front();
    return answer;
}

TFileDialogResult ScriptedDialogs::OpenFile(const TFileDialogRequest& request) { return NextFile(request); }
TFileDialogResult ScriptedDialogs::SaveFile(const TFileDialogRequest& request) { return NextFile(request); }

bool ScriptedDialogs::PickColor(TColor& color)
{
    ++colorRequests;
    if (colorAnswers.empty()) {
        ++unexpected;
        return false;
    }
    const auto answer = colorAnswers.front();
    colorAnswers.pop_front();
    if (answer.first) {
        color = answer.second;
    }
    return answer.first;
}
