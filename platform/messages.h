// Where a window program's messages go: what it prints on standard output and error must
// reach the user however it was started. Called once, first thing in main.
#pragma once

// On Windows the viewer is a window program, which has no console of its own. Started
// from a console, it writes to that console wherever a stream is not already sent to a file
// or a pipe; started from the desktop, with nowhere to write, what it prints is kept and
// shown in a message box with this title when the program ends. Elsewhere the streams are
// already where the user looks, and nothing changes.
void programMessages(const char* title);
