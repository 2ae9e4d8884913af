#include "platform/ScreenLayout.h"

#include "platform/X11Monitors.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A connection for one look at the screen, closed whatever ends it.
class TConnection {
public:
    TConnection() : connection_(xcb_connect(nullptr, &screenNumber_)) {}
    ~TConnection() { xcb_disconnect(connection_); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    xcb_connection_t* Get() const { return connection_; }
    bool Failed() const { return xcb_connection_has_error(connection_) != 0; }
    int ScreenNumber() const { return screenNumber_; }

private:
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    auto reply = OwnedReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The bytes of a window's property; empty when it has none.
std::string Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Titles and window lists are far shorter than this many 32-bit units.
    constexpr uint32_t kLongestProperty = 1 << 16;
    auto reply = OwnedReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, kLongestProperty), nullptr));
    if (reply == nullptr || reply->type == XCB_ATOM_NONE) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

// The windows programs opened, the bottom one first. A window manager that follows the desktop
// conventions lists them in stacking order; without one (or with an older one) they are the
// children of the root window, which the server lists in that order too.
std::vector<xcb_window_t> StackedWindows(xcb_connection_t* connection, xcb_window_t root)
{
    const std::string listed = Property(connection, root, Atom(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    std::vector<xcb_window_t> windows(listed.size() / sizeof(xcb_window_t));
    if (!windows.empty()) {
        std::memcpy(windows.data(), listed.data(), windows.size() * sizeof(xcb_window_t));
        return windows;
    }
    auto tree = OwnedReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (tree != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    return windows;
}

// The window as it shows; false for one that does not (unmapped, a menu or tooltip that shows
// only for a moment, gone since it was listed).
bool ReadWindow(xcb_connection_t* connection, xcb_window_t root, xcb_window_t id, TScreenWindow& window)
{
    auto attributes = OwnedReply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (attributes == nullptr || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect ||
        attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
        return false;
    }
    auto geometry = OwnedReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    auto place = OwnedReply(xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr));
    if (geometry == nullptr || place == nullptr) {
        return false;
    }
    window.Id = id;
    window.Area = {place->dst_x, place->dst_y, geometry->width, geometry->height};
    window.Title = Property(connection, id, Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"));
    if (window.Title.empty()) {
        window.Title = Property(connection, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    }
    return true;
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

TScreenLayout ReadScreenLayout()
{
    TScreenLayout layout;
    // On Wayland the X server beside the compositor shows only the older programs.
    if (IsSet("WAYLAND_DISPLAY") || !IsSet("DISPLAY")) {
        return layout;
    }
    const TConnection connection;
    if (connection.Failed()) {
        return layout;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.Get()));
    for (int i = 0; i < connection.ScreenNumber() && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return layout;
    }
    const xcb_window_t root = screens.data->root;
    layout.Screen = {0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels};
    layout.Monitors = X11Monitors(connection.Get(), root);
    // A screen without monitors of its own is one monitor, as the recorder numbers it.
    if (layout.Monitors.empty()) {
        layout.Monitors.push_back(layout.Screen);
    }
    const std::vector<xcb_window_t> stacked = StackedWindows(connection.Get(), root);
    for (auto id = stacked.rbegin(); id != stacked.rend(); ++id) {
        TScreenWindow window;
        if (ReadWindow(connection.Get(), root, *id, window)) {
            layout.Windows.push_back(window);
        }
    }
    return layout;
}
