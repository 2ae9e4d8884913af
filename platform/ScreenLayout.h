#pragma once

// What the screen of this session holds, for choosing what to record: its size, its monitors and
// the windows on it. The recorder's window offers these; recording itself goes through
// OpenScreenSource (ScreenCapture.h) with the target chosen.

#include <cstdint>
#include <string>
#include <vector>

struct TScreenRectangle {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool Contains(int x, int y) const { return x >= X && y >= Y && x < X + Width && y < Y + Height; }
};

// A window as a user knows it: the one a program opened, not the frame a window manager put
// around it.
struct TScreenWindow {
    uint64_t Id = 0;  // what TCaptureTarget::OfWindow takes
    std::string Title;
    TScreenRectangle Area;  // on the screen, without the window manager's frame
};

struct TScreenLayout {
    // The whole screen, from its top left corner: where regions are measured from.
    TScreenRectangle Screen;
    // In the numbering TCaptureTarget::OfMonitor uses.
    std::vector<TScreenRectangle> Monitors;
    // The windows that show, the topmost first.
    std::vector<TScreenWindow> Windows;
};

// The layout of the display this session records. A display system that shows programs nothing of
// other programs' windows (Wayland, whose portal asks the user itself) gives an empty layout, as
// does a session without a display.
TScreenLayout ReadScreenLayout();
