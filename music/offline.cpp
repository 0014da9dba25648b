// Offline playing on the caller's thread: the loading steps of musicStart without the
// sound device and the thread, then renderBlock into the record's own ring.
#include "music/offline.h"

#include <cstring>
#include <new>

#include "music/loader.h"
#include "music/sequencer.h"
#include "music/source.h"

namespace {

constexpr char moduleId[4] = {'E', 'x', 't', 'e'};

}  // namespace

Player* offlineCreate() {
  Player* player = new (std::nothrow) Player();
  return player;
}

void offlineUnload(Player& player) {
  if (player.songArena) arenaDestroy(player.songArena);
  player.songArena = nullptr;
  player.songTitle[0] = 0;
  std::memset(static_cast<void*>(&player.song), 0, sizeof(player.song));
}

void offlineRelease(Player* player) {
  if (!player) return;
  offlineUnload(*player);
  delete player;
}

OfflineLoad offlineLoad(Player& player, const void* reference, uint32_t size, int32_t sourceKind) {
  offlineUnload(player);
  if (!reference) return offlineNoData;
  std::memset(static_cast<void*>(player.voices), 0, sizeof(player.voices));
  std::memset(static_cast<void*>(player.channels), 0, sizeof(player.channels));
  player.writeBlock = 0;
  player.slotIndex.store(0);
  player.songArena = arenaCreate(songArenaLimit);
  if (!player.songArena) return offlineNoMemory;
  ModuleSource* source = new (std::nothrow) ModuleSource;
  if (!source) {
    offlineUnload(player);
    return offlineNoMemory;
  }
  sourceChoose(source, reference, size, sourceKind);
  sourceOpen(source);
  uint8_t header[moduleHeaderBytes] = {};
  uint32_t got = sourceRead(source, header, moduleHeaderBytes);
  OfflineLoad result = offlineLoaded;
  if (got == 0) {
    result = offlineNoData;
  } else if (std::memcmp(header, moduleId, sizeof(moduleId)) != 0) {
    result = offlineNotModule;
  } else if (!loadModule(player.song, player.songTitle, player.songArena, source, header)) {
    result = offlineBadModule;
  }
  sourceClose(source);
  delete source;
  if (result != offlineLoaded) {
    offlineUnload(player);
    return result;
  }
  player.outputDivisor.store(unityDivisor);
  startPlayback(player.song, player.channels, player.voices);
  return offlineLoaded;
}

const int16_t* offlineRenderBlock(Player& player) {
  uint32_t block = player.writeBlock;
  renderBlock(player);
  return player.outputRing + block * blockSamples;
}

uint64_t offlineSongFrames(Player& player, uint64_t limitFrames, bool* wrapped) {
  Song& song = player.song;
  bool played[orderTableSize] = {};
  uint64_t frames = 0;
  *wrapped = false;
  while (frames < limitFrames) {
    if (song.tick == 0 && song.nextOrder >= 0) {
      int32_t order = song.nextOrder % orderTableSize;
      if (played[order]) {
        *wrapped = true;
        return frames;
      }
      played[order] = true;
    }
    runTick(song, player.channels, player.voices);
    frames += uint64_t(song.samplesPerTick > 0 ? song.samplesPerTick : 1);
  }
  return limitFrames;
}

uint32_t offlineSampleCount(const Player& player) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < player.song.instrumentCount; ++i) count += player.song.instruments[i].sampleCount;
  return count;
}
