#pragma once

// The X11 extension libraries of screen recording (shared memory, damage reports, the pointer's
// image, monitors), loaded the first time a recording asks for them rather than when the program
// starts. Linked the ordinary way they are mapped and their symbols resolved on every start of the
// editor and of every flipvane-cli command, most of which never record (libxcb itself stays
// linked: Qt's display support needs it anyway).
//
// The functions and extension identities the recorder uses are reached through the table below;
// their types come from the libraries' own headers, so a use through the table is checked exactly
// as a direct one would be.

#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

// X(library, symbol) for every symbol used, by the library that exports it.
#define FLIPVANE_XCB_EXTENSION_SYMBOLS(X)               \
    X(damage, xcb_damage_id)                            \
    X(damage, xcb_damage_create_checked)                \
    X(damage, xcb_damage_destroy)                       \
    X(damage, xcb_damage_query_version)                 \
    X(damage, xcb_damage_query_version_reply)           \
    X(damage, xcb_damage_subtract)                      \
    X(randr, xcb_randr_id)                              \
    X(randr, xcb_randr_get_monitors)                    \
    X(randr, xcb_randr_get_monitors_monitors_iterator)  \
    X(randr, xcb_randr_get_monitors_reply)              \
    X(randr, xcb_randr_monitor_info_next)               \
    X(randr, xcb_randr_query_version)                   \
    X(randr, xcb_randr_query_version_reply)             \
    X(shm, xcb_shm_id)                                  \
    X(shm, xcb_shm_attach_checked)                      \
    X(shm, xcb_shm_detach)                              \
    X(shm, xcb_shm_get_image)                           \
    X(shm, xcb_shm_get_image_reply)                     \
    X(shm, xcb_shm_query_version)                       \
    X(shm, xcb_shm_query_version_reply)                 \
    X(xfixes, xcb_xfixes_id)                            \
    X(xfixes, xcb_xfixes_get_cursor_image)              \
    X(xfixes, xcb_xfixes_get_cursor_image_cursor_image) \
    X(xfixes, xcb_xfixes_get_cursor_image_reply)        \
    X(xfixes, xcb_xfixes_query_version)                 \
    X(xfixes, xcb_xfixes_query_version_reply)

struct TXcbExtensions {
#define FLIPVANE_XCB_POINTER(library, symbol) decltype(&::symbol) symbol = nullptr;
    FLIPVANE_XCB_EXTENSION_SYMBOLS(FLIPVANE_XCB_POINTER)
#undef FLIPVANE_XCB_POINTER
};

// Loads the extension libraries once; nullptr when one of them or of their symbols cannot be
// found (then the recorder does without the extensions, as with a server that lacks them). Safe
// to call from several threads.
const TXcbExtensions* LoadXcbExtensions();
