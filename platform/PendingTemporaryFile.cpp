#include "platform/PendingTemporaryFile.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// The signals that end a program while it writes, and for which its temporary files are removed.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
// Files written at the same time (the frames of an export, say); more are still written safely,
// only not removed on a signal.
constexpr int kSlots = 16;
constexpr size_t kLongestPath = 4096;

// What the handlers read: fixed storage, so that nothing is allocated or locked in a handler.
struct TSlot {
    std::atomic<bool> used{false};
    char path[kLongestPath] = {};
};
std::array<TSlot, kSlots> slots;

std::mutex registration;  // guards the handlers' installation and the slots' filling
int pending = 0;
std::array<struct sigaction, kEndingSignals.size()> previous{};
std::array<bool, kEndingSignals.size()> installed{};

void RemovePendingFiles(int signalNumber)
{
    for (TSlot& slot : slots) {
        if (slot.used.load()) {
            unlink(slot.path);
        }
    }
    // End the program as the signal would have without us.
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (kEndingSignals[i] == signalNumber && installed[i]) {
            sigaction(signalNumber, &previous[i], nullptr);
        }
    }
    raise(signalNumber);
}

void InstallHandlers()
{
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction current {};
        sigaction(kEndingSignals[i], nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            installed[i] = false;  // an ignored signal ends nothing
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = &RemovePendingFiles;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESETHAND;
        installed[i] = sigaction(kEndingSignals[i], &handler, &previous[i]) == 0;
    }
}

void RestoreHandlers()
{
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (installed[i]) {
            sigaction(kEndingSignals[i], &previous[i], nullptr);
            installed[i] = false;
        }
    }
}

} // namespace

TPendingTemporaryFile::TPendingTemporaryFile(std::string path) : path_(std::move(path))
{
    if (path_.size() >= kLongestPath) {
        return;
    }
    const std::lock_guard<std::mutex> lock(registration);
    for (int i = 0; i < kSlots; ++i) {
        TSlot& slot = slots[static_cast<size_t>(i)];
        if (!slot.used.load()) {
            std::memcpy(slot.path, path_.c_str(), path_.size() + 1);
            slot.used.store(true);
            slot_ = i;
            break;
        }
    }
    if (slot_ >= 0 && pending++ == 0) {
        InstallHandlers();
    }
}

TPendingTemporaryFile::~TPendingTemporaryFile()
{
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
    Kept();
}

void TPendingTemporaryFile::Kept()
{
    if (slot_ < 0) {
        path_.clear();
        return;
    }
    const std::lock_guard<std::mutex> lock(registration);
    slots[static_cast<size_t>(slot_)].used.store(false);
    slot_ = -1;
    path_.clear();
    if (--pending == 0) {
        RestoreHandlers();
    }
}
