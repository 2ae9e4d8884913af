// What the recorder offers to record on an X server started by the test: the screen's size, its
// monitor and the windows programs opened, with their titles and places, the topmost first.

#include "platform/ScreenLayout.h"
#include "tests/platform/X11TestScreen.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The 320×240 size is checked both as the screen's size and as the width of its only monitor.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

// A client of the test's server with windows as a program opens them: managed (not
// override-redirect), titled the old way (WM_NAME) or the desktop way (_NET_WM_NAME, UTF-8).
class TitledWindows {
public:
    // The root window is taken from the first screen the server announces.
    explicit TitledWindows(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~TitledWindows() { xcb_disconnect(connection_); }
    TitledWindows(const TitledWindows&) = delete;
    TitledWindows& operator=(const TitledWindows&) = delete;

    // The window is a child of the root with no border and no attribute values, so it is not
    // override-redirect. It gets its title before it is mapped.
    uint32_t Open(int x, int y, int width, int height, const std::string& title, bool utf8)
    {
        const uint32_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // UTF-8 titles need atoms interned at run time, while WM_NAME and STRING are predefined.
        const xcb_atom_t name = utf8 ? Atom("_NET_WM_NAME") : xcb_atom_t{XCB_ATOM_WM_NAME};
        const xcb_atom_t type = utf8 ? Atom("UTF8_STRING") : xcb_atom_t{XCB_ATOM_STRING};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, name, type, 8, static_cast<uint32_t>(title.size()),
                            title.data());
        xcb_map_window(connection_, window);
        // Waiting for a GetInputFocus reply makes the server process the creation, title and
        // mapping first, so ReadScreenLayout sees the window. The reply itself is only freed.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return window;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        // only_if_exists is 0, so the atom is created if the server lacks it. A failed request
        // gives XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

TEST(ScreenLayout, ListsTheScreenItsMonitorAndTheWindowsThatShowTopmostFirst)
{
    X11TestScreen screen(kScreenWidth, kScreenHeight);
    ASSERT_FALSE(screen.Display().empty()) << screen.Error();
    // DISPLAY is saved so it can be restored. The environment then names only the test's server,
    // with WAYLAND_DISPLAY removed.
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved != nullptr ? saved : "";
    setenv("DISPLAY", screen.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");

    TitledWindows program(screen.Display());
    const uint32_t terminal = program.Open(10, 20, 100, 50, "terminal", false);
    // The title starts with a two-byte UTF-8 character, which must come back unchanged.
    const uint32_t editor = program.Open(40, 30, 200, 120, "\xC3\xA9" "diteur", true);
    // A menu shows for a moment over everything (override-redirect): no window to record.
    screen.OpenWindow(0, 0, 30, 30, 0xFF0000);
    const TScreenLayout layout = ReadScreenLayout();

    // The environment is restored before any ASSERT can return early from the test.
    if (saved != nullptr) {
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    EXPECT_EQ(kScreenWidth, layout.Screen.Width);
    EXPECT_EQ(kScreenHeight, layout.Screen.Height);
    ASSERT_EQ(1u, layout.Monitors.size());
    EXPECT_EQ(kScreenWidth, layout.Monitors[0].Width);
    ASSERT_EQ(2u, layout.Windows.size());
    // The editor was mapped last, so it stacks above the terminal and comes first.
    EXPECT_EQ(editor, layout.Windows[0].Id);
    EXPECT_EQ("\xC3\xA9" "diteur", layout.Windows[0].Title);
    EXPECT_EQ(terminal, layout.Windows[1].Id);
    EXPECT_EQ("terminal", layout.Windows[1].Title);
    // The terminal's area must be exactly the place and size given to Open.
    const TScreenRectangle& area = layout.Windows[1].Area;
    EXPECT_EQ(10, area.X);
    EXPECT_EQ(20, area.Y);
    EXPECT_EQ(100, area.Width);
    EXPECT_EQ(50, area.Height);
}

TEST(ScreenLayout, IsEmptyWithoutADisplayItCanRead)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved != nullptr ? saved : "";
    // With no DISPLAY, the layout must be empty, with a screen width of 0.
    unsetenv("DISPLAY");
    EXPECT_EQ(0, ReadScreenLayout().Screen.Width);
    // No server is started on this display by the test, so the layout lists no monitors.
    setenv("DISPLAY", ":9999", 1);
    EXPECT_TRUE(ReadScreenLayout().Monitors.empty());
    if (saved != nullptr) {
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace
