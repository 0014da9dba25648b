// The WAV file that quorvel-xm render writes: 16-bit stereo PCM at the rate asked for, into
// a file or standard output. A file's header claims no sound until the render is done and
// then names exactly what was written, so that no file ever claims more than it holds; a
// render that fails removes its file. A pipe cannot be rewritten: its header names the
// length expected from the start. Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>

struct WavWriter {
  FILE* file;
  const char* path;   // null: standard output
  bool seekable;      // the header can be rewritten at the end
  bool removable;     // a regular file: removed when the render fails (never a device)
  uint32_t rate;
  uint64_t expected;  // frames the render means to write
  uint64_t written;
};

// The most frames a WAV file's 32-bit sizes can name.
uint64_t wavMostFrames();
// Creates the file (path null: standard output) and writes its header. False with errno set.
bool wavOpen(WavWriter& wav, const char* path, uint32_t rate, uint64_t expectedFrames);
// Appends frames of interleaved left, right samples. False with errno set.
bool wavWrite(WavWriter& wav, const int16_t* samples, uint32_t frames);
// Names the frames written in the header (where it can be rewritten) and closes. False
// with errno set, a regular file then removed.
bool wavClose(WavWriter& wav);
// Closes and removes the file after a failure (standard output is only flushed).
void wavAbandon(WavWriter& wav);
// True when the header names exactly the frames written (always, once closed, for a file).
bool wavHeaderExact(const WavWriter& wav);
