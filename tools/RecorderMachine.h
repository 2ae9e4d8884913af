#pragma once

#include "platform/ScreenCapture.h"
#include "platform/ScreenLayout.h"

#include <cstdint>
#include <memory>
#include <string>

// What the screen recorder's window asks of the machine: the screen's layout, its pictures and
// the disk the spool goes to. The window's tests put a made-up screen and disk in its place.
class TRecorderMachine {
public:
    virtual ~TRecorderMachine() = default;
    virtual TScreenLayout Layout() = 0;
    // As OpenScreenSource: throws EPlatformError with a message for the user.
    virtual std::unique_ptr<TScreenSource> OpenSource(const TCaptureTarget& target, TPointerDrawing pointer) = 0;
    // The folder spool files go to, and the space left there (0 when the system does not say).
    virtual std::string SpoolFolder() = 0;
    virtual uint64_t FreeSpoolBytes() = 0;
};

// The screen of this session and the cache folder.
std::unique_ptr<TRecorderMachine> ThisMachine();
