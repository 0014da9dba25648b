// The terminal of the command-line programs: whether a stream is one, keys read one at a
// time as they are typed, its width, and the requests to stop (Ctrl-C, and the signals or
// console events that end a session). Main thread, except the stop handler (below).
#pragma once

// Standard input, output and error.
constexpr int terminalInput = 0;
constexpr int terminalOutput = 1;
constexpr int terminalError = 2;

// True when the stream is an interactive terminal (or console).
bool streamIsTerminal(int stream);

// Keys without Enter and without echo from the terminal on standard input, until
// terminalKeysEnd or the end of the program (a crash, and a stop with Ctrl-Z, give the
// terminal back as it was too). False when standard input is not a terminal. The terminal
// also learns the escape sequences that move the cursor and clear a line, where it needs
// telling.
bool terminalKeysBegin();
// The next byte typed, waiting at most waitMs for it; -1 when none came. The arrow keys
// arrive as the sequences ESC [ A, B, C and D on every system, Page Up and Page Down as
// ESC [ 5 ~ and ESC [ 6 ~.
int terminalReadByte(int waitMs);
// The terminal as it was before terminalKeysBegin. Harmless when it changed nothing.
void terminalKeysEnd();

// Ctrl-Z while the keys are taken does not stop the program at once: the program is told,
// so that it can quiet its sound device first (no device may be called from a signal
// handler). terminalSuspendAsked is true once for each Ctrl-Z; terminalSuspend then gives
// the terminal back as it was and stops the program as Ctrl-Z would, and returns once the
// program is continued (fg), the keys taken again. A program that takes the keys asks
// in its loop. On Windows Ctrl-Z is a key like the others, never asked.
bool terminalSuspendAsked();
void terminalSuspend();
// True once after the program was continued from a stop it did not ask for (SIGSTOP): the
// keys are taken again by then; what was drawn on the terminal may want drawing again.
bool terminalContinued();
// Columns of the terminal on standard output (80 when it cannot tell).
int terminalColumns();

// handler runs when the user or the system asks the program to stop, with the POSIX number
// of the request: SIGINT (Ctrl-C), SIGTERM or SIGHUP; on Windows Ctrl-C and Ctrl-Break come
// as SIGINT and the console's close, log-off and shut-down as SIGTERM. It runs in a signal
// handler or on a thread of the system's, so it may only set a flag; on Windows the
// process is given a few seconds to end after a close event.
using StopHandler = void (*)(int request);
void onStopRequest(StopHandler handler);
