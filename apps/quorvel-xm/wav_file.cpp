// The WAV writer: RIFF header, PCM format chunk and the data chunk, little-endian.
#include "apps/quorvel-xm/wav_file.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t headerBytes = 44;
constexpr uint32_t bytesPerFrame = 4;  // two signed 16-bit samples, left first
constexpr uint32_t riffOverhead = 36;  // RIFF size = data bytes + 36
constexpr uint32_t blockFrames = 1024;

void put16(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

void header(uint8_t* h, uint32_t rate, uint64_t frames) {
  uint32_t dataBytes = uint32_t(frames * bytesPerFrame);
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, riffOverhead + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 2);
  put32(h + 24, rate);
  put32(h + 28, rate * bytesPerFrame);
  put16(h + 32, bytesPerFrame);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

bool writeHeader(WavWriter& wav, uint64_t frames) {
  uint8_t h[headerBytes];
  header(h, wav.rate, frames);
  return std::fwrite(h, 1, sizeof h, wav.out.file) == sizeof h;
}

}  // namespace

uint64_t wavMostFrames() { return (uint64_t(0xFFFFFFFF) - riffOverhead) / bytesPerFrame; }

bool wavOpen(WavWriter& wav, const char* path, bool replace, uint32_t rate, uint64_t expectedFrames) {
  wav = WavWriter{OutputFile{}, rate, expectedFrames, 0};
  if (!outputOpen(wav.out, path, replace)) return false;
  // A header that can be put right later claims nothing until then.
  if (writeHeader(wav, wav.out.seekable ? 0 : expectedFrames)) return true;
  int saved = errno;
  outputAbandon(wav.out);
  errno = saved;
  return false;
}

bool wavWrite(WavWriter& wav, const int16_t* samples, uint32_t frames) {
  uint8_t bytes[blockFrames * bytesPerFrame];
  while (frames > 0) {
    uint32_t n = frames < blockFrames ? frames : blockFrames;
    for (uint32_t i = 0; i < n * 2; ++i) put16(bytes + 2 * i, uint16_t(samples[i]));
    if (std::fwrite(bytes, bytesPerFrame, n, wav.out.file) != n) return false;
    wav.written += n;
    samples += 2 * n;
    frames -= n;
  }
  return true;
}

bool wavClose(WavWriter& wav) {
  bool ok = std::fflush(wav.out.file) == 0;
  if (ok && wav.out.seekable)
    ok = std::fseek(wav.out.file, 0, SEEK_SET) == 0 && writeHeader(wav, wav.written) && std::fflush(wav.out.file) == 0;
  if (ok) return outputFinish(wav.out);
  int saved = errno;
  outputAbandon(wav.out);
  errno = saved;
  return false;
}

void wavAbandon(WavWriter& wav) { outputAbandon(wav.out); }

bool wavHeaderExact(const WavWriter& wav) { return wav.out.seekable || wav.written == wav.expected; }
