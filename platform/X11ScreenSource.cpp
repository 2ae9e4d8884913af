/*
 * Captures one rectangle of an X screen (a region, a window or a monitor) as RGB pictures over an
 * xcb connection, and tells on each call whether anything shown has changed. The constructor
 * connects, insists on 24-bit colour stored in 32-bit pixels with the least significant byte
 * first, and fixes the area. It then turns on whatever the server offers of three things: shared
 * memory for the transfer, damage reports that say when to read, and the pointer image to draw.
 * Grab ties these together: it drains damage reports, fetches the pointer, reads the area only
 * when it was damaged or on the first call, and fills a picture only when the screen or the
 * pointer changed. shown_ keeps the last reading without the pointer, for the next comparison.
 */
#include "platform/X11ScreenSource.h"

#include "platform/Exceptions.h"
#include "platform/X11Monitors.h"
#include "platform/XcbExtensionLibraries.h"

#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The only pixel layout read: 24-bit colour in 32-bit pixels, least significant byte first, as
// every X server on a PC keeps its screen. Byte 0 is blue, 1 green, 2 red.
constexpr int kBytesPerPixel = 4;
// The root visual's channel masks must be exactly these for the byte positions named above to
// hold.
constexpr uint32_t kRedMask = 0xFF0000;
constexpr uint32_t kGreenMask = 0x00FF00;
constexpr uint32_t kBlueMask = 0x0000FF;
// Plane mask for the image requests: with every plane asked for, no bit of a pixel comes back
// zeroed.
constexpr uint32_t kAllPlanes = ~0u;

// A rectangle in root window coordinates; once AreaOf returns it, it lies wholly on the screen and
// has positive sizes.
struct TArea {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// Formats a window id in hexadecimal for error messages: for example, 4194307 becomes 0x400003.
std::string WindowName(uint64_t window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
    return text;
}

// The area, the connection and the optional server features are fixed by the constructor; after
// that, only Grab works on them.
class TX11ScreenSource : public TScreenSource {
public:
    TX11ScreenSource(const TCaptureTarget& target, TPointerDrawing pointer);
    ~TX11ScreenSource() override;

    // Both sizes are those of the area as fixed at construction; they never change afterwards.
    int Width() const override { return area_.Width; }
    int Height() const override { return area_.Height; }
    // Fills picture and returns true only when the area or the drawn pointer changed since the
    // last call; the first call always returns true.
    bool Grab(TScreenPicture& picture) override;

private:
    void Connect();
    void CheckPixelLayout() const;
    TArea AreaOf(const TCaptureTarget& target) const;
    TArea WindowArea(uint64_t window) const;
    TArea MonitorArea(int monitor) const;
    // Whether the server offers the extension and its library could be loaded.
    bool HasExtension(xcb_extension_t* TXcbExtensions::*extension) const;
    void SetUpSharedMemory();
    void SetUpDamage();
    void SetUpPointer();
    // Whether the server reported drawing that touches the area since the last call.
    bool TakeDamage();
    // Fetches the pointer's image and place; whether either changed since the last call.
    bool TakePointer();
    // Reads the area into shown_; whether its pixels differ from the last reading.
    bool ReadScreen();
    void DrawPointer(TScreenPicture& picture) const;
    void CheckConnection() const;
    void Release();

    // Null when the extension libraries could not be loaded. HasExtension checks for that, and
    // every other use of it sits behind a set-up that succeeded.
    const TXcbExtensions* extensions_ = LoadXcbExtensions();
    xcb_connection_t* connection_ = nullptr;
    // Points into the connection's setup data, so it stays valid only while connection_ is open.
    xcb_screen_t* screen_ = nullptr;
    TArea area_;
    TPointerDrawing pointer_;
    // Forces a reading and a true result on the first Grab, since no damage has been reported
    // before it.
    bool first_ = true;
    // The area as last read, without the pointer.
    std::vector<uint8_t> shown_;

