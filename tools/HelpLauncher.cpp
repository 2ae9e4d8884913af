#include "tools/HelpLauncher.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/HelpLocation.h"
#include "tools/THelpViewer.h"
#include "tools/WebAddress.h"

#include <QDesktopServices>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace {

// One help facility per process, like the help library it stands in for.
struct THelpState {
    bool started = false;
    QString folder;
    QPointer<THelpViewer> viewer;
};

THelpState& State()
{
    static THelpState state;
    return state;
}

}  // namespace

void InitializeHelpFrom(const std::string& helpFolder)
{
    THelpState& state = State();
    if (state.started) {
        return;
    }
    if (helpFolder.empty()) {
        return;  // stays unavailable; a later start may still find the guide
    }
    state.folder = QString::fromStdString(helpFolder);
    state.started = true;
}

void InitializeHelp()
{
    if (State().started) {
        return;
    }
    InitializeHelpFrom(HelpFolder());
}

void FinalizeHelp()
{
    THelpState& state = State();
    delete state.viewer.data();
    state.viewer.clear();
    state.folder.clear();
    state.started = false;
}

bool HelpAvailable()
{
    return State().started;
}

THelpViewer* HelpViewerWindow()
{
    return State().viewer.data();
}

void OpenHelpTopic(const std::string& topic)
{
    THelpState& state = State();
    if (!state.started) {
        MessageDlg("Error", "Microsoft HTML Help is not installed", TMsgDlgType::mtError, mbOK);
        return;
    }
    if (state.viewer.isNull()) {
        // No owner: the guide stays open beside the editor and its dialogs, and is not hidden by them.
        state.viewer = new THelpViewer(state.folder);
    }
    state.viewer->ShowTopic(QString::fromStdString(topic));
}

void OpenWebPage(const std::string& address)
{
    if (!IsWebAddress(address)) {
        return;
    }
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) {
        return;
    }
    // The desktop's own handler starts the browser; no shell is involved.
    QDesktopServices::openUrl(url);
}
