/*
 * Sends every dialog through one provider: the installed one while set, otherwise a Qt provider
 * made on first use.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/QtDialogProvider.h"

namespace {
TDialogProvider* installedProvider = nullptr;
}

TDialogProvider& Dialogs()
{
    if (installedProvider != nullptr) {
        return *installedProvider;
    }
    static QtDialogProvider qtProvider;
    return qtProvider;
}

void SetDialogProvider(TDialogProvider* provider)
{
    installedProvider = provider;
}

TModalResult MessageDlg(const std::string& caption, const std::string& text, TMsgDlgType type,
                        TMsgDlgButtons buttons)
{
    return Dialogs().ShowMessage(TMessageRequest{caption, text, type, buttons});
}

std::string ApplicationErrorText(const std::string& message)
{
    // The unsigned cast keeps UTF-8 bytes above '.' in the comparison, so "Disk full" becomes
    // "Disk full." while "Disk full!" and "Disk full." stay as they are.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

void ShowApplicationError(const std::string& message)
{
    MessageDlg("Flipvane", ApplicationErrorText(message), TMsgDlgType::mtError, mbOK);
}
