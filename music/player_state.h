// The player's one program-lifetime record and the block renderer (render_block.cpp),
// shared by player.cpp, the offline player and the tests. The caller's thread owns everything until musicStart creates the output
// thread; from then until musicStop has joined it, only the output thread changes the song,
// the channels, the voices, the ring, writeBlock and the level slots.
#pragma once
#include <atomic>
#include <cstdint>

#include "music/channel.h"
#include "music/mixer.h"
#include "platform/arena.h"
#include "platform/audio.h"
#include "platform/thread.h"

// The ring is the device's loop (platform/audio.h): 16 blocks of 1024 frames, about 0.37 s
// queued. A block the mixer renders is one block of the device.
constexpr int32_t ringBlocks = int32_t(audioLoopBlocks);
constexpr int32_t blockSamples = blockFrames * 2;  // left and right
static_assert(uint32_t(blockFrames) == audioBlockFrames && blockSamples * sizeof(int16_t) == audioBlockBytes,
              "the mixer's block and the device's block are the same sound");
constexpr int32_t unityDivisor = 16;               // outputDivisor at full volume
constexpr uint32_t fullOutputVolume = 64;          // the loudest volume musicSetVolume and the library take
// Every stored sample is the clipped one times 16, divided by outputDivisor. Volume 0 is
// silence: a divisor this far beyond 16 * 32768 makes every quotient 0.
constexpr int32_t silentDivisor = 2147483647 - 48;

// outputDivisor for a volume of 0..64 (above 64 counts as 64): 80 - volume for 1..64, where
// 80 is the unity divisor plus full volume, so full volume plays at unity gain and each step
// down divides a little more (gain 16 / (80 - volume): 48 gives half); 0 is silentDivisor.
constexpr int32_t volumeDivisor(uint32_t volume) {
  if (volume > fullOutputVolume) volume = fullOutputVolume;
  return volume == 0 ? silentDivisor : unityDivisor + int32_t(fullOutputVolume - volume);
}
static_assert(volumeDivisor(fullOutputVolume) == unityDivisor && volumeDivisor(32) == 48 && volumeDivisor(1) == 79);

struct LevelSlot {
  // Written by the output thread, read by the caller thread's queries: each word whole.
  std::atomic<uint32_t> levels;  // mean absolute left sample << 16 | mean absolute right
  std::atomic<uint32_t> timeMs;
};

struct Player;
// A look at each tick as renderBlock runs it, for a trace: called once the tick's row or
// effects are worked out and before its frames are mixed, with the tick's number in its row
// (the song's own count has moved on by then). It only reads: the player plays as it would
// without it.
using TickObserver = void (*)(const Player& player, int32_t tick, void* context);

struct Player {
  Song song;
  Channel channels[maxChannels];
  Voice voices[voiceCount];
  int16_t outputRing[ringBlocks * blockSamples];  // the device's looping buffer
  float mixArea[blockSamples];                    // the accumulator a block is mixed into
  uint32_t writeBlock;                            // 0..15, the block renderBlock fills next
  uint32_t playBlock;                             // 0..15, the block the device plays
  LevelSlot levelSlots[ringBlocks];
  std::atomic<uint32_t> slotIndex;      // output thread writes; the queries read it
  std::atomic<int32_t> outputDivisor;   // caller thread writes; output thread reads; 0 = unset
  std::atomic<uint32_t> stopRequested;  // caller thread writes; output thread reads
  bool deviceOpen;                      // caller thread
  ThreadHandle thread;                  // caller thread
  Arena* songArena;                     // caller thread
  char songTitle[titleCapacity];        // caller thread
  TickObserver tickObserver;            // null but in an offline trace; set before rendering
  void* tickContext;                    // handed to tickObserver
  int32_t interpolation;                // an Interpolation; 0, linear, but where a player asks
  double tempoFactor;                   // what offlineLoad gives the song (Song's own); 0 and
  double pitchFactor;                   // 1 play it as written
  // A player that mutes channels or shows their levels (the library's); all 0 otherwise,
  // and then a block is mixed just as it always is.
  uint64_t mutedVoices;                 // bit v: voice v is mixed into scratchArea, not heard
  bool metering;                        // renderBlock measures every voice's peak
  float voicePeaks[voiceCount];         // metering: the largest value each voice added to
                                        // the last block (the 16-bit scale, before the volume)
  float scratchArea[blockSamples];      // the muted voices' frames; a metered voice's area
                                        // as it was before the voice was added
};
static_assert(sizeof(Player::outputRing) == audioLoopBytes, "the ring is the device's whole loop");

// Fills ring block writeBlock: runs the ticks and mixes their frames (without the muted
// voices, measuring each voice's peak when metering), converts to 16-bit and records the
// levels and time, then moves writeBlock on. Telling the sound device that
// the block is fresh is the live player's business, not this one's.
void renderBlock(Player& player);
// Converts one block of mixed floats into 16-bit samples: nearest integer (ties to even),
// clipped, times 16 / divisor. The divisor is read once, as the block's conversion begins:
// a volume set by the caller's thread takes effect with the next block converted after it.
// Returns the levels word (left mean << 16 | right mean).
uint32_t convertBlock(const float* area, int16_t* out, const std::atomic<int32_t>& divisor);
// The player behind musicStart and the rest.
Player& programPlayer();
