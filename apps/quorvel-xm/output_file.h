// Where a render's bytes go, so that no file is lost: an existing regular file is replaced
// only when --force is given and an input never; a new or replaced file is written under a
// name of its own beside it and given its name only once the render is done, so that a
// render that fails leaves what was there; a device, a pipe and standard output are
// written as they are. Main thread only.
#pragma once
#include <cstdio>
#include <string>


struct Options;

struct OutputFile {
  std::FILE* file = nullptr;
  const char* path = nullptr;  // as given; null: standard output
  std::string temporary;       // written here, renamed to path when done; empty: in place
  bool replace = false;        // --force: an existing file may be replaced
  bool seekable = false;       // what was written can be rewritten (a header put right)
};

// Whether the render may write to options.output: false, the reason said on stderr, when
// it is an input, or an existing file without --force. (A module named as the older form's
// output, "render a.xm b.xm", is refused by its extension.)
bool outputAllowed(const Options& options);
// Opens the output (path null: standard output). False with errno set.
bool outputOpen(OutputFile& out, const char* path, bool replace);
// Flushes and closes; a file written beside its target takes the target's name. False with
// errno set, what was written removed and the target left as it was.
bool outputFinish(OutputFile& out);
// Closes and removes what was written after a failure (standard output is only flushed).
void outputAbandon(OutputFile& out);
// What was written is removed when the render fails (never a device's or a pipe's).
inline bool outputRemovable(const OutputFile& out) { return !out.temporary.empty(); }
