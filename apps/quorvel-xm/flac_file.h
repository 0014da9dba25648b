// FLAC through libFLAC's stream encoder, writing to the output's stream: on a file the
// stream information at its start is rewritten at the end with the samples written (and
// their checksum); on a pipe it names the length expected. Built without libFLAC (the
// Windows program), nothing starts.
#pragma once
#include <cstdint>
#include <cstdio>

struct FlacEncoder;

bool flacBuiltIn();
// Starts an encoder of channels channels of bits bits at rate into file; null when it
// cannot (errno set where a write failed).
FlacEncoder* flacStart(std::FILE* file, bool seekable, int channels, int bits, uint32_t rate, uint64_t expectedFrames);
// Encodes frames of interleaved samples. False when a write failed (errno set).
bool flacWrite(FlacEncoder* flac, const int32_t* samples, uint32_t frames);
// Writes what is left and the stream information and frees the encoder; false when a
// write failed.
bool flacFinish(FlacEncoder* flac);
// Frees the encoder without finishing the stream.
void flacAbandon(FlacEncoder* flac);