    // Shared memory the server copies the area into; without it, the pixels come in the reply.
    int sharedId_ = -1;
    // Where this process sees the shared memory; null when shared memory is not in use.
    uint8_t* shared_ = nullptr;
    // The server's id for the segment. It is nonzero only while the server has the segment
    // attached, which is what ReadScreen and Release test.
    xcb_shm_seg_t segment_ = 0;

    // Set last in SetUpDamage, so Release destroys a damage object only when one was actually
    // made.
    bool hasDamage_ = false;
    xcb_damage_damage_t damage_ = 0;
    // The event code of damage notifications on this connection: the extension's first event plus
    // XCB_DAMAGE_NOTIFY.
    uint8_t damageNotify_ = 0;

    // True only when drawing the pointer was asked for and XFixes answered its version query.
    bool hasPointer_ = false;
    // The last pointer image fetched; while it is null, DrawPointer draws nothing.
    TXcbReply<xcb_xfixes_get_cursor_image_reply_t> cursor_{nullptr, &std::free};
};

// Every failure after Connect goes through Release and is thrown on, because the destructor does
// not run for an object whose constructor threw.
TX11ScreenSource::TX11ScreenSource(const TCaptureTarget& target, TPointerDrawing pointer) : pointer_(pointer)
{
    Connect();
    try {
        CheckPixelLayout();
        area_ = AreaOf(target);
        // Three bytes per pixel (red, green, blue), row after row with no padding. It starts at
        // zero, so the first reading of an all-black area compares as unchanged.
        shown_.resize(size_t(area_.Width) * area_.Height * 3);
        // Shared memory is sized from the area, so it has to come after AreaOf. Each of these
        // set-ups leaves its feature off, rather than failing, when the server lacks it.
        SetUpSharedMemory();
        SetUpDamage();
        if (pointer_ == TPointerDrawing::Drawn) {
            SetUpPointer();
        }
        // Set-ups that got a null reply only leave their feature off; a connection broken among
        // them is reported here instead.
        CheckConnection();
    } catch (...) {
        Release();
        throw;
    }
}

TX11ScreenSource::~TX11ScreenSource()
{
    Release();
}

// Undoes the set-ups, each part only if it was made. The damage destroy and the segment detach are
// requests on the connection, so they come before the disconnect; the local mapping of the memory
// is detached last.
void TX11ScreenSource::Release()
{
    if (hasDamage_) {
        extensions_->xcb_damage_destroy(connection_, damage_);
    }
    if (segment_ != 0) {
        extensions_->xcb_shm_detach(connection_, segment_);
    }
    xcb_disconnect(connection_);
    if (shared_ != nullptr) {
        shmdt(shared_);
    }
}

// Connects to the display that DISPLAY names and takes the screen number it gives (for example,
// ":0.1" gives screen 1) by stepping through the setup's screen list that many times.
void TX11ScreenSource::Connect()
{
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        const char* display = std::getenv("DISPLAY");
        throw EPlatformError("Can not connect to the X display \"" + std::string(display != nullptr ? display : "") + "\"");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection_);
        throw EPlatformError("The X display has no screen " + std::to_string(screenNumber));
    }
    screen_ = screens.data;
}

// Accepts only a root depth of 24, a pixmap format of 32 bits per pixel for that depth, a root
// visual with the masks above, and least-significant-byte-first image order. ReadScreen's byte
// offsets rely on all four.
void TX11ScreenSource::CheckPixelLayout() const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    bool thirtyTwoBits = false;
    // When several formats list the root depth, the last one listed decides.
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0; xcb_format_next(&format)) {
        if (format.data->depth == screen_->root_depth) {
            thirtyTwoBits = format.data->bits_per_pixel == 32;
        }
    }
    const xcb_visualtype_t* visual = nullptr;
    // The search stops at the first depth that holds the root visual.
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen_); depth.rem > 0 && visual == nullptr;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t type = xcb_depth_visuals_iterator(depth.data); type.rem > 0; xcb_visualtype_next(&type)) {
            if (type.data->visual_id == screen_->root_visual) {
                visual = type.data;
                break;
            }
        }
    }
    const bool trueColour = visual != nullptr && visual->red_mask == kRedMask && visual->green_mask == kGreenMask &&
                            visual->blue_mask == kBlueMask;
    if (screen_->root_depth != 24 || !thirtyTwoBits || !trueColour || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        throw EPlatformError("The X display's screen has a colour depth of " + std::to_string(screen_->root_depth) +
                             " bits; recording needs 24-bit colour");
    }
}

