// The headless clock: it counts presented frames, so a run is the same however fast the
// machine is. Sleeps are real but short, so a player thread still gets to run, and they end
// early when the sound device moves or the player writes (headlessWake).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/headless/state.h"
#include "platform/headless/wake.h"

namespace {

std::mutex wakeLock;
std::condition_variable wakeSignal;
uint64_t wakes = 0;  // headlessWake calls so far, under wakeLock
// What wakes stood at when this thread's last sleep began. A loop that sleeps before it
// looks (the player's) would otherwise sleep through a wake that came while it was busy.
thread_local uint64_t wakesAtLastSleep = 0;

}  // namespace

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
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock<std::mutex> lock(wakeLock);
  uint64_t before = wakesAtLastSleep;
  uint64_t seen = wakesAtLastSleep = wakes;
  if (seen != before) return;  // something happened since the last sleep began: look again now
  wakeSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return wakes != seen; });
}

void headlessWake() {
  {
    std::lock_guard<std::mutex> lock(wakeLock);
    ++wakes;
  }
  wakeSignal.notify_all();
}
