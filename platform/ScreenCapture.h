#pragma once

// Taking pictures of the screen, whatever the display system: the recorder and its users see
// pictures and times only, never X11 or any other system's own objects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What to record: a rectangle of the screen, the area of a window or a whole monitor. On Wayland
// the desktop's own dialog picks the window or monitor (Window and Monitor are not used there),
// and a region is cut from the pictures of the monitor picked.
struct TCaptureTarget {
    enum class TKind { Region, Window, Monitor };
    TKind Kind = TKind::Monitor;
    // Region: in screen pixels, from the screen's top left corner.
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    // Window: the display system's identifier of the window (an X11 window id).
    uint64_t Window = 0;
    // Monitor: its number, from 0, in the order the display system lists them.
    int Monitor = 0;

    static TCaptureTarget Region(int x, int y, int width, int height);
    static TCaptureTarget OfWindow(uint64_t window);
    static TCaptureTarget OfMonitor(int monitor);
};

// One picture of the target: red, green, blue triples, rows from the top without padding.
struct TScreenPicture {
    std::vector<uint8_t> Rgb;
    int Width = 0;
    int Height = 0;
};

// A source of pictures of one target. Grab takes the next picture; a source that can tell when
// nothing on its rectangle has changed (nor the pointer drawn into it) says so instead of copying
// the screen, so that a still screen costs almost nothing.
class TScreenSource {
public:
    virtual ~TScreenSource() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Fills picture with what the target shows now (with the pointer drawn in when asked) and
    // returns true; returns false and leaves picture as it was when nothing has changed since
    // the last Grab. The first Grab always gives a picture. Throws EPlatformError when the
    // display goes away or the target can no longer be read (a closed window).
    virtual bool Grab(TScreenPicture& picture) = 0;
};

// Whether to draw the pointer into the pictures.
enum class TPointerDrawing { Drawn, Left };

// Whether the desktop's own dialog picks what is recorded (a Wayland session): a window or monitor
// chosen in this program means nothing there, and a region is best drawn on the first picture of
// the monitor the user picked (CroppedScreenSource.h).
bool DesktopPicksScreenSource();

// Opens a source for the target on the display of this session. Throws EPlatformError with a
// message a user can act on: no display, a target off the screen or not there, a display system
// this program cannot record.
std::unique_ptr<TScreenSource> OpenScreenSource(const TCaptureTarget& target, TPointerDrawing pointer);
