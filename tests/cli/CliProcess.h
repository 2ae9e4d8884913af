#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

// What a run of flipvane-cli gave back.
struct CliRun {
    int ExitCode = -1;  // -1 when it crashed or did not end in time
    std::string Out;
    std::string Err;
};

// How a run is started beyond its arguments.
struct CliStart {
    QByteArray Input;                 // written to standard input, which is then closed
    std::function<void()> InChild;    // runs in the new process before the program starts
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    int TimeoutMs = 60000;
};

// Runs flipvane-cli (the one FLIPVANE_CLI names, else the one built with the tests) and waits for
// it to end.
inline CliRun RunCli(const QStringList& args, const CliStart& start = {})
{
    const char* path = std::getenv("FLIPVANE_CLI");
    QProcess process;
    process.setProcessEnvironment(start.Environment);
    if (start.InChild) {
        process.setChildProcessModifier(start.InChild);
    }
    process.start(QString::fromLocal8Bit(path != nullptr ? path : FLIPVANE_CLI_PATH), args);
    if (process.waitForStarted()) {
        process.write(start.Input);
        process.closeWriteChannel();
    }
    EXPECT_TRUE(process.waitForFinished(start.TimeoutMs));
    CliRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
