#pragma once

#include <cstdint>

class TEvent;

// Milliseconds since an arbitrary fixed point; never goes backwards (unlike the wall clock, which
// the user or NTP may move while an animation plays) and never wraps in practice.
int64_t GetTickCount();

// Suspends the calling thread for at least the given milliseconds; 0 only gives up the rest of
// the time slice to other ready threads.
void Sleep(int milliseconds);

// The time and the waiting of whatever keeps a schedule (playback). The program uses the system's
// clock; a test hands in a clock of its own, which it moves as it likes, so that a schedule is
// checked to the millisecond without waiting for it.
class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds, as GetTickCount counts them.
    virtual int64_t Now() = 0;
    virtual void Sleep(int milliseconds) = 0;
    // Waits until the event is signalled or the milliseconds have passed; true when signalled.
    virtual bool WaitFor(TEvent& event, int64_t milliseconds) = 0;
};

// GetTickCount, Sleep and the event's own wait.
TClock& SystemClock();
