// Time: the monotonic clock the viewer times its start-up phases with, and sleeps.
// Any thread may call these.
#pragma once
#include <cstdint>

// Seconds since an arbitrary origin, used only through differences. Built on the
// high-resolution counter when the backend has one, else on the millisecond tick count;
// the choice is made on the first call and kept.
double clockSeconds();

// Backend primitives behind clockSeconds.
bool counterFrequency(uint64_t* countsPerSecond);  // false: no high-resolution counter
uint64_t counterValue();
uint32_t tickCountMs();  // wraps after 49.7 days, like the system's tick count

// Gives up the processor for about that many milliseconds (0 yields the time slice).
void sleepMs(uint32_t milliseconds);
