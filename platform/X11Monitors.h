#pragma once

#include "platform/ScreenLayout.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

// Replies are allocated by xcb with malloc and belong to the caller.
template <typename T>
using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
TXcbReply<T> OwnedReply(T* reply)
{
    return TXcbReply<T>(reply, &std::free);
}

// The monitors the X server's RandR extension (1.5 or later) lists for the screen of `root`, in
// its order; none when the server has no such list, where the whole screen is the one monitor.
std::vector<TScreenRectangle> X11Monitors(xcb_connection_t* connection, xcb_window_t root);
