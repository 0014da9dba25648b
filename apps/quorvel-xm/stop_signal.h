// The requests to stop (Ctrl-C, SIGTERM, SIGHUP; on Windows the console's events) that
// render and play end on: a flag the main loop reads, set from the signal handler.
#pragma once
#include <csignal>

// The request's POSIX number once one came; 0 before.
extern volatile std::sig_atomic_t stopSignal;

// From here on a request to stop sets stopSignal instead of ending the program.
void catchStopSignals();
