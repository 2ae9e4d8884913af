/*
 * Starts a private Xvfb server of the given size, connects to it with XCB and draws on its root
 * window for tests: solid rectangles, seeded noise, override-redirect windows and fake pointer
 * motion through XTEST. Start sets display_ only when the server reported its display number, and
 * the constructor connects only then; on any failure error_ holds the reason and display_ is left
 * empty. Every drawing method ends with Sync, so the server has carried out the request before the
 * test looks at the screen. The destructor disconnects, then terminates the server and waits for
 * it.
 */
#include "tests/platform/X11TestScreen.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

// posix_spawnp passes this environment on to Xvfb, so it sees the test's own variables.
extern char** environ;

namespace {

// Xvfb needs a moment to start; a loaded machine running sanitised tests side by side more.
constexpr int kStartTimeoutMs = 20000;

}  // namespace

X11TestScreen::X11TestScreen(int width, int height)
{
    Start(width, height);
    if (display_.empty()) {
        return;
    }
    connection_ = xcb_connect(display_.c_str(), nullptr);
    // xcb_connect returns a connection object even when it fails, so connection_ is set and the
    // destructor still frees it.
    if (xcb_connection_has_error(connection_)) {
        error_ = "can not connect to the test's X server " + display_;
        display_.clear();
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, root_, 0, nullptr);
    // A round trip makes sure the graphics context exists before the first drawing.
    Sync();
}

X11TestScreen::~X11TestScreen()
{
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
    // pid_ is set only after a successful spawn, so a server that never started is not signalled.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

void X11TestScreen::Start(int width, int height)
{
    // Xvfb picks a free display itself and writes its number to the pipe (-displayfd).
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    // Only the read end is marked close-on-exec; the write end stays open across exec so Xvfb can
    // write to the descriptor number given to -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> words = {"Xvfb",  "-displayfd", fd,         "-screen", "0",        screen,    "-nolisten",
                                      "tcp",   "-noreset",   "+extension", "DAMAGE", "+extension", "XFIXES", "+extension",
                                      "XTEST", "+extension", "MIT-SHM"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed so that, if Xvfb exits without writing, read
    // sees end of file instead of waiting out the timeout.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error_ = "Xvfb could not be started (scripts/deps.sh --test installs it)";
        return;
    }
    pid_ = pid;
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    // Reads one character at a time up to the newline; each poll waits up to kStartTimeoutMs, and
    // a timeout or end of file stops the loop with whatever digits were read.
    while (poll(&wait, 1, kStartTimeoutMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
}

void X11TestScreen::Fill(int x, int y, int width, int height, uint32_t rgb)
{
    // The drawing methods use connection_ without checks, so they need a screen whose server
    // started and accepted the connection.
    xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &rgb);
    // Coordinates are narrowed to the 16-bit fields of the X protocol.
    const xcb_rectangle_t rectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                    static_cast<uint16_t>(height)};
    xcb_poly_fill_rectangle(connection_, root_, gc_, 1, &rectangle);
    Sync();
}

void X11TestScreen::Noise(int x, int y, int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    // The same seed always gives the same pixels; each one is a 32-bit word whose top byte is left
    // zero for the depth-24 Z pixmap.
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t& pixel : pixels) {
        pixel = random() & 0xFFFFFF;
    }
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, gc_, static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height), static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 24,
                  static_cast<uint32_t>(pixels.size() * sizeof(uint32_t)), reinterpret_cast<const uint8_t*>(pixels.data()));
    Sync();
}

uint32_t X11TestScreen::OpenWindow(int x, int y, int width, int height, uint32_t rgb)
{
    const uint32_t window = xcb_generate_id(connection_);
    // Placed where asked, whatever a window manager would do (there is none here anyway).
    const uint32_t values[] = {rgb, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window);
    Sync();
    return window;
}

void X11TestScreen::MovePointer(int x, int y)
{
    // XTEST moves the pointer to absolute root-window coordinates as if the user had moved it.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    Sync();
}

void X11TestScreen::Sync()
{
    // The reply to GetInputFocus comes only after the server has handled every earlier request;
    // the reply itself is not needed and is freed at once.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}
