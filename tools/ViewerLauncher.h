#pragma once

#include <string>

// Hands a GIF file to the desktop's default viewer for GIF files (normally the web browser).
// The editor goes through one launcher, so that tests can stand in for the desktop.
class TViewerLauncher {
public:
    virtual ~TViewerLauncher() = default;
    // Starts the viewer on the file; false when no viewer could be started. It does not wait for
    // the viewer to read the file.
    virtual bool Open(const std::string& fileName) = 0;
};

// The desktop's launcher: "xdg-open" started directly (never through a shell), with the path as
// its one argument, whatever spaces or quotes the path holds. It is looked up on PATH.
class TDesktopViewerLauncher : public TViewerLauncher {
public:
    bool Open(const std::string& fileName) override;
};

// The launcher in use (the desktop's unless a test installed another).
TViewerLauncher& ViewerLauncher();
// Installs a launcher (not owned); nullptr goes back to the desktop's.
void SetViewerLauncher(TViewerLauncher* launcher);
