// The browser backend's clock and sleeps. The counter is performance.now() in microseconds.
// The page's thread never blocks: there a sleep returns at once (the frame loop waits for the
// next animation frame instead, in pumpMessages). Any other thread really sleeps; the page
// has none (its music plays in the audio worklet).
#include <emscripten.h>
#include <emscripten/threading.h>
#include <time.h>

#include "platform/clock.h"

bool counterFrequency(uint64_t* countsPerSecond) {
  *countsPerSecond = 1000000;
  return true;
}

uint64_t counterValue() { return uint64_t(emscripten_get_now() * 1000.0); }

uint32_t tickCountMs() { return uint32_t(uint64_t(emscripten_get_now())); }

void sleepMs(uint32_t milliseconds) {
  // Blocking the page's thread would only stall the page: it gives up its time by
  // returning to the browser once per frame.
  if (emscripten_is_main_browser_thread()) return;
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  nanosleep(&wait, nullptr);
}
