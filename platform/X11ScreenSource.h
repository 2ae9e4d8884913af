#pragma once

#include "platform/ScreenCapture.h"

#include <memory>

// A source on the X display that DISPLAY names. It reads only the target's rectangle of the
// screen, through shared memory where the server offers it; it learns from the server's damage
// reports (where there are any) whether anything in the rectangle was drawn since the last
// picture, so that a still screen is not copied at all; and it draws the pointer from the
// server's own cursor image. Throws EPlatformError when there is no display or the target is not
// on it.
std::unique_ptr<TScreenSource> OpenX11ScreenSource(const TCaptureTarget& target, TPointerDrawing pointer);
