// The samples in each format, and the writer over the WAV header, the FLAC encoder and
// raw bytes.
#include "apps/quorvel-xm/sound_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "apps/quorvel-xm/flac_file.h"
#include "apps/quorvel-xm/wav_file.h"

namespace {

// Writes interleaved stereo frames to a WAV, raw or FLAC output. soundOpen comes first and writes
// the header or starts the encoder; the two write functions then convert and store blocks of up to
// 1024 frames; soundClose or soundAbandon ends the output. Both writers add to `written`, from
// which soundClose corrects a WAV header and soundLengthExact judges whether the announced length
// came true. Failures are returned as false, and errno is kept across the cleanup for the caller's
// message.
constexpr uint32_t blockFrames = 1024;
constexpr uint32_t mostFrameBytes = 8;  // two 32-bit samples

// Stores the low byte first, as WAV requires, whatever the byte order of the machine. Higher bits
// are dropped: 0x1234 becomes 34 12.
void put16(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

// A negative sample passed as uint32_t keeps its two's complement bits, so the low 24 are right:
// -1 becomes FF FF FF.
void put24(uint8_t* at, uint32_t v) {
  put16(at, v);
  at[2] = uint8_t(v >> 16);
}

void put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

// A sample of -1.0 .. 1.0 as a whole number of `bits` bits, rounded to the nearest and
// held at the ends.
int32_t wholeSample(float value, int bits) {
  float scale = float(int32_t(1) << (bits - 1));
  float rounded = std::nearbyint(value * scale);
  // The positive end is one step shorter than the negative. For 16 bits the scale is 32768: 0.5
  // gives 16384, 1.0 would give 32768 and is held at 32767, and -1.0 gives -32768 exactly.
  if (rounded > scale - 1) return int32_t(scale) - 1;
  if (rounded < -scale) return -int32_t(scale);
  return int32_t(rounded);
}

int bitsOf(SampleType type) { return type == sampleS16 ? 16 : type == sampleS24 ? 24 : 32; }

// Used twice for a seekable WAV: by soundOpen with a length of 0 and by soundClose with the true
// one. Raw and FLAC outputs get nothing from here, and that counts as success.
bool writeHeader(SoundWriter& sound, uint64_t frames) {
  if (sound.format.container != containerWav) return true;
  uint8_t h[wavHeaderMost];
  uint32_t size = wavHeader(h, sound.format, sound.rate, frames);
  return std::fwrite(h, 1, size, sound.out.file) == size;
}

bool writeBytes(SoundWriter& sound, const uint8_t* bytes, uint32_t frames) {
  uint32_t frameBytes = soundFrameBytes(sound.format);
  // A block that is cut short adds nothing to `written`, so the count covers complete blocks
  // alone.
  if (std::fwrite(bytes, frameBytes, frames, sound.out.file) != frames) return false;
  sound.written += frames;
  return true;
}

}  // namespace

// For 24-bit stereo, 2 * 24 / 8 is 6 bytes.
uint32_t soundFrameBytes(const SoundFormat& format) { return uint32_t(format.channels * bitsOf(format.type) / 8); }

// 0 stands for no limit, so callers must test for it before comparing.
uint64_t soundMostFrames(const SoundFormat& format) {
  return format.container == containerWav ? wavMostFrames(format) : 0;
}

bool soundFlacBuiltIn() { return flacBuiltIn(); }

bool soundOpen(SoundWriter& sound, const char* path, bool replace, const SoundFormat& format, uint32_t rate,
               uint64_t expectedFrames) {
  // Clears what an earlier use left behind; a stale flac pointer would send the samples to the
  // wrong place.
  sound = SoundWriter{};
  sound.format = format;
  sound.rate = rate;
  sound.expected = expectedFrames;
  if (!outputOpen(sound.out, path, replace)) return false;
  bool ok = true;
  if (format.container == containerFlac) {
    sound.flac = flacStart(sound.out.file, sound.out.seekable, format.channels, bitsOf(format.type), rate, expectedFrames);
    ok = sound.flac != nullptr;
  } else {
    // A header that can be put right later claims nothing until then.
    ok = writeHeader(sound, sound.out.seekable ? 0 : expectedFrames);
  }
  if (ok) return true;
  // Cleaning up may change errno, and renderCommand reads it to say why the opening failed.
  int saved = errno;
  outputAbandon(sound.out);
  errno = saved;
  return false;
}

// Outside FLAC the samples go out as they are, so the format must be 16-bit stereo: writeBytes
// takes its frame size from the format, while this fills 4 bytes a frame. renderCommand checks for
// that before choosing this function.
bool soundWriteS16(SoundWriter& sound, const int16_t* samples, uint32_t frames) {
  uint8_t bytes[blockFrames * 4];
  int32_t whole[2 * blockFrames];
  while (frames > 0) {
    uint32_t n = frames < blockFrames ? frames : blockFrames;
    if (sound.flac) {
      // The encoder takes 32-bit integers, so the samples are widened with their values unchanged.
      for (uint32_t i = 0; i < n * 2; ++i) whole[i] = samples[i];
      if (!flacWrite(sound.flac, whole, n)) return false;
      sound.written += n;
    } else {
      for (uint32_t i = 0; i < n * 2; ++i) put16(bytes + 2 * i, uint16_t(samples[i]));
      if (!writeBytes(sound, bytes, n)) return false;
    }
    samples += 2 * n;
    frames -= n;
  }
  return true;
}

// The input is stereo even when the format is mono, so `samples` moves on by two values a frame
// whatever the output's channels.
bool soundWriteFloat(SoundWriter& sound, const float* samples, uint32_t frames) {
  const SoundFormat& f = sound.format;
  int bits = bitsOf(f.type);
  while (frames > 0) {
    uint32_t n = frames < blockFrames ? frames : blockFrames;
    float values[2 * blockFrames];
    uint32_t count = n * uint32_t(f.channels);
    for (uint32_t i = 0; i < n; ++i) {
      // Mono is the mean of both sides, not their sum, so two full-scale samples still fit: 0.8
      // and 0.4 give 0.6.
      if (f.channels == 1)
        values[i] = (samples[2 * i] + samples[2 * i + 1]) * 0.5f;
      else
        values[2 * i] = samples[2 * i], values[2 * i + 1] = samples[2 * i + 1];
    }
    if (f.container == containerFlac) {
      int32_t whole[2 * blockFrames];
      for (uint32_t i = 0; i < count; ++i) whole[i] = wholeSample(values[i], bits);
      if (!flacWrite(sound.flac, whole, n)) return false;
      sound.written += n;
    } else {
      uint8_t bytes[blockFrames * mostFrameBytes];
      for (uint32_t i = 0; i < count; ++i) {
        // Floats keep their exact bits and are not held at -1.0 and 1.0 as the whole-number
        // formats are. memcpy reads the bits without breaking the aliasing rules.
        if (f.type == sampleF32) {
          uint32_t word;
          std::memcpy(&word, &values[i], 4);
          put32(bytes + 4 * i, word);
        } else if (f.type == sampleS24) {
          put24(bytes + 3 * i, uint32_t(wholeSample(values[i], 24)));
        } else {
          put16(bytes + 2 * i, uint32_t(wholeSample(values[i], 16)));
        }
      }
      if (!writeBytes(sound, bytes, n)) return false;
    }
    samples += 2 * n;
    frames -= n;
  }
  return true;
}

bool soundClose(SoundWriter& sound) {
  bool ok = true;
  if (sound.flac) {
    // The encoder may still hold samples, so it finishes before the stream is flushed. The pointer
    // is cleared whatever the result, so that it is not used again.
    ok = flacFinish(sound.flac);
    sound.flac = nullptr;
  }
  ok = ok && std::fflush(sound.out.file) == 0;
  // The data is flushed before going back to the start, so the header claims the frames only after
  // they were written. It must come out as long as the first one, or it would overwrite samples.
  if (ok && sound.out.seekable && sound.format.container == containerWav)
    ok = std::fseek(sound.out.file, 0, SEEK_SET) == 0 && writeHeader(sound, sound.written) && std::fflush(sound.out.file) == 0;
  if (ok) return outputFinish(sound.out);
  int saved = errno;
  outputAbandon(sound.out);
  errno = saved;
  return false;
}

void soundAbandon(SoundWriter& sound) {
  // The encoder goes first because it was given the stream that outputAbandon then disposes of.
  // For WAV and raw the pointer passed is null.
  flacAbandon(sound.flac);
  sound.flac = nullptr;
  outputAbandon(sound.out);
}

// Raw output has no header to be wrong, and a seekable one can be corrected. In a pipe the first
// header stands: a render announced as 60 seconds and stopped after 5 gives false.
bool soundLengthExact(const SoundWriter& sound) {
  return sound.format.container == containerRaw || sound.out.seekable || sound.written == sound.expected;
}
