/*
 * Keeps the signalled flag under one mutex and parks waiters on a condition variable; because the
 * flag is set under that lock, a waiter that checks it under the same lock cannot miss a set.
 */
#include "platform/TEvent.h"

#include <chrono>

TEvent::TEvent(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

void TEvent::SetEvent()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    if (manualReset_) {
        signal_.notify_all();
    } else {
        signal_.notify_one();
    }
}

void TEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

TWaitResult TEvent::WaitFor(int64_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto isSignalled = [this] { return signalled_; };
    if (timeoutMs < 0) {
        signal_.wait(lock, isSignalled);
    } else if (!signal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSignalled)) {
        return TWaitResult::wrTimeout;
    }
    // An auto-reset event consumes the signal here, so the next waiter blocks until another
    // SetEvent.
    if (!manualReset_) {
        signalled_ = false;
    }
    return TWaitResult::wrSignaled;
}
