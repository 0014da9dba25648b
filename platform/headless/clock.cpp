// The headless clock: it counts presented frames, so a run is the same however fast the
// machine is. Sleeps are real but short, so a player thread still gets to run.
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/headless/state.h"

// Divisible by every common frame rate (10, 12, 15, 20, 24, 25, 30, 50, 60, ...), so a
// pass is a whole number of counts.
constexpr uint64_t headlessCountsPerSecond = 7207200;

bool counterFrequency(uint64_t* countsPerSecond) {
  *countsPerSecond = headlessCountsPerSecond;
  return true;
}

uint64_t counterValue() {
  uint64_t fps = headless.framesPerSecond ? headless.framesPerSecond : 60;
  return uint64_t(headless.pumps) * (headlessCountsPerSecond / fps);
}

uint32_t tickCountMs() { return uint32_t(uint64_t(headless.pumps) * 1000 / (headless.framesPerSecond ? headless.framesPerSecond : 60)); }

void sleepMs(uint32_t milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
