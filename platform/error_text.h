// The words for a system error number in the programs' messages, the same on every build.
// Called wherever a message says why a file could not be opened, read or written.
#pragma once

// The C libraries of the builds word some errors differently (glibc's "File name too
// long" is "Filename too long" in the browser's and in Windows' C library, "Input/output
// error" is "I/O error"), and a message must read the same on Linux, under wine and in the
// browser's tools. The errors a file's path or its writing can meet are worded here, in
// glibc's words; any other comes from the C library's strerror.
const char* errorText(int error);
