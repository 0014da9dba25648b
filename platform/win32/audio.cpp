// The WinMM sound device: the ring is one buffer marked as both the first and the last of
// a loop that repeats 4294967295 times, and waveOutGetPosition in bytes is the play
// position. The system reports the position as a 32-bit count; it is widened here, since
// the caller's count must not wrap. WinMM tells nothing about block boundaries, so the
// underrun check runs as the position is asked for: a block the position has entered
// since the last query that was not marked written since it was last played counts once.
// Nor does it say when a block is done: the output thread sleeps until the position is due
// to reach the next block's start.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdio>

#include "platform/audio.h"

namespace {

struct WinmmAudio {
  HWAVEOUT device = nullptr;  // caller thread
  WAVEHDR header{};           // the looping buffer, prepared or not
  bool prepared = false;
  std::atomic<bool> queued{false};  // caller thread writes, output thread reads
  std::atomic<uint64_t> played{0};          // widened position of the last query
  std::atomic<uint64_t> blocksEntered{0};   // blocks the position has entered so far
  std::atomic<bool> checking{false};        // one query at a time does the bookkeeping
  std::atomic<uint8_t> marked[audioLoopBlocks];  // output thread sets, queries clear
  std::atomic<uint32_t> underruns{0};
  HANDLE wake = nullptr;  // audioWakeOutput ends the output thread's sleep; caller thread makes it
};

WinmmAudio audio;

void forgetPosition() {
  audio.played.store(0);
  audio.blocksEntered.store(0);
}

// The bookkeeping for a new position: marks of the blocks that have been played are
// cleared, and each block newly entered is checked.
void followBlocks(uint64_t bytes) {
  bool expected = false;
  if (!audio.checking.compare_exchange_strong(expected, true)) return;
  uint64_t current = bytes / audioBlockBytes + 1;  // blocks entered, the current one included
  uint64_t entered = audio.blocksEntered.load();
  if (current > entered) {
    // Past more than a ring's worth at once only the last ring is looked at.
    if (current - entered > audioLoopBlocks) entered = current - audioLoopBlocks;
    for (uint64_t b = entered; b < current; ++b) {
      uint32_t slot = uint32_t(b % audioLoopBlocks);
      if (b > 0) audio.marked[(b - 1) % audioLoopBlocks].store(0);  // the block before has been played
      if (audio.marked[slot].load() == 0) audio.underruns.fetch_add(1);
    }
    audio.blocksEntered.store(current);
  }
  audio.checking.store(false);
}

}  // namespace

namespace {
char trouble[160];  // why the last audioOpen failed
}  // namespace

const char* audioTrouble() { return trouble; }

bool audioOpen() {
  if (audio.device) return false;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = audioFramesPerSecond;
  format.wBitsPerSample = 16;
  format.nBlockAlign = WORD(audioBytesPerFrame);
  format.nAvgBytesPerSec = audioFramesPerSecond * audioBytesPerFrame;
  HWAVEOUT device = nullptr;
  trouble[0] = 0;
  MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  if (result != MMSYSERR_NOERROR) {
    const char* why = result == MMSYSERR_NODRIVER || result == MMSYSERR_BADDEVICEID
                          ? "Windows has no sound output device enabled"
                      : result == MMSYSERR_ALLOCATED ? "the sound device is in use by another program"
                      : result == WAVERR_BADFORMAT   ? "the sound device does not play 44100 Hz 16-bit stereo"
                                                     : "Windows' sound device refused to open";
    std::snprintf(trouble, sizeof trouble, "%s", why);
    return false;
  }
  audio.device = device;
  if (!audio.wake) audio.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  audio.prepared = false;
  audio.queued = false;
  audio.underruns.store(0);
  for (auto& mark : audio.marked) mark.store(0);
  forgetPosition();
  return true;
}

void audioPrepareLoop(const uint8_t* buffer, uint32_t bytes) {
  if (!audio.device || audio.prepared) return;
  audio.header = WAVEHDR{};
  audio.header.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(buffer));
  audio.header.dwBufferLength = bytes - bytes % audioBlockBytes;
  audio.header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  audio.header.dwLoops = 0xFFFFFFFFu;
  audio.prepared = waveOutPrepareHeader(audio.device, &audio.header, sizeof audio.header) == MMSYSERR_NOERROR;
}

void audioQueueLoop() {
  if (!audio.device || !audio.prepared) return;
  forgetPosition();
  audio.queued = waveOutWrite(audio.device, &audio.header, sizeof audio.header) == MMSYSERR_NOERROR;
}

uint64_t audioBytesPlayed() {
  HWAVEOUT device = audio.device;
  if (!device || !audio.queued) return audio.played.load();
  MMTIME time{};
  time.wType = TIME_BYTES;
  if (waveOutGetPosition(device, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_BYTES)
    return audio.played.load();
  // Widen the 32-bit count: it only grows between resets, so a smaller low part has wrapped.
  uint64_t last = audio.played.load();
  uint64_t now = (last & ~uint64_t(0xFFFFFFFFu)) | time.u.cb;
  if (now < last) now += uint64_t(1) << 32;
  audio.played.store(now);
  followBlocks(now);
  return now;
}

void audioPause() {
  if (audio.device) waveOutPause(audio.device);
}

void audioResume() {
  if (audio.device) waveOutRestart(audio.device);
}

void audioReset() {
  if (!audio.device) return;
  waveOutReset(audio.device);  // the buffer comes back marked done
  audio.queued = false;
  forgetPosition();
}

void audioUnprepareLoop() {
  if (!audio.device || !audio.prepared) return;
  waveOutUnprepareHeader(audio.device, &audio.header, sizeof audio.header);
  audio.prepared = false;
}

void audioClose() {
  if (!audio.device) return;
  if (audio.queued) audioReset();
  audioUnprepareLoop();
  waveOutClose(audio.device);
  audio.device = nullptr;
}

void audioBlockWritten(uint32_t block) { audio.marked[block % audioLoopBlocks].store(1); }

uint32_t audioUnderruns() { return audio.underruns.load(); }

void audioAwaitBlock(uint32_t mostMs) {
  // The time left until the position reaches the next block's start, a millisecond over so
  // that the block is finished when the thread looks.
  uint64_t left = audioBlockBytes - audioBytesPlayed() % audioBlockBytes;
  uint64_t ms = left * 1000 / (uint64_t(audioFramesPerSecond) * audioBytesPerFrame) + 1;
  DWORD wait = DWORD(ms < mostMs ? ms : mostMs);
  if (audio.wake)
    WaitForSingleObject(audio.wake, wait);
  else
    Sleep(wait);
}

void audioWakeOutput() {
  if (audio.wake) SetEvent(audio.wake);
}
