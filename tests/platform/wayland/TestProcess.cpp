/*
 * Starts a program as a child whose standard input and output are pipes to this process, with
 * NAME=VALUE settings laid over the inherited environment. ReadLine buffers what the pipe yields
 * until a newline appears. WriteLine appends the newline. Stop sends SIGTERM and reaps the child,
 * and the destructor calls it before closing the pipes. ProgramExists looks for an executable name
 * in each PATH folder.
 */
#include "tests/platform/wayland/TestProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// Servers and the test portal start in well under a second; a loaded machine running sanitised
// tests side by side needs far more at times.
constexpr int kLineTimeoutMs = 30000;
// The exit status of a child that could not become the program.
constexpr int kCannotStart = 127;

// Keeps each inherited entry whose name, with its '=' included, starts no setting, then appends
// every setting; PATH=/x replaces an inherited PATH=/bin, but PATHX=1 does not, because the
// compared name is "PATH=".
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& settings)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string current = *entry;
        const std::string name = current.substr(0, current.find('=') + 1);
        bool replaced = false;
        for (const std::string& setting : settings) {
            replaced = replaced || setting.compare(0, name.size(), name) == 0;
        }
        if (!replaced) {
            merged.push_back(current);
        }
    }
    merged.insert(merged.end(), settings.begin(), settings.end());
    return merged;
}

// The pointers point into the strings' own buffers, so words must outlive them unchanged; the
// trailing null ends the list as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

TestProcess::TestProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    input_ = toChild[1];
    output_ = fromChild[0];
    // The test must not die when the program does and a line to it goes nowhere.
    signal(SIGPIPE, SIG_IGN);
    // Everything exec needs is built before fork, so the child does no allocation between fork and
    // exec.
    std::vector<std::string> words = command;
    std::vector<std::string> settings = MergedEnvironment(environment);
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(settings);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test killed by its time limit takes its servers with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would ever come, so the
        // child gives up at once.
        if (getppid() != parent) {
            _exit(kCannotStart);
        }
        // The dup2 copies carry no close-on-exec flag, so only standard input and output survive
        // exec while all four original pipe ends close.
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(kCannotStart);
    }
    // Dropping the child's ends lets a read see end of file once the program exits.
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        error_ = "can not start " + command[0] + ": " + std::strerror(errno);
        return;
    }
    pid_ = pid;
}

TestProcess::~TestProcess()
{
    Stop();
    if (input_ >= 0) {
        close(input_);
    }
    if (output_ >= 0) {
        close(output_);
    }
}

void TestProcess::Stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

std::string TestProcess::ReadLine()
{
    for (;;) {
        // pending_ keeps the bytes after the last returned newline, so several lines from one read
        // come back over successive calls.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        pollfd wait{output_, POLLIN, 0};
        // A timeout, a poll error or a missing pipe gives "", as does end of file below; an empty
        // line from the program looks the same.
        if (output_ < 0 || poll(&wait, 1, kLineTimeoutMs) <= 0) {
            return "";
        }
        char bytes[512];
        const ssize_t count = read(output_, bytes, sizeof bytes);
        if (count <= 0) {
            return "";
        }
        pending_.append(bytes, size_t(count));
    }
}

void TestProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (input_ >= 0) {
        [[maybe_unused]] const ssize_t written = write(input_, text.data(), text.size());
    }
}

bool ProgramExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        if (access((folders.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}
