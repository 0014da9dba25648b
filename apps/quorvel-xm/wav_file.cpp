// The WAV header's fields.
#include "apps/quorvel-xm/wav_file.h"

#include <cstring>

namespace {

// Builds a WAV header in the caller's buffer from the sample format, rate and frame count.
// wavHeader writes the fields in file order, while headerBytes works out the same layout's length
// for the size fields and for wavMostFrames, so a change to one must be matched in the other.
constexpr uint32_t plainFormatBytes = 16;
constexpr uint32_t extensibleFormatBytes = 40;
constexpr uint32_t floatFormatBytes = 18;  // the plain fields and an empty extension
constexpr uint32_t factBytes = 12;         // "fact", its size, the frames
constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;
constexpr uint32_t speakersStereo = 0x3;  // front left, front right
constexpr uint32_t speakersMono = 0x4;    // front centre
// The rest of the sub-format's identifier after its first two bytes (the format tag).
constexpr uint8_t subFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void put16(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

// Low half first; put16 drops the bits above 16, so v needs no mask.
void put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

bool extensible(const SoundFormat& format) { return format.type == sampleS24; }
bool isFloat(const SoundFormat& format) { return format.type == sampleF32; }

uint32_t formatBytes(const SoundFormat& format) {
  return extensible(format) ? extensibleFormatBytes : isFloat(format) ? floatFormatBytes : plainFormatBytes;
}

// RIFF head, format chunk head and body, fact chunk for float, data head: 44 bytes for 16-bit, 58
// for float, 68 for 24-bit, which wavHeaderMost must cover.
uint32_t headerBytes(const SoundFormat& format) { return 12 + 8 + formatBytes(format) + (isFloat(format) ? factBytes : 0) + 8; }

}  // namespace

uint32_t wavHeader(uint8_t* h, const SoundFormat& format, uint32_t rate, uint64_t frames) {
  uint32_t frameBytes = soundFrameBytes(format);
  // Wraps modulo 2^32 without a check here, so frames must not exceed wavMostFrames.
  uint32_t dataBytes = uint32_t(frames * frameBytes);
  uint32_t size = headerBytes(format);
  uint32_t bits = format.type == sampleS16 ? 16 : format.type == sampleS24 ? 24 : 32;
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, size - 8 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, formatBytes(format));
  put16(h + 20, extensible(format) ? formatExtensible : isFloat(format) ? formatFloat : formatPcm);
  put16(h + 22, uint32_t(format.channels));
  put32(h + 24, rate);
  put32(h + 28, rate * frameBytes);
  put16(h + 32, frameBytes);
  put16(h + 34, bits);
  // The 12-byte RIFF head, 8-byte chunk head and 16 plain format bytes end here.
  uint8_t* at = h + 36;
  if (extensible(format)) {
    put16(at, 22);    // the extension's size
    put16(at + 2, bits);  // every bit of the container holds sound
    put32(at + 4, format.channels == 1 ? speakersMono : speakersStereo);
    put16(at + 8, formatPcm);
    std::memcpy(at + 10, subFormatTail, sizeof subFormatTail);
    at += 24;
  }
  if (isFloat(format)) {
    put16(at, 0);  // no extension
    std::memcpy(at + 2, "fact", 4);
    put32(at + 6, 4);
    put32(at + 10, uint32_t(frames));
    at += 14;
  }
  std::memcpy(at, "data", 4);
  put32(at + 4, dataBytes);
  return size;
}

// The RIFF size is the tighter limit, as it also counts the header less its first 8 bytes: 16-bit
// stereo at 4 bytes a frame gives (4294967295 - 36) / 4 = 1073741814 frames.
uint64_t wavMostFrames(const SoundFormat& format) {
  return (uint64_t(0xFFFFFFFF) - (headerBytes(format) - 8)) / soundFrameBytes(format);
}
