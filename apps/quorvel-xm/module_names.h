// The names musicians leave in a module: each instrument's and each sample's, read from the
// file as a tracker lists them. XM has no song message of its own; these names are it.
#pragma once
#include <cstdio>

// Prints the instrument list of the XM file at path, numbered from 1 with each instrument's
// samples beneath it, the names turned from code page 437 into UTF-8. Prints nothing for a
// file it cannot walk (a version before 1.04, a file that cannot be seeked, a cut header).
void printModuleNames(const char* path, std::FILE* out);

// The same list as JSON, a member written after an object's others:
// ,"names":[{"instrument":"...","samples":["...",...]},...]; empty for a file it cannot walk.
void printModuleNamesJson(const char* path, std::FILE* out);

// text as a JSON string, quoted and escaped (text is UTF-8).
void printJsonString(const char* text, std::FILE* out);
