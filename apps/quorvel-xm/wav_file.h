// The WAV header: RIFF, the format chunk and the data chunk's head, little-endian. 16-bit
// samples are plain PCM (as every player reads them), 24-bit ones the extensible form
// (which names their bits and the speakers exactly), float ones IEEE float with the fact
// chunk that names their frames.
#pragma once
#include <cstdint>

#include "apps/quorvel-xm/sound_file.h"

constexpr uint32_t wavHeaderMost = 68;

// The header for frames of the format at rate into h (wavHeaderMost bytes at least);
// returns its length.
uint32_t wavHeader(uint8_t* h, const SoundFormat& format, uint32_t rate, uint64_t frames);
// The most frames a WAV file's 32-bit sizes can name.
uint64_t wavMostFrames(const SoundFormat& format);
