#pragma once

#include "platform/ScreenCapture.h"

#include <memory>

// A source on a Wayland desktop: the desktop portal asks the user which monitor or window to
// share (a region is cut from the chosen monitor's pictures), and PipeWire brings its pictures,
// which the compositor sends only when something was drawn. Opening waits for the user's choice
// and the first picture. Throws EPlatformError when there is no portal, the user cancels, the
// region does not fit the shared picture or no picture comes.
std::unique_ptr<TScreenSource> OpenPipeWireScreenSource(const TCaptureTarget& target, TPointerDrawing pointer);
