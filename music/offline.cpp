// Offline playing on the caller's thread: the loading steps of musicStart without the
// sound device and the thread, then renderBlock into the record's own ring.
#include "music/offline.h"

#include <cstring>
#include <new>

#include "music/loader.h"
#include "music/sequencer.h"
#include "music/song_length.h"

// Drives one player record through create, load, render and release. Loading unloads the old song
// first, then opens the new one and starts playback, so a failed load leaves the old song gone.
// Rendering and measuring both advance the same song, channels and voices.
Player* offlineCreate() {
  // Null when memory runs out, as nothrow new does not throw.
  Player* player = new (std::nothrow) Player();
  return player;
}

void offlineUnload(Player& player) {
  if (player.songArena) arenaDestroy(player.songArena);
  // Nulling the pointer lets a second unload, or a release after one, skip the destroyed arena.
  player.songArena = nullptr;
  player.songTitle[0] = 0;
  std::memset(static_cast<void*>(&player.song), 0, sizeof(player.song));
}

void offlineRelease(Player* player) {
  if (!player) return;
  offlineUnload(*player);
  delete player;
}

ModuleLoad offlineLoad(Player& player, const void* reference, uint32_t size, int32_t sourceKind, PlaybackMode mode,
                       ModuleBytes* bytes) {
  offlineUnload(player);
  if (!reference) return moduleNoData;
  // A cleared voice has a null sample, which mixVoices skips, so no old note plays on.
  std::memset(static_cast<void*>(player.voices), 0, sizeof(player.voices));
  std::memset(static_cast<void*>(player.channels), 0, sizeof(player.channels));
  player.writeBlock = 0;
  player.slotIndex.store(0);
  ModuleLoad result =
      openModule(player.song, player.songTitle, &player.songArena, reference, size, sourceKind, mode, bytes);
  if (result != moduleLoaded) return result;
  player.outputDivisor.store(unityDivisor);
  // The factors are kept in the player because unloading zeroes the song; they must be copied
  // before playback starts.
  player.song.tempoFactor = player.tempoFactor;
  player.song.pitchFactor = player.pitchFactor;
  startPlayback(player.song, player.channels, player.voices);
  return moduleLoaded;
}

const int16_t* offlineRenderBlock(Player& player) {
  // Read before rendering, so the result points at the slot writeBlock named on entry. The ring
  // belongs to the player.
  uint32_t block = player.writeBlock;
  renderBlock(player);
  return player.outputRing + block * blockSamples;
}

uint64_t offlineSongFrames(Player& player, uint64_t limitFrames, bool* wrapped) {
  // The limit only caps the result: a pass of 5000 frames with limit 3000 gives 3000 and wrapped
  // false.
  SongPass pass = walkSongPass(player.song, player.channels, player.voices);
  *wrapped = pass.ended && pass.frames <= limitFrames;
  return pass.frames < limitFrames ? pass.frames : limitFrames;
}

uint32_t offlineSampleCount(const Player& player) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < player.song.instrumentCount; ++i) count += player.song.instruments[i].sampleCount;
  return count;
}
