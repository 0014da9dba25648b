// The browser's sound device: an AudioWorkletProcessor (worklet.js) plays the loop straight
// out of the program's shared memory, 128 frames at a time on the browser's audio thread,
// and counts what it has consumed; that count is the play position. The worklet and this
// file share one control record in that memory, read and written with atomics on both
// sides, so the device never waits for the page or for the player's thread.
#include <emscripten.h>

#include <atomic>
#include <cstddef>

#include "platform/audio.h"

namespace {

// Word offsets are fixed: worklet.js reads the same layout.
struct WebAudioControl {
  std::atomic<uint64_t> played;      // bytes played since queued: the worklet writes, any thread reads
  std::atomic<uint32_t> queued;      // 1 while the loop plays: the caller thread writes, the worklet reads
  std::atomic<uint32_t> paused;      // likewise
  std::atomic<uint32_t> generation;  // moved on by every queue and reset; the worklet drops a
                                     // position it counted across one
  std::atomic<uint32_t> underruns;   // the worklet counts blocks started unmarked
  std::atomic<uint32_t> buffer;      // the loop's address in memory: the caller thread writes
  std::atomic<uint32_t> bytes;       // its length, a multiple of audioBlockBytes
  std::atomic<uint32_t> marked[audioLoopBlocks];  // the output thread sets, the worklet clears
};
static_assert(offsetof(WebAudioControl, queued) == 8 && offsetof(WebAudioControl, marked) == 32,
              "worklet.js reads these offsets");
static_assert(sizeof(std::atomic<uint64_t>) == 8 && std::atomic<uint64_t>::is_always_lock_free, "");

alignas(8) WebAudioControl control;
bool deviceOpen;

}  // namespace

// Creates (once) the worklet node on the page's audio context, handing it the shared memory
// and the control record; 0 when the page has no audio context or no worklet.
EM_JS(int, webAudioConnect, (uint32_t controlAddress), {
  return quorvelPage.connectAudio(controlAddress) ? 1 : 0;
});

bool audioOpen() {
  if (deviceOpen) return false;
  control.queued.store(0);
  control.paused.store(0);
  control.generation.fetch_add(1);
  control.played.store(0);
  control.underruns.store(0);
  for (auto& mark : control.marked) mark.store(0);
  if (!webAudioConnect(uint32_t(reinterpret_cast<uintptr_t>(&control)))) return false;
  deviceOpen = true;
  return true;
}

void audioPrepareLoop(const uint8_t* buffer, uint32_t bytes) {
  if (!deviceOpen) return;
  control.bytes.store(bytes - bytes % audioBlockBytes);
  control.buffer.store(uint32_t(reinterpret_cast<uintptr_t>(buffer)));
}

void audioQueueLoop() {
  if (!deviceOpen || control.bytes.load() == 0) return;
  control.generation.fetch_add(1);
  control.played.store(0);
  control.queued.store(1);
}

uint64_t audioBytesPlayed() { return control.played.load(std::memory_order_acquire); }

void audioPause() {
  if (deviceOpen) control.paused.store(1);
}

void audioResume() {
  if (deviceOpen) control.paused.store(0);
}

void audioReset() {
  if (!deviceOpen) return;
  control.queued.store(0);
  control.generation.fetch_add(1);
  control.played.store(0);
  control.paused.store(0);
}

void audioUnprepareLoop() {
  control.bytes.store(0);
  control.buffer.store(0);
}

// The node stays connected: with nothing queued it plays silence.
void audioClose() {
  audioReset();
  deviceOpen = false;
}

void audioBlockWritten(uint32_t block) { control.marked[block % audioLoopBlocks].store(1, std::memory_order_release); }

uint32_t audioUnderruns() { return control.underruns.load(); }
