#pragma once

#include <QMainWindow>
#include <QTextBrowser>

class QAction;
class QToolBar;

// The pages of the user guide, as a browser with Back, Forward and Contents. Links between pages
// and to anchors stay in the window; links to web pages go to the desktop's browser.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};

class THelpViewer : public QMainWindow {
    Q_OBJECT
public:
    // helpFolder holds "html01/index.htm" and the other pages.
    explicit THelpViewer(const QString& helpFolder, QWidget* parent = nullptr);

    // Shows topic ("html01/Preferences_window.htm", optionally with "#anchor") and brings the
    // window to the front.
    void ShowTopic(const QString& topic);

    // The address of a topic in the help folder.
    QUrl TopicUrl(const QString& topic) const;

    THelpBrowser* Browser = nullptr;
    QToolBar* NavigationBar = nullptr;
    QAction* BackAction = nullptr;
    QAction* ForwardAction = nullptr;
    QAction* HomeAction = nullptr;

private:
    void UpdateTitle();

    QString helpFolder_;
};
