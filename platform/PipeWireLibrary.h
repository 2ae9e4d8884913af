#pragma once

// PipeWire, loaded the first time a recording on a Wayland desktop asks for it rather than when
// the program starts. Linked the ordinary way it is mapped and its symbols resolved on every start
// of the editor and of every flipvane-cli command, most of which never record.
//
// The functions the screen source calls are reached through the table below; their types come
// from PipeWire's own headers, so a call through the table is checked exactly as a direct call
// would be. (What the headers define inline, the SPA helpers and the interface methods such as
// pw_core_add_listener, needs no table.)

#include <pipewire/pipewire.h>

// X(function) for every function used.
#define FLIPVANE_PIPEWIRE_FUNCTIONS(X) \
    X(pw_context_connect_fd)           \
    X(pw_context_destroy)              \
    X(pw_context_new)                  \
    X(pw_core_disconnect)              \
    X(pw_init)                         \
    X(pw_properties_new)               \
    X(pw_proxy_destroy)                \
    X(pw_stream_add_listener)          \
    X(pw_stream_connect)               \
    X(pw_stream_dequeue_buffer)        \
    X(pw_stream_destroy)               \
    X(pw_stream_new)                   \
    X(pw_stream_queue_buffer)          \
    X(pw_stream_update_params)         \
    X(pw_thread_loop_destroy)          \
    X(pw_thread_loop_get_loop)         \
    X(pw_thread_loop_lock)             \
    X(pw_thread_loop_new)              \
    X(pw_thread_loop_start)            \
    X(pw_thread_loop_stop)             \
    X(pw_thread_loop_unlock)

struct TPipeWire {
#define FLIPVANE_PIPEWIRE_POINTER(function) decltype(&::function) function = nullptr;
    FLIPVANE_PIPEWIRE_FUNCTIONS(FLIPVANE_PIPEWIRE_POINTER)
#undef FLIPVANE_PIPEWIRE_POINTER
};

// Loads the library of the PipeWire version the program was built with, once; nullptr when it or
// one of the functions cannot be found (then no Wayland desktop can be recorded). Safe to call
// from several threads.
const TPipeWire* LoadPipeWire();

// The loaded table, for code that runs only after LoadPipeWire succeeded (a screen source exists
// only after it was opened through it).
const TPipeWire& PipeWire();
