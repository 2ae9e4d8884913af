#pragma once

// Running a peer program (or flipvane-cli) from a benchmark: no shell, its reports kept out of the
// benchmark's table, and the processor time it used counted.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

struct QuietRun {
    int ExitStatus = -1;        // -1 when the program did not run or was ended by a signal
    double ProcessorMs = 0;     // user and system time together
};

// Runs argv[0] (looked up on PATH) with standard output, and standard error too unless
// keepErrors, going to /dev/null, and waits for it.
inline QuietRun RunQuietly(const std::vector<std::string>& argv, bool keepErrors = false)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!keepErrors) {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    QuietRun run;
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status)) {
        return run;
    }
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    run.ExitStatus = WEXITSTATUS(status);
    run.ProcessorMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return run;
}
