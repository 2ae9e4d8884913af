/*
 * Finds the help pages by listing candidate folders in order of precedence and taking the first
 * that holds the contents page. HelpFolder supplies the executable's folder and the standard data
 * folders, and HelpTopicPath joins a topic onto the folder found.
 */
#include "platform/ui/HelpLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace {

const char* const ContentsTopic = "html01/index.htm";

bool HoldsHelp(const QString& folder)
{
    return QFileInfo(QDir(folder).filePath(ContentsTopic)).isFile();
}

QString ExecutableDir()
{
    // applicationDirPath needs an application object; tools and tests may ask without one.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object the path comes from the /proc/self/exe link; canonicalPath
    // resolves the link and drops the file name, leaving the executable's folder.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

std::string FindHelpFolder(const std::string& executableDir, const std::vector<std::string>& dataDirs)
{
    QStringList candidates;
    if (!executableDir.empty()) {
        const QDir exe(QString::fromStdString(executableDir));
        candidates << exe.filePath(QStringLiteral("help"))
                   << exe.filePath(QStringLiteral("../share/flipvane/help"));
    }
    for (const std::string& dir : dataDirs)
        if (!dir.empty())
            candidates << QDir(QString::fromStdString(dir)).filePath(QStringLiteral("flipvane/help"));

    for (const QString& candidate : candidates)
        if (HoldsHelp(candidate))
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath()).toStdString();
    return {};
}

std::string HelpFolder()
{
    std::vector<std::string> dataDirs;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dataDirs.push_back(dir.toStdString());
    return FindHelpFolder(ExecutableDir().toStdString(), dataDirs);
}

std::string HelpTopicPath(const std::string& topic)
{
    const std::string folder = HelpFolder();
    if (folder.empty())
        return {};
    const QString path = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(topic));
    // A topic missing from a complete folder gives an empty path, the same result as no help
    // folder at all.
    if (!QFileInfo(path).isFile())
        return {};
    return QDir::cleanPath(path).toStdString();
}
