#pragma once

#include <exception>
#include <utility>

// Shows the exception being handled (call from inside a catch block) the way the application does:
// an EAbort ends the command silently, anything else reaches the application's error box.
void HandleException(std::exception_ptr error) noexcept;

// Runs a command under the application's error handling: Qt signals and slots are not meant to
// carry exceptions, so every handler a window wires is run through this.
template <typename Command>
void RunGuarded(Command&& command) noexcept
{
    try {
        std::forward<Command>(command)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}
