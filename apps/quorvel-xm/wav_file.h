// The WAV file that quorvel-xm render writes: 16-bit stereo PCM at the rate asked for, into
// a file or standard output. A file's header claims no sound until the render is done and
// then names exactly what was written, so that no file ever claims more than it holds (where
// it is written and what a failure leaves: output_file.h). A pipe cannot be rewritten: its
// header names the length expected from the start. Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>

#include "apps/quorvel-xm/output_file.h"

struct WavWriter {
  OutputFile out;     // seekable: the header can be rewritten at the end
  uint32_t rate;
  uint64_t expected;  // frames the render means to write
  uint64_t written;
};

// The most frames a WAV file's 32-bit sizes can name.
uint64_t wavMostFrames();
// Creates the file (path null: standard output; replace: --force) and writes its header.
// False with errno set.
bool wavOpen(WavWriter& wav, const char* path, bool replace, uint32_t rate, uint64_t expectedFrames);
// Appends frames of interleaved left, right samples. False with errno set.
bool wavWrite(WavWriter& wav, const int16_t* samples, uint32_t frames);
// Names the frames written in the header (where it can be rewritten) and closes. False
// with errno set, what was written then removed.
bool wavClose(WavWriter& wav);
// Closes and removes the file after a failure (standard output is only flushed).
void wavAbandon(WavWriter& wav);
// True when the header names exactly the frames written (always, once closed, for a file).
bool wavHeaderExact(const WavWriter& wav);
