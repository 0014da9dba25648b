// The headless sound device: a play position moved by the test (manual mode) or by the
// player's own writes (auto mode), and a recording of what was played.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/headless/audio_control.h"
#include "platform/headless/wake.h"

namespace {

struct HeadlessAudio {
  bool available = true;
  HeadlessAudioMode mode = headlessAudioManual;
  bool open = false;
  int openCount = 0;
  const uint8_t* buffer = nullptr;  // the registered loop
  uint32_t bytes = 0;
  std::atomic<bool> queued{false};  // written by the caller thread, read by the output thread
  std::atomic<bool> paused{false};  // likewise
  std::atomic<uint64_t> played{0};  // bytes played since queued; written by the side that plays
  std::atomic<uint8_t> marked[audioLoopBlocks];  // set by the output thread, cleared as played
  std::atomic<uint64_t> blocksWritten{0};        // output thread
  std::atomic<uint32_t> underruns{0};
  std::vector<int16_t> recording;                // appended by the side that plays
  std::atomic<uint64_t> recordedBytes{0};
  // Where the recording goes instead, when it is written as it is played. Set and closed
  // by the caller thread while nothing plays; written by the side that plays.
  std::FILE* wav = nullptr;
  int wavError = 0;  // errno of the first failed write, 0 while all went well
};

HeadlessAudio audio;

// Samples in the file are little-endian, whatever the machine's order.
void writeSamples(std::FILE* file, const uint8_t* bytes, uint32_t count) {
  uint8_t out[audioBlockBytes];
  while (count >= 2 && !audio.wavError) {
    uint32_t piece = count < sizeof out ? count & ~1u : uint32_t(sizeof out);
    for (uint32_t i = 0; i < piece; i += 2) {
      int16_t sample;
      std::memcpy(&sample, bytes + i, 2);
      out[i] = uint8_t(uint16_t(sample) & 0xFF);
      out[i + 1] = uint8_t(uint16_t(sample) >> 8);
    }
    if (std::fwrite(out, 1, piece, file) != piece) audio.wavError = errno ? errno : EIO;
    bytes += piece;
    count -= piece;
  }
}

void record(const uint8_t* bytes, uint32_t count) {
  if (audio.wav) {
    writeSamples(audio.wav, bytes, count);
    audio.recordedBytes.fetch_add(count & ~1u, std::memory_order_release);
    return;
  }
  size_t old = audio.recording.size();
  audio.recording.resize(old + count / 2);
  std::memcpy(audio.recording.data() + old, bytes, count & ~1u);
  audio.recordedBytes.store(uint64_t(audio.recording.size()) * 2, std::memory_order_release);
}

void putLittle(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int((value >> (8 * i)) & 0xFF), file);
}

void writeWavHeader(std::FILE* file, uint32_t dataBytes) {
  std::fwrite("RIFF", 1, 4, file);
  putLittle(file, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file);
  putLittle(file, 16, 4);
  putLittle(file, 1, 2);  // PCM
  putLittle(file, 2, 2);
  putLittle(file, audioFramesPerSecond, 4);
  putLittle(file, audioFramesPerSecond * audioBytesPerFrame, 4);
  putLittle(file, audioBytesPerFrame, 2);
  putLittle(file, 16, 2);
  std::fwrite("data", 1, 4, file);
  putLittle(file, dataBytes, 4);
}

}  // namespace

const char* audioTrouble() { return audio.available ? "" : "the headless sound device is switched off"; }

bool audioOpen() {
  if (!audio.available || audio.open) return false;
  audio.open = true;
  ++audio.openCount;
  audio.buffer = nullptr;
  audio.bytes = 0;
  audio.queued = false;
  audio.paused = false;
  audio.played = 0;
  for (auto& mark : audio.marked) mark = 0;
  audio.blocksWritten = 0;
  audio.underruns = 0;
  return true;
}

void audioPrepareLoop(const uint8_t* buffer, uint32_t bytes) {
  audio.buffer = buffer;
  audio.bytes = bytes;
}

void audioQueueLoop() {
  if (!audio.open || !audio.buffer || audio.bytes == 0) return;
  audio.played.store(audio.mode == headlessAudioAuto ? audioBlockBytes : 0);
  audio.queued.store(true);
}

uint64_t audioBytesPlayed() { return audio.played.load(std::memory_order_acquire); }

void audioPause() {
  if (audio.open) audio.paused = true;
}

void audioResume() {
  if (audio.open) audio.paused = false;
}

void audioReset() {
  audio.queued = false;
  audio.paused = false;
  audio.played = 0;
}

void audioUnprepareLoop() {
  audio.buffer = nullptr;
  audio.bytes = 0;
}

void audioClose() {
  audio.open = false;
  audio.queued = false;
  audio.buffer = nullptr;
}

