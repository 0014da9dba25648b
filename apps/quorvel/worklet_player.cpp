// The page's music player, built as a small WebAssembly program of its own that runs inside
// the browser's audio worklet (platform/web/worklet.js): the module is loaded the player's
// own way and rendered block by block into the player's 16-block ring, each block again as
// soon as the worklet has played it, the way the player's output thread keeps a sound
// device's loop filled. The worklet's own count of what it has played is the play position,
// so the sound needs no shared memory, no thread and no timer of the page, and goes on
// while the page is hidden. The worklet calls these; nothing else runs here.
#include <emscripten.h>

#include <cstdlib>

#include "music/offline.h"
#include "platform/embedded.h"

namespace {

Player* player;
uint8_t* moduleBytes;  // the module as the page handed it over
uint32_t moduleSize;
int32_t divisor = unityDivisor;  // the volume, kept from one start to the next as the player does

}  // namespace

// The player here carries no issue: it plays only the bytes the page hands over, and the
// issue's pictures and pages stay out of the worklet's program.
EmbeddedData findEmbeddedData(const char*) { return EmbeddedData{}; }

extern "C" {

// Room for a module of size bytes, which the worklet copies in before playerStart; null when
// there is none.
EMSCRIPTEN_KEEPALIVE uint8_t* playerModuleBuffer(uint32_t size) {
  std::free(moduleBytes);
  moduleBytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  moduleSize = moduleBytes ? size : 0;
  return moduleBytes;
}

// Loads the module in the buffer by the rules of mode (0 the viewer's, as the viewer plays; 1 the tracker's)
// and fills the whole ring, as the player does before the device starts. 1 on success.
EMSCRIPTEN_KEEPALIVE int playerStart(int32_t mode) {
  if (!player) player = offlineCreate();
  if (!player || !moduleBytes) return 0;
  if (offlineLoad(*player, moduleBytes, moduleSize, 1, mode == 1 ? playTracker : playViewer, nullptr) != moduleLoaded) return 0;
  player->outputDivisor.store(divisor);
  do offlineRenderBlock(*player);
  while (player->writeBlock != 0);
  return 1;
}

// The ring's first sample: ringBlocks blocks of blockFrames frames, left and right.
EMSCRIPTEN_KEEPALIVE const int16_t* playerRing() { return player ? player->outputRing : nullptr; }

// Renders the block after the one rendered last: the worklet has just played it.
EMSCRIPTEN_KEEPALIVE void playerRenderBlock() {
  if (player && player->songArena) offlineRenderBlock(*player);
}

// 0..64, as musicSetVolume: the next block rendered takes it.
EMSCRIPTEN_KEEPALIVE void playerSetVolume(uint32_t volume) {
  if (volume > 64) volume = 64;
  divisor = volume == 0 ? 2147483647 - 48 : int32_t(80 - volume);  // 0 makes every sample 0
  if (player) player->outputDivisor.store(divisor);
}

EMSCRIPTEN_KEEPALIVE void playerStop() {
  if (player) offlineUnload(*player);
}

}  // extern "C"
