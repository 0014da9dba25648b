// The SDL sound device: SDL's audio callback copies from the looping buffer and counts the
// bytes it has taken; each block it finishes wakes the output thread through a semaphore.
// The callback runs on SDL's audio thread.
#include <SDL.h>

#include <atomic>
#include <cstring>

#include "platform/audio.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sound_trouble.h"

namespace {

struct SdlAudio {
  SDL_AudioDeviceID device = 0;
  const uint8_t* buffer = nullptr;  // set by the caller thread while the callback is locked out
  uint32_t bytes = 0;
  std::atomic<bool> queued{false};  // caller thread writes, callback reads
  std::atomic<uint64_t> played{0};  // callback writes, output thread reads
  std::atomic<uint8_t> marked[audioLoopBlocks];  // output thread sets, callback clears
  std::atomic<uint32_t> underruns{0};            // callback counts
  SDL_sem* blockDone = nullptr;  // made and destroyed by the caller thread; posted by the callback
};

SdlAudio audio;
char trouble[256];  // why the last audioOpen failed

// Keeps SDL's reason for the failure just met, in plain words.
void noteTrouble() { describeSoundTrouble(SDL_GetError(), SDL_getenv("SDL_AUDIODRIVER"), trouble, sizeof trouble); }

// SDL's audio thread: the next len bytes of the loop, or silence while nothing is queued.
void fillDevice(void*, Uint8* stream, int len) {
  if (!audio.queued.load(std::memory_order_acquire) || !audio.buffer || audio.bytes == 0) {
    std::memset(stream, 0, size_t(len));
    return;
  }
  uint64_t position = audio.played.load(std::memory_order_relaxed);
  uint32_t left = uint32_t(len);
  while (left > 0) {
    uint32_t offset = uint32_t(position % audio.bytes);
    uint32_t block = (offset / audioBlockBytes) % audioLoopBlocks;
    uint32_t inBlock = offset % audioBlockBytes;
    if (inBlock == 0 && audio.marked[block].load(std::memory_order_acquire) == 0)
      audio.underruns.fetch_add(1, std::memory_order_relaxed);
    uint32_t piece = audioBlockBytes - inBlock;
    if (piece > left) piece = left;
    std::memcpy(stream, audio.buffer + offset, piece);
    stream += piece;
    left -= piece;
    position += piece;
    if (inBlock + piece == audioBlockBytes) audio.marked[block].store(0, std::memory_order_relaxed);
  }
  audio.played.store(position, std::memory_order_release);
  // A block finished in this piece: the output thread may refill it. One post stands for
  // any number of blocks, as the thread refills all it finds played.
  if (position / audioBlockBytes != (position - uint64_t(len)) / audioBlockBytes && SDL_SemValue(audio.blockDone) == 0)
    SDL_SemPost(audio.blockDone);
}

// SDL's own log (the disk driver's warnings, say) stays off the terminal too.
void quietLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

bool audioOpen() {
  if (audio.device != 0) return false;
  trouble[0] = 0;
  SDL_LogSetOutputFunction(quietLog, nullptr);
  QuietStderr quiet;  // ALSA's complaints when there is no card
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    noteTrouble();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = int(audioFramesPerSecond);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = fillDevice;
  SDL_AudioSpec have{};
  audio.queued = false;
  audio.played = 0;
  audio.underruns = 0;
  for (auto& mark : audio.marked) mark = 0;
  audio.blockDone = SDL_CreateSemaphore(0);
  if (!audio.blockDone) {
    noteTrouble();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio.device == 0) {
    noteTrouble();
    SDL_DestroySemaphore(audio.blockDone);
    audio.blockDone = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

const char* audioTrouble() { return trouble; }

void audioPrepareLoop(const uint8_t* buffer, uint32_t bytes) {
  if (audio.device == 0) return;
  SDL_LockAudioDevice(audio.device);
  audio.buffer = buffer;
  audio.bytes = bytes - bytes % audioBlockBytes;
  SDL_UnlockAudioDevice(audio.device);
}

void audioQueueLoop() {
  if (audio.device == 0) return;
  SDL_LockAudioDevice(audio.device);
  audio.played.store(0);
  audio.queued.store(true, std::memory_order_release);
  SDL_UnlockAudioDevice(audio.device);
  SDL_PauseAudioDevice(audio.device, 0);
}

uint64_t audioBytesPlayed() { return audio.played.load(std::memory_order_acquire); }

void audioPause() {
  if (audio.device != 0) SDL_PauseAudioDevice(audio.device, 1);
}

void audioResume() {
  if (audio.device != 0 && audio.queued.load()) SDL_PauseAudioDevice(audio.device, 0);
}

void audioReset() {
  if (audio.device == 0) return;
  SDL_PauseAudioDevice(audio.device, 1);
  // Once the lock is held the callback is not running, and it will not touch the buffer
  // again while nothing is queued.
  SDL_LockAudioDevice(audio.device);
  audio.queued.store(false);
  audio.played.store(0);
  SDL_UnlockAudioDevice(audio.device);
}

void audioUnprepareLoop() {
  if (audio.device == 0) return;
  SDL_LockAudioDevice(audio.device);
  audio.buffer = nullptr;
  audio.bytes = 0;
  SDL_UnlockAudioDevice(audio.device);
}

void audioClose() {
  if (audio.device == 0) return;
  SDL_CloseAudioDevice(audio.device);
  audio.device = 0;
  SDL_DestroySemaphore(audio.blockDone);
  audio.blockDone = nullptr;
  audio.buffer = nullptr;
  audio.queued = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void audioBlockWritten(uint32_t block) { audio.marked[block % audioLoopBlocks].store(1, std::memory_order_release); }

uint32_t audioUnderruns() { return audio.underruns.load(); }

void audioAwaitBlock(uint32_t mostMs) {
  if (audio.blockDone)
    SDL_SemWaitTimeout(audio.blockDone, mostMs);
  else
    SDL_Delay(mostMs);
}

void audioWakeOutput() {
  if (audio.blockDone) SDL_SemPost(audio.blockDone);
}