void audioBlockWritten(uint32_t block) {
  if (!audio.open) return;
  block %= audioLoopBlocks;
  audio.marked[block].store(1, std::memory_order_release);
  audio.blocksWritten.fetch_add(1, std::memory_order_release);
  if (audio.mode != headlessAudioAuto || !audio.buffer) {
    headlessWake();
    return;
  }
  // Auto mode: the block is recorded as it is written, and a playing device moves on by
  // one block, which lets the player write the next.
  if (uint64_t(block + 1) * audioBlockBytes <= audio.bytes) record(audio.buffer + block * audioBlockBytes, audioBlockBytes);
  audio.marked[block].store(0, std::memory_order_relaxed);
  if (audio.queued.load() && !audio.paused.load()) audio.played.fetch_add(audioBlockBytes, std::memory_order_release);
  headlessWake();
}

uint32_t audioUnderruns() { return audio.underruns.load(); }

// The first sleep ends at once on the wake of the thread's own writes; the second waits up
// to 5 ms for the device to move. In auto mode the device moves only with the writes, so
// the thread writes one block each 5 ms: the pace at which the tools that poll the
// recording (render_module) stop it at the same block every run.
void audioAwaitBlock(uint32_t) {
  constexpr uint32_t lookMs = 5;
  sleepMs(lookMs);
  sleepMs(lookMs);
}

void audioWakeOutput() { headlessWake(); }

void headlessAudioReset() {
  audio.available = true;
  audio.mode = headlessAudioManual;
  audio.recording.clear();
  audio.recordedBytes = 0;
  if (audio.wav) std::fclose(audio.wav);  // a file never finished keeps its sizes of 0
  audio.wav = nullptr;
  audio.openCount = 0;
  audio.blocksWritten = 0;
  audio.underruns = 0;
}

void headlessAudioSetAvailable(bool available) { audio.available = available; }
void headlessAudioSetMode(HeadlessAudioMode mode) { audio.mode = mode; }

void headlessAudioAdvance(uint32_t bytes) {
  if (!audio.open || !audio.queued || audio.paused || !audio.buffer || audio.bytes == 0) return;
  uint64_t position = audio.played.load(std::memory_order_relaxed);
  while (bytes > 0) {
    uint32_t offset = uint32_t(position % audio.bytes);
    uint32_t block = (offset / audioBlockBytes) % audioLoopBlocks;
    uint32_t inBlock = offset % audioBlockBytes;
    if (inBlock == 0 && audio.marked[block].load(std::memory_order_acquire) == 0) audio.underruns.fetch_add(1);
    uint32_t piece = audioBlockBytes - inBlock;
    if (piece > bytes) piece = bytes;
    record(audio.buffer + offset, piece);
    position += piece;
    bytes -= piece;
    if (inBlock + piece == audioBlockBytes) audio.marked[block].store(0, std::memory_order_relaxed);
  }
  audio.played.store(position, std::memory_order_release);
  headlessWake();
}

uint64_t headlessAudioBlocksWritten() { return audio.blocksWritten.load(std::memory_order_acquire); }
uint64_t headlessAudioRecordedBytes() { return audio.recordedBytes.load(std::memory_order_acquire); }
void headlessAudioReserve(uint64_t bytes) { audio.recording.reserve(audio.recording.size() + bytes / 2); }
const int16_t* headlessAudioRecording() { return audio.recording.data(); }

bool headlessAudioWriteWav(const char* path) {
  if (audio.recording.size() * 2 > headlessWavMaxDataBytes) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  writeWavHeader(file, uint32_t(audio.recording.size() * 2));
  for (int16_t sample : audio.recording) putLittle(file, uint16_t(sample), 2);
  bool good = std::ferror(file) == 0;
  return std::fclose(file) == 0 && good;
}

bool headlessAudioRecordToWav(const char* path) {
  if (audio.wav) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  // Sizes of 0 until the end: a run that never finishes leaves a file that claims nothing.
  writeWavHeader(file, 0);
  if (std::ferror(file)) {
    int error = errno;
    std::fclose(file);
    errno = error;
    return false;
  }
  audio.wav = file;
  audio.wavError = 0;
  audio.recordedBytes = 0;
  return true;
}

bool headlessAudioFinishWav() {
  std::FILE* file = audio.wav;
  if (!file) return false;
  audio.wav = nullptr;
  uint64_t dataBytes = audio.recordedBytes.load();
  int error = audio.wavError;
  if (!error && dataBytes > headlessWavMaxDataBytes) error = EFBIG;
  if (!error && (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)) error = errno;
  if (!error) {
    writeWavHeader(file, uint32_t(dataBytes));
    if (std::fflush(file) != 0 || std::ferror(file)) error = errno ? errno : EIO;
  }
  if (std::fclose(file) != 0 && !error) error = errno;
  errno = error;
  return error == 0;
}

bool headlessAudioIsOpen() { return audio.open; }
bool headlessAudioIsQueued() { return audio.queued; }
bool headlessAudioIsPaused() { return audio.paused; }
int headlessAudioOpenCount() { return audio.openCount; }
