// Wakes the threads that sleep in the headless backend. Any thread.
#pragma once

// The headless sound device moves only when its driver moves it and when the player
// writes, so a thread that sleeps to wait for either would wait out its whole sleep on a
// machine that is done in a moment. The device calls this whenever it moved or a block was
// written: every sleepMs in progress ends, and a thread's next sleep after one in which
// something happened ends at once, so the sleeper looks again without waiting.
void headlessWake();
