#pragma once

#include <string>
#include <vector>

// A program a test starts and talks to a line at a time: its standard input and output are
// pipes to the test, its errors go to the test's. It is stopped (SIGTERM) when the object goes, and
// when the test process dies (a test killed by its time limit leaves no servers behind).
class TestProcess {
public:
    // environment: NAME=VALUE settings on top of the test's own environment.
    TestProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment);
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Empty when the program runs, else why not.
    const std::string& Error() const { return error_; }
    // The next line the program writes, without its end; "" when it ends or writes nothing for
    // a long time (a broken test, not a slow machine).
    std::string ReadLine();
    void WriteLine(const std::string& line);
    // Stops the program now and waits for it.
    void Stop();

private:
    std::string error_;
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

// Whether a program of that name is on PATH.
bool ProgramExists(const std::string& name);
