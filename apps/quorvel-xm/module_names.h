// The names musicians leave in a module: each instrument's and each sample's, read from the
// file as a tracker lists them. XM has no song message of its own; these names are it.
#pragma once
#include <cstdio>

// Prints the instrument list of the XM file at path, numbered from 1 with each instrument's
// samples beneath it, the names turned from code page 437 into UTF-8. Prints nothing for a
// file it cannot walk (a version before 1.04, a file that cannot be seeked, a cut header).
void printModuleNames(const char* path, std::FILE* out);
