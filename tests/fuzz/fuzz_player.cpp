// libFuzzer target: arbitrary bytes as a module in memory, loaded as musicStart loads it and,
// when the loader takes them, played for 64 blocks (about 1.5 s) by the rules of each mode;
// then the sequencer alone runs on for as long again, as the command-line player does to
// find a song's length.
#include <cstddef>
#include <cstdint>

#include "music/offline.h"

namespace {

constexpr int32_t fuzzBlocks = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Player* player = offlineCreate();
  if (!player || size > UINT32_MAX) return 0;
  for (PlaybackMode mode : {playViewer, playTracker}) {
    if (offlineLoad(*player, data, uint32_t(size), sourceMemory, mode) == moduleLoaded) {
      for (int32_t i = 0; i < fuzzBlocks; ++i) offlineRenderBlock(*player);
      bool wrapped = false;
      offlineSongFrames(*player, uint64_t(fuzzBlocks) * blockFrames, &wrapped);
    }
    offlineUnload(*player);
  }
  return 0;
}
