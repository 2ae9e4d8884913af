#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

// A temporary folder that also holds the settings file while it exists: FLIPVANE_CONFIG_DIR points
// to it, so that a test neither reads nor leaves the user's default.cfg. Made in a test's init()
// and dropped in its cleanup(); the variable goes with the folder, even when a check failed.
class TestConfigDir : public QTemporaryDir {
public:
    TestConfigDir() { qputenv("FLIPVANE_CONFIG_DIR", path().toUtf8()); }
    ~TestConfigDir() { qunsetenv("FLIPVANE_CONFIG_DIR"); }
    TestConfigDir(const TestConfigDir&) = delete;
    TestConfigDir& operator=(const TestConfigDir&) = delete;
};
