#pragma once

// The conversation with the desktop portal (xdg-desktop-portal, over the session's D-Bus) that a
// program on Wayland goes through to record the screen: the compositor shows the user its own
// dialog to pick a monitor or a window, then hands over a PipeWire stream of it.

#include <cstdint>
#include <memory>

enum class TPortalSourceKind { Monitor, Window };
enum class TPortalCursor { Hidden, Embedded };

// The picture stream the desktop made for the recording.
struct TPortalStream {
    // The PipeWire node that sends the pictures.
    uint32_t Node = 0;
    // The picture's size as the portal announced it; 0 when it did not say.
    int Width = 0;
    int Height = 0;
};

// One screen-cast session. Creating it asks the portal for a session, the kind of source and the
// cursor, and starts it, which waits for the user's choice in the desktop's dialog (the calling
// thread's Qt events keep being handled meanwhile, where it has any). The desktop casts until the
// object goes. Throws EPlatformError with a message a user can act on: no portal or no backend
// for this desktop, the dialog cancelled, the portal refusing or going away.
class TPortalScreenCast {
public:
    TPortalScreenCast(TPortalSourceKind kind, TPortalCursor cursor);
    ~TPortalScreenCast();
    TPortalScreenCast(const TPortalScreenCast&) = delete;
    TPortalScreenCast& operator=(const TPortalScreenCast&) = delete;

    const TPortalStream& Stream() const;
    // A new connection to the PipeWire server that can see the stream's node (and nothing else,
    // for a sandboxed program): a file descriptor the caller owns.
    int OpenPipeWireRemote();

    struct TConversation;

private:
    std::unique_ptr<TConversation> conversation_;
};

// The message for a Wayland session where no portal answers.
extern const char* const kNoWaylandPortalMessage;
