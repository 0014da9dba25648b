// The player's two threads: starts and stops in a loop while the output thread renders and
// the caller's thread queries, for the thread sanitizer build.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "music/player.h"
#include "platform/headless/audio_control.h"
#include "tests/music/fixtures.h"

namespace {

// Each row's note moves one channel on, so by row 3 all four channels have a looped sample, and
// A01 slides the volume down: the output thread has mixing and volume changes to do while the
// other thread queries.
std::vector<uint8_t> moduleBytes() {
  XmModule module = basicModule(4, 8);
  for (int r = 0; r < 8; ++r) cellOf(module, 0, r, r % 4) = XmCell{uint8_t(40 + r), 1, 0, 0xA, 0x01};
  module.instruments[0].samples[0].loopType = xmLoopForward;
  module.instruments[0].samples[0].loopLength = 64;
  return writeXmModule(module);
}

TEST(PlayerThreads, StartStopLoopWhileTheDeviceAdvances) {
  headlessAudioReset();
  std::vector<uint8_t> bytes = moduleBytes();
  for (int round = 0; round < 25; ++round) {
    ASSERT_NE(musicStart(bytes.data(), uint32_t(bytes.size()), sourceMemory), 0) << round;
    // Rounds run one to five steps, so the stops come at different points of the song; the fifth
    // step's volume of 80 counts as 64.
    for (int step = 0; step < round % 5 + 1; ++step) {
      headlessAudioAdvance(4096);
      musicSetVolume(uint32_t(step * 20));
      (void)musicLevels();
      (void)musicTime();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (round % 3 == 0) {
      musicPause();
      musicResume();
    }
    // Odd rounds stop directly, even ones by a start without data; both ways must leave the title
    // empty.
    if (round % 2)
      musicStop();
    else
      musicStart(nullptr, 0, sourceEmbedded);
    EXPECT_STREQ(musicTitle(), "");
  }
  headlessAudioReset();
}

TEST(PlayerThreads, AutoModeRunsFlatOut) {
  headlessAudioReset();
  headlessAudioSetMode(headlessAudioAuto);
  headlessAudioReserve(4096 * 200);
  std::vector<uint8_t> bytes = moduleBytes();
  for (int round = 0; round < 5; ++round) {
    ASSERT_NE(musicStart(bytes.data(), uint32_t(bytes.size()), sourceMemory), 0);
    // The target is taken from the current count, so it holds whether or not a start sets the
    // count back.
    uint64_t target = headlessAudioBlocksWritten() + 10;
    while (headlessAudioBlocksWritten() < target) {
      (void)musicLevels();
      (void)musicTime();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    musicStop();
  }
  EXPECT_EQ(headlessAudioRecordedBytes() % 4096, 0u);
  headlessAudioReset();
}

}  // namespace
