// The sound file that quorvel-xm render writes: WAV, FLAC or raw PCM, 16- or 24-bit whole
// samples or 32-bit float, stereo or mono, into a file or standard output. A file's length
// is named only once the render is done, so that no file ever claims more than it holds
// (where it is written and what a failure leaves: output_file.h); a pipe cannot be
// rewritten: its header names the length expected from the start. Main thread only.
#pragma once
#include <cstdint>

#include "apps/quorvel-xm/output_file.h"

enum SoundContainer { containerWav, containerFlac, containerRaw };
enum SampleType { sampleS16, sampleS24, sampleF32 };

struct SoundFormat {
  SoundContainer container = containerWav;
  SampleType type = sampleS16;
  int channels = 2;  // 2: left, right; 1: the two mixed
};

// The bytes one frame takes in WAV and raw files.
uint32_t soundFrameBytes(const SoundFormat& format);
// The most frames the format can name (a WAV file's 32-bit sizes); 0: no limit.
uint64_t soundMostFrames(const SoundFormat& format);
// Whether this program writes FLAC (the Windows program does not).
bool soundFlacBuiltIn();

struct FlacEncoder;

struct SoundWriter {
  OutputFile out;
  SoundFormat format;
  uint32_t rate = 0;
  uint64_t expected = 0;  // frames the render means to write
  uint64_t written = 0;
  FlacEncoder* flac = nullptr;
};

// Creates the file (path null: standard output; replace: --force) and writes its header.
// False with errno set (0 when the FLAC encoder would not start).
bool soundOpen(SoundWriter& sound, const char* path, bool replace, const SoundFormat& format, uint32_t rate,
               uint64_t expectedFrames);
// Appends frames of interleaved left, right samples, 16-bit (the format must be 16-bit
// stereo: written as they are) or -1.0 .. 1.0 (any format). False with errno set.
bool soundWriteS16(SoundWriter& sound, const int16_t* samples, uint32_t frames);
bool soundWriteFloat(SoundWriter& sound, const float* samples, uint32_t frames);
// Names the frames written (where the file can be rewritten) and closes. False with errno
// set, what was written then removed.
bool soundClose(SoundWriter& sound);
// Closes and removes what was written after a failure (standard output is only flushed).
void soundAbandon(SoundWriter& sound);
// True when the file names exactly the frames written (always, once closed, for a file).
bool soundLengthExact(const SoundWriter& sound);
