#pragma once

#include "platform/TObject.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

enum class TWaitResult { wrSignaled, wrTimeout };

// Wait without a time limit.
constexpr int64_t INFINITE = -1;

// A signal one thread gives and another waits for. An auto-reset event lets exactly one wait pass
// per SetEvent and is unsignalled again afterwards; a manual-reset event stays signalled until
// ResetEvent. A SetEvent given while nobody waits is kept, so a wake-up is never lost between a
// waiter's last check and its wait.
class TEvent : public TObject {
public:
    explicit TEvent(bool manualReset = false, bool initialState = false);
    const char* ClassName() const override { return "TEvent"; }

    void SetEvent();
    void ResetEvent();

    // Waits until the event is signalled or timeoutMs milliseconds have passed (INFINITE: no limit).
    TWaitResult WaitFor(int64_t timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool manualReset_;
    bool signalled_;
};
