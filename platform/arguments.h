// The program's arguments as UTF-8 text. Called once, first thing in main.
#pragma once

// Replaces argc and argv by the arguments in UTF-8. On Windows they come from the wide
// command line, so that a path in any language reaches the program whole; elsewhere they
// are already the bytes the user typed and stay as they are. The strings live for the
// whole run.
void programArguments(int* argc, char*** argv);