// A window is first clipped to the screen. For example, an 800×600 window at -100,50 on a
// 1920×1080 screen becomes 700×600 at 0,50. Every kind of area is then checked to lie wholly on
// the screen.
TArea TX11ScreenSource::AreaOf(const TCaptureTarget& target) const
{
    TArea area;
    switch (target.Kind) {
    case TCaptureTarget::TKind::Region:
        area = {target.X, target.Y, target.Width, target.Height};
        break;
    case TCaptureTarget::TKind::Window:
        area = WindowArea(target.Window);
        break;
    case TCaptureTarget::TKind::Monitor:
        area = MonitorArea(target.Monitor);
        break;
    }
    const int screenWidth = screen_->width_in_pixels;
    const int screenHeight = screen_->height_in_pixels;
    if (target.Kind == TCaptureTarget::TKind::Window) {
        // A window partly off the screen gives the part that is on it.
        const int right = std::min(area.X + area.Width, screenWidth);
        const int bottom = std::min(area.Y + area.Height, screenHeight);
        area.X = std::max(area.X, 0);
        area.Y = std::max(area.Y, 0);
        area.Width = right - area.X;
        area.Height = bottom - area.Y;
        if (area.Width <= 0 || area.Height <= 0) {
            throw EPlatformError("The window " + WindowName(target.Window) + " is not on the screen");
        }
    }
    // A region or a monitor partly off the screen is refused here rather than clipped.
    if (area.Width <= 0 || area.Height <= 0 || area.X < 0 || area.Y < 0 || area.X + area.Width > screenWidth ||
        area.Y + area.Height > screenHeight) {
        throw EPlatformError("The region " + std::to_string(area.X) + "," + std::to_string(area.Y) + "," +
                             std::to_string(area.Width) + "," + std::to_string(area.Height) + " is not within the screen of " +
                             std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + " pixels");
    }
    return area;
}

// The geometry gives only the size relative to the parent. Translating the window's origin to the
// root gives its place on the screen, including for a window inside a window manager's frame. An
// id wider than 32 bits is reported as no such window.
TArea TX11ScreenSource::WindowArea(uint64_t window) const
{
    const auto id = static_cast<xcb_window_t>(window);
    auto geometry = OwnedReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr));
    if (window > UINT32_MAX || geometry == nullptr) {
        throw EPlatformError("There is no window " + WindowName(window) + " on the X display");
    }
    auto place = OwnedReply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, id, screen_->root, 0, 0), nullptr));
    if (place == nullptr) {
        throw EPlatformError("There is no window " + WindowName(window) + " on the X display");
    }
    return {place->dst_x, place->dst_y, geometry->width, geometry->height};
}

