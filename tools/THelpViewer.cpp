/*
 * A help window: a text browser that reads pages from the help folder, with Back, Forward and
 * Contents on a fixed toolbar. Topics become file URLs inside that folder, and the text after '#'
 * becomes the fragment. A local page whose file does not exist is replaced by a generated notice
 * that links to the contents page. Back and Forward follow the browser's history signals, and the
 * window title follows the page title.
 */
#include "tools/THelpViewer.h"

#include "platform/ui/Resources.h"
#include "tools/HelpLauncher.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QToolBar>

namespace {

// Shown in place of a page whose file is missing, the way a browser reports it rather than
// leaving an empty window.
QString MissingPage(const QUrl& url)
{
    return QStringLiteral("<html><head><title>Page not found</title></head><body>"
                          "<h1>Page not found</h1><p>The help page <code>%1</code> cannot be found. "
                          "The user guide may be incomplete; reinstalling Flipvane restores it.</p>"
                          "<p><a href=\"%2\">Contents</a></p></body></html>")
        .arg(url.fileName().toHtmlEscaped(), QStringLiteral("index.htm"));
}

}  // namespace

THelpBrowser::THelpBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName("HelpBrowser");
    // Web links leave the guide: the desktop's browser opens them, this window stays on its page.
    setOpenExternalLinks(true);
    setOpenLinks(true);
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name)
{
    // Only HTML pages are replaced: missing images or style sheets still go to the base loader.
    // For example, "html01/Missing.htm" with no such file on disk yields the notice instead of an
    // empty window.
    if (type == QTextDocument::HtmlResource && name.isLocalFile() && !QFileInfo(name.toLocalFile()).isFile()) {
        return MissingPage(name);
    }
    return QTextBrowser::loadResource(type, name);
}

THelpViewer::THelpViewer(const QString& helpFolder, QWidget* parent) : QMainWindow(parent), helpFolder_(helpFolder)
{
    InitEditorResources();
    setObjectName("HelpViewer");
    setWindowTitle("Flipvane Help");
    setWindowIcon(QIcon(":/flipvane.svg"));
    resize(780, 580);

    Browser = new THelpBrowser(this);
    // Relative names that the browser resolves are looked up inside the help folder.
    Browser->setSearchPaths({helpFolder_});
    Browser->document()->setDocumentMargin(12);
    setCentralWidget(Browser);

    NavigationBar = addToolBar("Navigation");
    NavigationBar->setObjectName("NavigationBar");
    NavigationBar->setMovable(false);
    NavigationBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BackAction = NavigationBar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "Back");
    BackAction->setObjectName("BackAction");
    BackAction->setShortcuts(QKeySequence::Back);
    ForwardAction = NavigationBar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "Forward");
    ForwardAction->setObjectName("ForwardAction");
    ForwardAction->setShortcuts(QKeySequence::Forward);
    HomeAction = NavigationBar->addAction(QIcon(":/icons/help.svg"), "Contents");
    HomeAction->setObjectName("HomeAction");
    HomeAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals enable
    // them as the history grows.
    BackAction->setEnabled(false);
    ForwardAction->setEnabled(false);

    connect(BackAction, &QAction::triggered, Browser, &QTextBrowser::backward);
    connect(ForwardAction, &QAction::triggered, Browser, &QTextBrowser::forward);
    connect(HomeAction, &QAction::triggered, this, [this] { ShowTopic(ContentsTopic); });
    connect(Browser, &QTextBrowser::backwardAvailable, BackAction, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardAction, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] { UpdateTitle(); });
}

QUrl THelpViewer::TopicUrl(const QString& topic) const
{
    // For example, "html01/A.htm#b" gives hash 12, path "html01/A.htm" and fragment "b"; a topic
    // without '#' keeps the whole string as its path. cleanPath folds "." and "..", so equal
    // topics give equal URLs for ShowTopic's comparison.
    const int hash = topic.indexOf('#');
    const QString path = hash < 0 ? topic : topic.left(hash);
    QUrl url = QUrl::fromLocalFile(QDir::cleanPath(QDir(helpFolder_).filePath(path)));
    if (hash >= 0) {
        url.setFragment(topic.mid(hash + 1));
    }
    return url;
}

void THelpViewer::ShowTopic(const QString& topic)
{
    const QUrl url = TopicUrl(topic);
    // A repeated request for the page already shown reads it again through loadResource, so a page
    // that has appeared on disk since is picked up.
    if (Browser->source() == url) {
        Browser->reload();
    } else {
        Browser->setSource(url);
    }
    // A minimised window is restored rather than only shown, then raised and activated so the
    // topic comes to the front.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void THelpViewer::UpdateTitle()
{
    const QString page = Browser->documentTitle();
    // The contents page is itself called "Flipvane Help": its name is not said twice.
    const QString help = QStringLiteral("Flipvane Help");
    setWindowTitle(page.isEmpty() || page == help ? help : page + QStringLiteral(" - ") + help);
}
