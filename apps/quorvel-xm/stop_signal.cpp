// The stop flag, set by the terminal layer's handler.
#include "apps/quorvel-xm/stop_signal.h"

#include "platform/terminal.h"

volatile std::sig_atomic_t stopSignal = 0;

namespace {

void onStopSignal(int signal) { stopSignal = signal; }

}  // namespace

void catchStopSignals() { onStopRequest(onStopSignal); }
