#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point; never goes backwards (unlike the wall clock, which
// the user or NTP may move while an animation plays) and never wraps in practice.
int64_t GetTickCount();

// Suspends the calling thread for at least the given milliseconds; 0 only gives up the rest of
// the time slice to other ready threads.
void Sleep(int milliseconds);
