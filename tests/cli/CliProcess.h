#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// What a run of flipvane-cli gave back.
struct CliRun {
    int ExitCode = -1;  // -1 when it crashed or did not end in time
    std::string Out;
    std::string Err;
};

// Runs flipvane-cli (the one FLIPVANE_CLI names, else the one built with the tests) and waits for
// it to end.
inline CliRun RunCli(const QStringList& args, int timeoutMs = 60000)
{
    const char* path = std::getenv("FLIPVANE_CLI");
    QProcess process;
    process.start(QString::fromLocal8Bit(path != nullptr ? path : FLIPVANE_CLI_PATH), args);
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    CliRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