// Monitors are numbered from 0 in RandR's order. Without a RandR list, only monitor 0 exists, and
// it is the whole screen: two monitors accept 0 and 1, while no list accepts 0 only.
TArea TX11ScreenSource::MonitorArea(int monitor) const
{
    const std::vector<TScreenRectangle> monitors = X11Monitors(connection_, screen_->root);
    const int count = static_cast<int>(monitors.size());
    if (count == 0 && monitor == 0) {
        return TArea{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    }
    // The message counts at least one monitor, matching the whole-screen case above.
    if (monitor < 0 || monitor >= std::max(count, 1)) {
        throw EPlatformError("There is no monitor " + std::to_string(monitor) + "; the X display has " +
                             std::to_string(std::max(count, 1)) + " (numbered from 0)");
    }
    const TScreenRectangle& chosen = monitors[static_cast<size_t>(monitor)];
    return {chosen.X, chosen.Y, chosen.Width, chosen.Height};
}

// Takes a member pointer to one of the loaded library's extension ids, so the same check serves
// shared memory, damage and XFixes.
bool TX11ScreenSource::HasExtension(xcb_extension_t* TXcbExtensions::*extension) const
{
    if (extensions_ == nullptr) {
        return false;
    }
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection_, extensions_->*extension);
    return reply != nullptr && reply->present;
}

// On every failure (no extension, no version reply, no segment, no mapping, or a server that
// cannot attach the segment), segment_ stays 0, and ReadScreen then takes the pixels from the
// reply instead. The segment holds the area at four bytes per pixel.
void TX11ScreenSource::SetUpSharedMemory()
{
    if (!HasExtension(&TXcbExtensions::xcb_shm_id)) {
        return;
    }
    auto version = OwnedReply(
        extensions_->xcb_shm_query_version_reply(connection_, extensions_->xcb_shm_query_version(connection_), nullptr));
    if (version == nullptr) {
        return;
    }
    const size_t bytes = size_t(area_.Width) * area_.Height * kBytesPerPixel;
    // Readable and writable by this user only.
    sharedId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (sharedId_ < 0) {
        return;
    }
    void* memory = shmat(sharedId_, nullptr, 0);
    // shmat signals failure with -1. Nothing else holds the segment yet, so it is removed at once.
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(sharedId_, IPC_RMID, nullptr);
        return;
    }
    shared_ = static_cast<uint8_t*>(memory);
    segment_ = xcb_generate_id(connection_);
    // The checked request waits for the server's answer, so a refused attach is known before the
    // first reading.
    xcb_generic_error_t* error =
        xcb_request_check(connection_, extensions_->xcb_shm_attach_checked(connection_, segment_, sharedId_, 0));
    // Marked for removal now that both sides hold it: the system frees it when both let go, even
    // when this program is killed.
    shmctl(sharedId_, IPC_RMID, nullptr);
    if (error != nullptr) {
        // A server on another machine, or in another container, cannot see this memory.
        std::free(error);
        segment_ = 0;
        // The segment is already marked for removal, so detaching it here lets the system free it.
        shmdt(shared_);
        shared_ = nullptr;
    }
}

// Watches the whole root window, reporting bounding boxes: the server sends a notification
// whenever the box around the damage collected so far grows, until it is emptied. TakeDamage then
// tests each box against the area.
void TX11ScreenSource::SetUpDamage()
{
    if (!HasExtension(&TXcbExtensions::xcb_damage_id) || !HasExtension(&TXcbExtensions::xcb_xfixes_id)) {
        return;
    }
    // The damage protocol needs both versions asked for before any other of its requests.
    auto fixes = OwnedReply(extensions_->xcb_xfixes_query_version_reply(
        connection_, extensions_->xcb_xfixes_query_version(connection_, 4, 0), nullptr));
    auto version = OwnedReply(extensions_->xcb_damage_query_version_reply(
        connection_, extensions_->xcb_damage_query_version(connection_, 1, 1), nullptr));
    if (fixes == nullptr || version == nullptr) {
        return;
    }
    damage_ = xcb_generate_id(connection_);
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        extensions_->xcb_damage_create_checked(connection_, damage_, screen_->root, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX));
    if (error != nullptr) {
        std::free(error);
        return;
    }
    hasDamage_ = true;
    // Computed only after creation succeeded, so the extension's data is known to be present.
    damageNotify_ = xcb_get_extension_data(connection_, extensions_->xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
}

