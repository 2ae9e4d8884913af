// Files named from outside the window: those given on the command line (a file manager's "Open
// with") and the "Recent files" of the File menu.

#include "editor/MainFormUnit.h"

#include "platform/TPicture.h"
#include "platform/ui/RunGuarded.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

bool IsGifFileName(const std::string& fileName)
{
    return QString::fromStdString(TPicture::ExtensionOf(fileName)).compare("gif", Qt::CaseInsensitive) == 0;
}

// Names are kept absolute: the editor may be started from any folder, and the recent files must
// still find the file later.
std::string AbsoluteName(const std::string& fileName)
{
    return QDir::cleanPath(QFileInfo(QString::fromStdString(fileName)).absoluteFilePath()).toStdString();
}

}  // namespace

void TMainForm::OpenFiles(const std::vector<std::string>& fileNames)
{
    std::vector<std::string> frames;
    for (const std::string& name : fileNames) {
        frames.push_back(AbsoluteName(name));
    }
    if (!frames.empty() && IsGifFileName(frames.front())) {
        OpenRecentFile(frames.front());
        frames.erase(frames.begin());
    }
    if (!frames.empty()) {
        InsertFiles(frames);
    }
}

void TMainForm::OpenRecentFile(const std::string& fileName)
{
    AskToSaveModified();
    if (ReplaceWithFile(fileName)) {
        RememberRecentFile(fileName);
        UpdatePanelWidths();
        ShowFrameSettings();
        UpdateCommands();
    }
}

void TMainForm::RememberRecentFile(const std::string& fileName)
{
    AddRecentFile(RecentFiles, AbsoluteName(fileName));
    FillRecentFilesMenu();
}

void TMainForm::FillRecentFilesMenu()
{
    RecentFilesMenu->clear();
    for (size_t i = 0; i < RecentFiles.size(); ++i) {
        const std::string name = RecentFiles[i];
        const QString path = QString::fromStdString(name);
        // "&1 /path/name.gif": the digit is the key that picks the item, as in other editors.
        QAction* item = RecentFilesMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
        item->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        item->setStatusTip(path);
        // A file that has gone since stays listed but greyed out: a drive that is not mounted
        // may come back.
        item->setEnabled(QFileInfo(path).isFile());
        connect(item, &QAction::triggered, this, [this, name] { RunGuarded([&] { OpenRecentFile(name); }); });
    }
    RecentFilesMenu->menuAction()->setEnabled(!RecentFiles.empty());
}
