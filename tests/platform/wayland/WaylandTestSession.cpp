/*
 * Gives the Wayland tests a session of their own: a runtime folder with a D-Bus daemon and a
 * PipeWire server started from written configurations, and the NAME=VALUE settings that point
 * clients at them. The bus starts first because its address joins the settings PipeWire then
 * inherits, and the destructor stops PipeWire before the bus. An absent program stops setup before
 * anything starts; a failed start is kept as the error. SessionEnvironment puts settings into this
 * process's environment and restores the earlier values when it goes.
 */
#include "tests/platform/wayland/WaylandTestSession.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// A bus for this session only: no service folders (nothing is started on demand, so a portal
// installed on the machine stays out of the tests) and no limits a test could meet.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@RUNTIME@/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The least a PipeWire server needs to carry video between two clients: the native protocol,
// clients' nodes, the access check that lets clients in, links made on request, and a driver
// for the graph's clock. No devices and no session manager.
constexpr char kPipeWireConfig[] = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-access }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            priority.driver = 20000
        }
    }
]
)";

constexpr auto kServerStartWait = std::chrono::seconds(30);
constexpr auto kServerPoll = std::chrono::milliseconds(20);

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement containing from is not replaced
    // again; each "@RUNTIME@" becomes the folder path once.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // False when the file could not be opened or the stream failed while taking the text.
    return bool(file);
}

bool Accepts(const std::string& socketPath)
{
    // A failed socket call gives -1, so connect fails and the probe reports false; true means
    // something is listening on the path.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const bool accepted = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return accepted;
}

}  // namespace

WaylandTestSession::WaylandTestSession()
{
    // Stops at the first absent program, before any server starts, so the tests skip rather than
    // fail.
    for (const char* program : {"dbus-daemon", "pipewire"}) {
        if (!ProgramExists(program)) {
            missing_ = std::string(program) + " is not installed (scripts/deps.sh --test installs it)";
            return;
        }
    }
    environment_ = {"XDG_RUNTIME_DIR=" + runtime_.Path(), "PIPEWIRE_RUNTIME_DIR=" + runtime_.Path(),
                    "WAYLAND_DISPLAY=wayland-test", "XDG_SESSION_TYPE=wayland"};
    StartBus();
    if (error_.empty()) {
        StartPipeWire();
    }
}

WaylandTestSession::~WaylandTestSession()
{
    pipewire_.reset();
    bus_.reset();
}

void WaylandTestSession::StartBus()
{
    const std::string config = runtime_.File("bus.conf");
    if (!Write(config, Replaced(kBusConfig, "@RUNTIME@", runtime_.Path()))) {
        error_ = "can not write " + config;
        return;
    }
    bus_ = std::make_unique<TestProcess>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config, "--print-address=1"},
        std::vector<std::string>{});
    // With --print-address=1 the daemon writes its address as one line on standard output;
    // ReadLine gives "" if none comes within its time limit.
    const std::string address = bus_->Error().empty() ? bus_->ReadLine() : "";
    if (address.empty()) {
        error_ = "the test's session bus did not start " + bus_->Error();
        return;
    }
    environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
}

void WaylandTestSession::StartPipeWire()
{
    const std::string config = runtime_.File("pipewire.conf");
    if (!Write(config, kPipeWireConfig)) {
        error_ = "can not write " + config;
        return;
    }
    // Errors only: the server's warnings about real-time scheduling a container refuses are noise.
    std::vector<std::string> serverEnvironment = environment_;
    serverEnvironment.push_back("PIPEWIRE_DEBUG=1");
    pipewire_ = std::make_unique<TestProcess>(std::vector<std::string>{"pipewire", "-c", config}, serverEnvironment);
    const auto deadline = std::chrono::steady_clock::now() + kServerStartWait;
    // Polls until the socket named by core.name, in the folder PIPEWIRE_RUNTIME_DIR names, accepts
    // a connection; a process that could not be started ends the loop early.
    while (pipewire_->Error().empty() && !Accepts(runtime_.File("pipewire-0"))) {
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "the test's PipeWire server did not start";
            return;
        }
        std::this_thread::sleep_for(kServerPoll);
    }
    // Empty when the process was started, so success leaves error_ empty.
    error_ = pipewire_->Error();
}

SessionEnvironment::SessionEnvironment(const std::vector<std::string>& settings)
{
    // An X display would be no use to a recorder on this desktop.
    saved_.push_back({"DISPLAY", std::getenv("DISPLAY") != nullptr, ""});
    if (saved_.back().Had) {
        // The value is copied now, since the setenv calls below may replace the storage getenv's
        // pointer refers to.
        saved_.back().Value = std::getenv("DISPLAY");
    }
    unsetenv("DISPLAY");
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        const std::string name = setting.substr(0, equals);
        const char* value = std::getenv(name.c_str());
        // Each name's earlier state is copied into saved_ before setenv overwrites it with the
        // text after '='.
        saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
        setenv(name.c_str(), setting.c_str() + equals + 1, 1);
    }
}

SessionEnvironment::~SessionEnvironment()
{
    // Undoing last-first makes a name set twice end at its value from before the first setting:
    // with PATH=/bin and settings PATH=/x then PATH=/y, the saves are /bin then /x, and restoring
    // /x then /bin leaves /bin.
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
        if (saved->Had) {
            setenv(saved->Name.c_str(), saved->Value.c_str(), 1);
        } else {
            unsetenv(saved->Name.c_str());
        }
    }
}