// Without XFixes, hasPointer_ stays false, and the pointer is then neither fetched nor drawn.
void TX11ScreenSource::SetUpPointer()
{
    if (!HasExtension(&TXcbExtensions::xcb_xfixes_id)) {
        return;
    }
    auto version = OwnedReply(extensions_->xcb_xfixes_query_version_reply(
        connection_, extensions_->xcb_xfixes_query_version(connection_, 4, 0), nullptr));
    hasPointer_ = version != nullptr;
}

// Drains every queued event without waiting; events other than damage notifications are freed
// unread. A box counts when it overlaps the area. For an area at 100,100 of 200×100, a 10×10 box
// at 250,150 overlaps it, while one at 300,0 does not.
bool TX11ScreenSource::TakeDamage()
{
    bool touched = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // Clearing 0x80 drops the bit that marks events sent by another client, so those match
        // too.
        if ((event->response_type & ~0x80) == damageNotify_) {
            const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            const xcb_rectangle_t& drawn = notify->area;
            touched = touched || (drawn.x < area_.X + area_.Width && drawn.x + drawn.width > area_.X &&
                                  drawn.y < area_.Y + area_.Height && drawn.y + drawn.height > area_.Y);
        }
        std::free(event);
    }
    // A lost connection also ends the loop, with null, so it is checked here rather than read as
    // no damage.
    CheckConnection();
    if (touched) {
        // Emptied before the area is read: drawing from now on is reported again, and drawing
        // that the reading already shows at worst costs one more reading.
        extensions_->xcb_damage_subtract(connection_, damage_, XCB_NONE, XCB_NONE);
    }
    return touched;
}

// Compares the position and the cursor serial, which identifies the cursor image. A failed request
// keeps the old image and counts as no change.
bool TX11ScreenSource::TakePointer()
{
    auto cursor = OwnedReply(extensions_->xcb_xfixes_get_cursor_image_reply(
        connection_, extensions_->xcb_xfixes_get_cursor_image(connection_), nullptr));
    CheckConnection();
    if (cursor == nullptr) {
        return false;
    }
    const bool changed = cursor_ == nullptr || cursor->x != cursor_->x || cursor->y != cursor_->y ||
                         cursor->cursor_serial != cursor_->cursor_serial;
    // The newest reply is kept for DrawPointer and for the next comparison.
    cursor_ = std::move(cursor);
    return changed;
}

// When the segment is attached, the reply only confirms the copy, and the pixels are read from
// shared_ at offset 0; otherwise they come in the reply itself. Each pixel is turned from blue,
// green, red, unused into red, green, blue in shown_.
bool TX11ScreenSource::ReadScreen()
{
    const uint8_t* pixels = nullptr;
    // Declared outside the branch, so the pixels it owns stay valid through the loop below.
    TXcbReply<xcb_get_image_reply_t> image{nullptr, &std::free};
    if (segment_ != 0) {
        auto reply = OwnedReply(extensions_->xcb_shm_get_image_reply(
            connection_,
            extensions_->xcb_shm_get_image(connection_, screen_->root, static_cast<int16_t>(area_.X),
                                           static_cast<int16_t>(area_.Y), static_cast<uint16_t>(area_.Width),
                                           static_cast<uint16_t>(area_.Height), kAllPlanes, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                           segment_, 0),
            nullptr));
        pixels = reply != nullptr ? shared_ : nullptr;
    } else {
        image = OwnedReply(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, static_cast<int16_t>(area_.X),
                          static_cast<int16_t>(area_.Y), static_cast<uint16_t>(area_.Width),
                          static_cast<uint16_t>(area_.Height), kAllPlanes),
            nullptr));
        pixels = image != nullptr ? xcb_get_image_data(image.get()) : nullptr;
    }
    CheckConnection();
    if (pixels == nullptr) {
        throw EPlatformError("The X display refused to give the pictures of the screen");
    }
    bool changed = false;
    uint8_t* out = shown_.data();
    const size_t count = size_t(area_.Width) * area_.Height;
    // For example, the bytes 0x10, 0x20, 0x30, 0xFF become red 0x30, green 0x20, blue 0x10; the
    // fourth byte is ignored.
    for (size_t i = 0; i < count; ++i, pixels += kBytesPerPixel, out += 3) {
        const uint8_t red = pixels[2];
        const uint8_t green = pixels[1];
        const uint8_t blue = pixels[0];
        // Once a difference is found, the comparisons are skipped, but the copying goes on so that
        // shown_ holds the whole new reading.
        changed = changed || out[0] != red || out[1] != green || out[2] != blue;
        out[0] = red;
        out[1] = green;
        out[2] = blue;
    }
    return changed;
}

