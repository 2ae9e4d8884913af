#pragma once

// The main of a benchmark program that drives the editor's window: offscreen unless the caller
// chose a display, with settings read from and written to a folder of the run's own.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QString>

namespace bench {

inline int RunEditorBenchmarks(int argc, char** argv, const char* settingsFolder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QString settings = QDir::temp().filePath(settingsFolder);
    QDir().mkpath(settings);
    qputenv("FLIPVANE_CONFIG_DIR", settings.toUtf8());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
