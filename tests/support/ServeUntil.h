#pragma once

#include "platform/Clock.h"
#include "platform/TThread.h"

#include <cstdint>
#include <functional>

// Serves the requests other threads hand to the main thread (Synchronize) until done() or the
// deadline; false on the deadline. Deadlines are generous: the machines running the tests are
// shared and noisy.
inline bool ServeUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    const int64_t deadline = GetTickCount() + timeoutMs;
    while (!done()) {
        if (GetTickCount() > deadline) {
            return false;
        }
        CheckSynchronize(2);
    }
    return true;
}
