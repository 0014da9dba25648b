// quorvel pack: an issue folder written as one issue file.
#pragma once

// argv[0] is "pack". The exit code: 0 written, 2 a usage error or a folder with problems
// (listed), 1 the file could not be written (or is there already) or, for --web, the page
// to fill is missing.
int packCommand(int argc, char** argv);
