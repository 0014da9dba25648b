// clockSeconds over the backend's counter, with the tick-count fallback.
#include "platform/clock.h"

namespace {

enum ClockMode { clockUndecided, clockCounter, clockTicks };

struct ClockState {
  ClockMode mode;
  double secondsPerCount;
};

// Static storage starts zeroed, so mode begins as clockUndecided, the first enumerator, and the
// first clockSeconds call makes the choice.
ClockState clockState;

}  // namespace

double clockSeconds() {
  if (clockState.mode == clockUndecided) {
    uint64_t frequency = 0;
    if (counterFrequency(&frequency) && frequency != 0) {
      // At 10,000,000 counts per second this is 1e-7, so 25,000,000 counts read as 2.5 seconds.
      clockState.secondsPerCount = 1.0 / double(frequency);
      clockState.mode = clockCounter;
    } else {
      clockState.mode = clockTicks;
    }
  }
  if (clockState.mode == clockCounter) return double(counterValue()) * clockState.secondsPerCount;
  return double(tickCountMs()) * 0.001;
}
