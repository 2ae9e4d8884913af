#include "platform/ScreenCapture.h"

#include "platform/Exceptions.h"
#include "platform/PipeWireScreenSource.h"
#include "platform/X11ScreenSource.h"

#include <cstdlib>
#include <string>

TCaptureTarget TCaptureTarget::Region(int x, int y, int width, int height)
{
    TCaptureTarget target;
    target.Kind = TKind::Region;
    target.X = x;
    target.Y = y;
    target.Width = width;
    target.Height = height;
    return target;
}

TCaptureTarget TCaptureTarget::OfWindow(uint64_t window)
{
    TCaptureTarget target;
    target.Kind = TKind::Window;
    target.Window = window;
    return target;
}

TCaptureTarget TCaptureTarget::OfMonitor(int monitor)
{
    TCaptureTarget target;
    target.Kind = TKind::Monitor;
    target.Monitor = monitor;
    return target;
}

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A Wayland session: its own programs never show up on the X server that runs beside it for
// older programs, so recording that server would give an empty screen.
bool IsWaylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return IsSet("WAYLAND_DISPLAY") || (type != nullptr && std::string(type) == "wayland");
}

}  // namespace

bool DesktopPicksScreenSource()
{
    return IsWaylandSession();
}

std::unique_ptr<TScreenSource> OpenScreenSource(const TCaptureTarget& target, TPointerDrawing pointer)
{
    if (IsWaylandSession()) {
        return OpenPipeWireScreenSource(target, pointer);
    }
    if (!IsSet("DISPLAY")) {
        throw EPlatformError("There is no display to record: DISPLAY is not set");
    }
    return OpenX11ScreenSource(target, pointer);
}
