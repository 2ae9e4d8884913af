#include "tools/ViewerLauncher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace {

TViewerLauncher* installedLauncher = nullptr;

}  // namespace

bool TDesktopViewerLauncher::Open(const std::string& fileName)
{
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty()) {
        return false;
    }
    // A detached process: the viewer lives on after the editor, and the editor does not wait for it.
    return QProcess::startDetached(opener, QStringList{QString::fromStdString(fileName)});
}

TViewerLauncher& ViewerLauncher()
{
    static TDesktopViewerLauncher desktop;
    return installedLauncher != nullptr ? *installedLauncher : desktop;
}

void SetViewerLauncher(TViewerLauncher* launcher)
{
    installedLauncher = launcher;
}
