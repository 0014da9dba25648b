// Player control and audio output: musicStart, musicStop and the queries on the caller's
// thread; outputThread, which keeps the device's 16-block ring filled through renderBlock
// (music/render_block.cpp).
#include "music/player.h"

#include <cstring>

#include "music/loader.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "platform/audio.h"

namespace {

// The longest the thread waits for the device between two looks at the play position,
// should no block end come (a paused device, a stalled driver). A block lasts 23 ms.
constexpr uint32_t longestWaitMs = 50;

Player player;

// Every block the device has played since the last look is refilled, then the thread waits
// for the device to finish the next: about 43 wakes a second, each with one block to do.
void outputThread(void* context) {
  Player& p = *static_cast<Player*>(context);
  for (;;) {
    p.playBlock = uint32_t((audioBytesPlayed() / audioBlockBytes) % ringBlocks);
    while (p.writeBlock != p.playBlock) {
      if (p.stopRequested.load(std::memory_order_acquire)) return;
      p.slotIndex.store((p.slotIndex.load(std::memory_order_relaxed) + 1) % ringBlocks, std::memory_order_release);
      uint32_t block = p.writeBlock;
      renderBlock(p);
      audioBlockWritten(block);
    }
    audioAwaitBlock(longestWaitMs);
    if (p.stopRequested.load(std::memory_order_acquire)) return;
  }
}

}  // namespace

Player& programPlayer() { return player; }

int musicStop() {
  if (player.thread.exists) {
    player.stopRequested.store(1, std::memory_order_release);
    audioWakeOutput();
    threadJoin(&player.thread);
  }
  player.slotIndex.store(0);
  for (LevelSlot& slot : player.levelSlots) {
    slot.levels.store(0);
    slot.timeMs.store(0);
  }
  player.songTitle[0] = 0;
  player.writeBlock = 0;
  if (player.deviceOpen) {
    audioReset();
    audioUnprepareLoop();
    audioClose();
    player.deviceOpen = false;
  }
  if (player.songArena) {
    arenaDestroy(player.songArena);
    player.songArena = nullptr;
  }
  return 0;
}

int musicStart(const void* reference, uint32_t size, int32_t sourceKind) {
  return musicStartMode(reference, size, sourceKind, playViewer);
}

int musicStartMode(const void* reference, uint32_t size, int32_t sourceKind, PlaybackMode mode) {
  musicStop();
  if (!reference) return 0;
  if (!audioOpen()) return 0;
  // Set at once, so that musicStop closes the device on the failure paths below.
  player.deviceOpen = true;
  std::memset(static_cast<void*>(player.voices), 0, sizeof(player.voices));
  std::memset(static_cast<void*>(player.channels), 0, sizeof(player.channels));
  if (openModule(player.song, player.songTitle, &player.songArena, reference, size, sourceKind, mode) != moduleLoaded) {
    musicStop();
    return 0;
  }
  // musicSetVolume never stores 0, so 0 means no volume was chosen yet; a chosen one stays.
  if (player.outputDivisor.load() == 0) player.outputDivisor.store(unityDivisor);
  startPlayback(player.song, player.channels, player.voices);
  audioPrepareLoop(reinterpret_cast<const uint8_t*>(player.outputRing), sizeof(player.outputRing));
  // Fills the whole ring before it is queued. writeBlock is 0 both at the start and after
  // wrapping, hence the test at the end.
  do {
    uint32_t block = player.writeBlock;
    renderBlock(player);
    audioBlockWritten(block);
  } while (player.writeBlock != 0);
  // musicStop may have left this at 1, which would end the new thread at its first poll.
  player.stopRequested.store(0);
  audioQueueLoop();
  if (!threadCreate(&player.thread, outputThread, &player)) {
    musicStop();
    return 0;
  }
  threadRaisePriority(player.thread);
  return 1;
}

void musicPause() {
  if (player.deviceOpen) audioPause();
}

void musicResume() {
  if (player.deviceOpen) audioResume();
}

void musicSetVolume(uint32_t volume) {
  player.outputDivisor.store(volumeDivisor(volume));
}

uint32_t musicLevels() { return player.levelSlots[player.slotIndex.load() % ringBlocks].levels.load(); }

uint32_t musicTime() { return player.levelSlots[player.slotIndex.load() % ringBlocks].timeMs.load(); }

const char* musicTitle() { return player.songTitle; }
