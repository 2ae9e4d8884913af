#include "tests/support/ui/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() { SetDialogProvider(this); }
ScriptedDialogs::~ScriptedDialogs() { SetDialogProvider(nullptr); }

void ScriptedDialogs::AnswerFile(std::vector<std::string> files, int filterIndex)
{
    TFileDialogResult result;
    result.Accepted = true;
    result.Files = std::move(files);
    result.FilterIndex = filterIndex;
    fileAnswers.push_back(result);
}

void ScriptedDialogs::CancelFile() { fileAnswers.push_back(TFileDialogResult{}); }

TModalResult ScriptedDialogs::ShowMessage(const TMessageRequest& request)
{
    messages.push_back(request);
    if (messageAnswers.empty()) {
        ++unexpected;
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
    TFileDialogResult answer = fileAnswers.front();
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
