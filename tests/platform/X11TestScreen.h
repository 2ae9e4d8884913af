#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

// A private X server (Xvfb, with the damage and fixes extensions) started for a test, and a
// client of it that paints known pictures on its screen and moves the pointer, the way the user
// and other programs would. The server is stopped when the object goes.
class X11TestScreen {
public:
    X11TestScreen(int width, int height);
    ~X11TestScreen();
    X11TestScreen(const X11TestScreen&) = delete;
    X11TestScreen& operator=(const X11TestScreen&) = delete;

    // ":N", or "" when the server did not start (Error() says why).
    const std::string& Display() const { return display_; }
    const std::string& Error() const { return error_; }

    // Fills a rectangle of the screen (the root window) with one colour (0xRRGGBB).
    void Fill(int x, int y, int width, int height, uint32_t rgb);
    // Puts pixels that no compression can shrink into a rectangle of the screen.
    void Noise(int x, int y, int width, int height, uint32_t seed);
    // Opens a window of one colour at a place of the screen; returns its id.
    uint32_t OpenWindow(int x, int y, int width, int height, uint32_t rgb);
    // Moves the pointer as a mouse would (XTest).
    void MovePointer(int x, int y);
    // Waits until the server has done everything asked so far.
    void Sync();

private:
    void Start(int width, int height);

    std::string display_;
    std::string error_;
    int pid_ = -1;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t gc_ = 0;
};
