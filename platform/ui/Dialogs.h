#pragma once

#include "platform/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Message boxes, file dialogs and the colour dialog go through one provider, so that tests can
// answer them. The default provider shows Qt dialogs; a test installs its own with SetDialogProvider.

// mtCustom: a plain box without an icon.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};
using TMsgDlgButtons = unsigned;

enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

struct TMessageRequest {
    std::string Caption;
    std::string Text;
    TMsgDlgType Type = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons = mbOK;
};

// The "Fit under ... MB" row a save dialog may carry: whether the written file must stay within
// Bytes, counted in decimal megabytes as upload limits are. Unticked, the file is written as it
// always is.
struct TFitUnder {
    bool Ticked = false;
    uint64_t Bytes = 8'000'000;

    // The limit the row asks for: 0 when unticked.
    uint64_t Limit() const { return Ticked ? Bytes : 0; }
    bool operator==(const TFitUnder& other) const { return Ticked == other.Ticked && Bytes == other.Bytes; }
};

// A file dialog's settings. Filter uses the classic form: pairs of description and patterns
// separated by "|", patterns separated by ";" ("GIF Image (*.gif)|*.gif|All files (*.*)|*.*").
struct TFileDialogRequest {
    std::string Title;
    std::string Filter;
    int FilterIndex = 1;  // 1-based, as the classic dialogs count
    std::string InitialDir;
    std::string FileName;
    std::string DefaultExt;  // without the dot; appended when the typed name has no extension
    bool MultiSelect = false;
    bool OverwritePrompt = false;
    // Save dialogs only: offers the "Fit under" row, starting as given.
    std::optional<TFitUnder> FitUnder;
};

struct TFileDialogResult {
    bool Accepted = false;
    std::vector<std::string> Files;
    int FilterIndex = 1;
    // The row as the user left it, when the request offered it.
    TFitUnder FitUnder;
};

class TDialogProvider {
public:
    virtual ~TDialogProvider() = default;
    virtual TModalResult ShowMessage(const TMessageRequest& request) = 0;
    virtual TFileDialogResult OpenFile(const TFileDialogRequest& request) = 0;
    virtual TFileDialogResult SaveFile(const TFileDialogRequest& request) = 0;
    // Shows the colour dialog starting at color; true and the new colour when the user accepts.
    virtual bool PickColor(TColor& color) = 0;
};

// The provider in use (the Qt one unless a test installed another).
TDialogProvider& Dialogs();
// Installs a provider (not owned); nullptr goes back to the Qt dialogs.
void SetDialogProvider(TDialogProvider* provider);

// The convenience forms the editor uses.
TModalResult MessageDlg(const std::string& caption, const std::string& text, TMsgDlgType type,
                        TMsgDlgButtons buttons);
// The application's error box: caption "Flipvane", error icon, OK. A full stop is added when the
// message is not empty and its last character sorts after ".".
void ShowApplicationError(const std::string& message);
std::string ApplicationErrorText(const std::string& message);
