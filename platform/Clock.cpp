/*
 * Implements the tick count and sleeping on std::chrono's steady clock, and wraps them, with
 * TEvent's own wait, as the process-wide TClock.
 */
#include "platform/Clock.h"

#include "platform/TEvent.h"

#include <chrono>
#include <thread>

int64_t GetTickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(int milliseconds)
{
    // Zero or negative values only yield.
    if (milliseconds <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

class TSystemClock : public TClock {
public:
    int64_t Now() override { return GetTickCount(); }
    void Sleep(int milliseconds) override { ::Sleep(milliseconds); }
    bool WaitFor(TEvent& event, int64_t milliseconds) override
    {
        return event.WaitFor(milliseconds) == TWaitResult::wrSignaled;
    }
};

}  // namespace

TClock& SystemClock()
{
    // One shared instance, built on first use.
    static TSystemClock clock;
    return clock;
}
