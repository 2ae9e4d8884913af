#pragma once

#include "tests/platform/wayland/TestProcess.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

// What a Wayland desktop offers a recorder, without the compositor: a private session bus
// (dbus-daemon, with no services to activate, so that no real portal answers on it) and a private
// PipeWire server, both in a fresh runtime folder, stopped when the object goes.
class WaylandTestSession {
public:
    WaylandTestSession();
    ~WaylandTestSession();
    WaylandTestSession(const WaylandTestSession&) = delete;
    WaylandTestSession& operator=(const WaylandTestSession&) = delete;

    // Set when a server program is not installed: the tests can not run here.
    const std::string& Missing() const { return missing_; }
    // Set when a server did not start.
    const std::string& Error() const { return error_; }

    // The session's settings (bus address, runtime folder, Wayland display), NAME=VALUE.
    const std::vector<std::string>& Environment() const { return environment_; }

private:
    void StartBus();
    void StartPipeWire();

    TempDir runtime_;
    std::string missing_;
    std::string error_;
    std::vector<std::string> environment_;
    std::unique_ptr<TestProcess> bus_;
    std::unique_ptr<TestProcess> pipewire_;
};

// Puts a session's settings into this process's environment for a scope, as a login on that
// desktop would have them, and takes them out again (an X display among them).
class SessionEnvironment {
public:
    explicit SessionEnvironment(const std::vector<std::string>& settings);
    ~SessionEnvironment();
    SessionEnvironment(const SessionEnvironment&) = delete;
    SessionEnvironment& operator=(const SessionEnvironment&) = delete;

private:
    struct Saved {
        std::string Name;
        bool Had;
        std::string Value;
    };
    std::vector<Saved> saved_;
};
