/*
 * Lists the monitors of an X screen by asking the RandR extension for them through xcb libraries
 * loaded at run time. When the libraries, the extension, version 1.5 or the reply are missing, it
 * returns an empty list, which callers take to mean the whole screen is one monitor.
 */
#include "platform/X11Monitors.h"

#include "platform/XcbExtensionLibraries.h"

std::vector<TScreenRectangle> X11Monitors(xcb_connection_t* connection, xcb_window_t root)
{
    const TXcbExtensions* xcb = LoadXcbExtensions();
    if (xcb == nullptr) {
        return {};
    }
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, xcb->xcb_randr_id);
    if (randr == nullptr || !randr->present) {
        return {};
    }
    auto version =
        OwnedReply(xcb->xcb_randr_query_version_reply(connection, xcb->xcb_randr_query_version(connection, 1, 5), nullptr));
    // Monitors came with version 1.5.
    if (version == nullptr || (version->major_version == 1 && version->minor_version < 5)) {
        return {};
    }
    // The 1 asks for active monitors only; each one's position and size are copied in the server's
    // order.
    auto reply =
        OwnedReply(xcb->xcb_randr_get_monitors_reply(connection, xcb->xcb_randr_get_monitors(connection, root, 1), nullptr));
    std::vector<TScreenRectangle> monitors;
    if (reply == nullptr) {
        return monitors;
    }
    for (auto info = xcb->xcb_randr_get_monitors_monitors_iterator(reply.get()); info.rem > 0;
         xcb->xcb_randr_monitor_info_next(&info)) {
        monitors.push_back({info.data->x, info.data->y, info.data->width, info.data->height});
    }
    return monitors;
}