// Places the image so that its hot spot lands on the pointer, clipping whatever falls outside the
// area. The colours are blended over as out = source + out × (255 − alpha) / 255, rounded and
// capped at 255. For example, with alpha 128, source 64 and out 200, this gives 64 + (25400 + 127)
// / 255 = 64 + 100 = 164.
void TX11ScreenSource::DrawPointer(TScreenPicture& picture) const
{
    if (cursor_ == nullptr) {
        return;
    }
    // The image's pixels are ARGB with the colour already multiplied by the alpha.
    const uint32_t* image = extensions_->xcb_xfixes_get_cursor_image_cursor_image(cursor_.get());
    // For example, a pointer at 500,300 with its hot spot at 4,4, over an area at 100,100, draws
    // from 396,196 in area coordinates.
    const int left = cursor_->x - cursor_->xhot - area_.X;
    const int top = cursor_->y - cursor_->yhot - area_.Y;
    for (int row = 0; row < cursor_->height; ++row) {
        const int y = top + row;
        if (y < 0 || y >= area_.Height) {
            continue;
        }
        for (int column = 0; column < cursor_->width; ++column) {
            const int x = left + column;
            if (x < 0 || x >= area_.Width) {
                continue;
            }
            const uint32_t argb = image[size_t(row) * cursor_->width + column];
            const uint32_t alpha = argb >> 24;
            uint8_t* out = &picture.Rgb[(size_t(y) * area_.Width + x) * 3];
            const uint32_t source[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<uint8_t>(std::min<uint32_t>(255, source[c] + (out[c] * (255 - alpha) + 127) / 255));
            }
        }
    }
}

bool TX11ScreenSource::Grab(TScreenPicture& picture)
{
    // A round trip first: every damage report for drawing done until now is then in, so that a
    // change shows in this picture rather than the next.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // Without damage reports every call reads the area and compares.
    const bool drawn = !hasDamage_ || TakeDamage();
    const bool pointerMoved = hasPointer_ && TakePointer();
    // Starting from first_ makes the first picture go out even when the reading equals shown_'s
    // initial zeros.
    bool changed = first_;
    // With damage reports, an undamaged area is not read at all, and only a pointer change can
    // still give a picture.
    if (first_ || drawn) {
        changed = ReadScreen() || changed;
    }
    first_ = false;
    if (!changed && !pointerMoved) {
        return false;
    }
    picture.Width = area_.Width;
    picture.Height = area_.Height;
    picture.Rgb = shown_;
    if (hasPointer_) {
        DrawPointer(picture);
    }
    return true;
}

// A broken connection shows only through this flag and null replies. Checking it after each
// exchange turns it into an error rather than an empty result.
void TX11ScreenSource::CheckConnection() const
{
    if (xcb_connection_has_error(connection_)) {
        throw EPlatformError("The connection to the X display was lost");
    }
}

}  // namespace

// A failure in the constructor is thrown on to the caller, so no source is returned half set up.
std::unique_ptr<TScreenSource> OpenX11ScreenSource(const TCaptureTarget& target, TPointerDrawing pointer)
{
    return std::make_unique<TX11ScreenSource>(target, pointer);
}
