// Player control on the headless device: start, stop, the queries, the volume, and the
// refill rule block by block.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "music/player.h"
#include "music/player_state.h"
#include "platform/audio.h"
#include "platform/headless/audio_control.h"
#include "tests/music/fixtures.h"
#include "tests/support/support.h"

namespace {

// Waits (up to two seconds) until the player has marked `count` blocks written.
bool waitForBlocks(uint64_t count) {
  // `count` is a running total, not a count from this call. musicStart alone brings it to 16, so
  // callers add the blocks they have played. The read after the loop still counts a block that
  // comes during the last sleep.
  for (int i = 0; i < 2000 && headlessAudioBlocksWritten() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return headlessAudioBlocksWritten() >= count;
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Player and device are program-wide and outlive a test. The stop comes before the reset so
    // that no song is playing on the device when its state is cleared.
    musicStop();
    headlessAudioReset();
    XmModule module = basicModule(2, 8);
    module.title = "Player fixture";
    cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
    // The loop keeps the single note sounding past the sample's end, so the newest block of a full
    // ring still has a level above 0.
    module.instruments[0].samples[0].loopType = xmLoopForward;
    module.instruments[0].samples[0].loopLength = 64;
    bytes = writeXmModule(module);
  }
  void TearDown() override {
    musicStop();
    // The volume survives stops and starts, so it is put back to full, or the next test would
    // begin with this one's divisor.
    musicSetVolume(64);
    headlessAudioReset();
  }
  int start() { return musicStart(bytes.data(), uint32_t(bytes.size()), sourceMemory); }
  std::vector<uint8_t> bytes;
};

TEST_F(PlayerTest, StartFillsTheRingAndQueuesIt) {
  ASSERT_NE(start(), 0);
  EXPECT_STREQ(musicTitle(), "Player fixture");
  EXPECT_TRUE(headlessAudioIsOpen());
  EXPECT_TRUE(headlessAudioIsQueued());
  // The whole ring is rendered before musicStart returns, so no wait is needed here. The write
  // position has then gone round once: 16 % 16 = 0.
  EXPECT_EQ(headlessAudioBlocksWritten(), 16u);
  EXPECT_EQ(programPlayer().writeBlock, 0u);
  EXPECT_GT(musicLevels(), 0u);  // the levels of the newest block
  EXPECT_EQ(musicTime(), 23u);   // slot 0: the time at the end of block 0
}

TEST_F(PlayerTest, StopReleasesEverythingAndStartBeginsAnew) {
  ASSERT_NE(start(), 0);
  int32_t timeAfterFill = programPlayer().song.timeMs;
  EXPECT_EQ(timeAfterFill, 356);  // 16 x 1024 frames, less the remainders of split ticks
  // Three more blocks move the song on, so the second start has old state to clear; the equal
  // times below show that it did.
  headlessAudioAdvance(4096 * 3);
  ASSERT_TRUE(waitForBlocks(19));
  EXPECT_EQ(musicStop(), 0);
  EXPECT_FALSE(headlessAudioIsOpen());
  EXPECT_STREQ(musicTitle(), "");
  EXPECT_EQ(musicLevels(), 0u);
  EXPECT_EQ(musicTime(), 0u);
  EXPECT_EQ(programPlayer().songArena, nullptr);
  EXPECT_EQ(musicStop(), 0);  // harmless when nothing plays
  ASSERT_NE(start(), 0);
  EXPECT_EQ(musicTime(), 23u);  // from the song's beginning again
  EXPECT_EQ(programPlayer().song.timeMs, timeAfterFill);
}

TEST_F(PlayerTest, TheLivePlayerPlaysTheModeItIsStartedIn) {
  // musicStart, the viewer's call, plays by the viewer's rules; musicStartMode by either.
  ASSERT_NE(start(), 0);
  EXPECT_EQ(programPlayer().song.mode, playViewer);
  EXPECT_EQ(programPlayer().voices[0].gainShift, 0u);
  ASSERT_NE(musicStartMode(bytes.data(), uint32_t(bytes.size()), sourceMemory, playTracker), 0);
  EXPECT_EQ(programPlayer().song.mode, playTracker);
  EXPECT_EQ(programPlayer().voices[0].gainShift, trackerGainShift);
  EXPECT_GT(musicLevels(), 0u);
  ASSERT_NE(start(), 0);
  EXPECT_EQ(programPlayer().song.mode, playViewer);
}

TEST_F(PlayerTest, StartWithoutDataOnlyStops) {
  ASSERT_NE(start(), 0);
  musicStart(nullptr, 0, sourceEmbedded);
  EXPECT_FALSE(headlessAudioIsOpen());
  EXPECT_STREQ(musicTitle(), "");
  EXPECT_FALSE(programPlayer().thread.exists);
}

TEST_F(PlayerTest, FailuresLeaveNothingHeld) {
  headlessAudioSetAvailable(false);
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(headlessAudioOpenCount(), 0);
  // The device must be back before the bad data is tried, or its absence would be the reason for
  // the zeros that follow.
  headlessAudioSetAvailable(true);
  std::vector<uint8_t> wrong = bytes;
  wrong[0] = 'X';
  EXPECT_EQ(musicStart(wrong.data(), uint32_t(wrong.size()), sourceMemory), 0);
  EXPECT_FALSE(headlessAudioIsOpen());
  EXPECT_EQ(programPlayer().songArena, nullptr);
  EXPECT_EQ(musicStart(bytes.data(), 3, sourceMemory), 0);  // too short to hold the identifier
  EXPECT_EQ(musicStart("no such data", 0, sourceEmbedded), 0);
  EXPECT_EQ(musicStart("/nonexistent/file.xm", 0, sourceFile), 0);
  EXPECT_FALSE(headlessAudioIsOpen());
  std::vector<uint8_t> seventeen = writeXmModule([] {
    XmModule module = basicModule();
    // Sixteen more on top of the fixture's one make 17 samples in an instrument, one over the XM
    // format's limit of 16.
    for (int i = 0; i < 16; ++i) module.instruments[0].samples.push_back(constantSample(4, 1));
    return module;
  }());
  EXPECT_EQ(musicStart(seventeen.data(), uint32_t(seventeen.size()), sourceMemory), 0);
  EXPECT_FALSE(headlessAudioIsOpen());
}

TEST_F(PlayerTest, OnlyTheFirstFourIdentifierBytesCount) {
  std::vector<uint8_t> other = bytes;
  // The copy covers bytes 4 to 18, without the literal's terminating null. The identifier is 17
  // bytes long, so the last two land in the title, which is not checked here.
  std::memcpy(other.data() + 4, "rnal Nonsense: ", 15);
  EXPECT_NE(musicStart(other.data(), uint32_t(other.size()), sourceMemory), 0);
}

TEST_F(PlayerTest, EmbeddedAndFileSources) {
  EXPECT_NE(musicStart("issue.xm", 0, sourceEmbedded), 0);
  EXPECT_NE(musicStart("issue.xm", 0, -5), 0);
  std::string path = testing::TempDir() + "player_source.xm";
  ASSERT_TRUE(writeFileBytes(path, bytes.data(), bytes.size()));
  EXPECT_NE(musicStart(path.c_str(), 0, sourceFile), 0);
  EXPECT_STREQ(musicTitle(), "Player fixture");
  musicStop();
  std::remove(path.c_str());
}

TEST_F(PlayerTest, RefillsOneBlockForEachBlockPlayed) {
  ASSERT_NE(start(), 0);
  // The ring is copied now, since each refill overwrites a slot; after 16 refills none of
  // musicStart's blocks is left in it.
  std::vector<int16_t> ring(programPlayer().outputRing, programPlayer().outputRing + ringBlocks * blockSamples);
  // Nothing is played, so nothing is rendered.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(headlessAudioBlocksWritten(), 16u);
  // Twenty rounds take the slot index past the ring's end: 16 played gives slot 0, 20 gives slot
  // 4.
  for (uint64_t played = 1; played <= 20; ++played) {
    headlessAudioAdvance(4096);
    ASSERT_TRUE(waitForBlocks(16 + played)) << played;
    // waitForBlocks only shows that enough blocks came. The pause gives the thread time to render
    // one too many, which the exact comparison would then catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    EXPECT_EQ(headlessAudioBlocksWritten(), 16 + played);  // never more than was played
    EXPECT_EQ(programPlayer().slotIndex.load(), played % 16);
  }
  EXPECT_EQ(audioUnderruns(), 0u);
  // What the device played first is what musicStart rendered.
  ASSERT_GE(headlessAudioRecordedBytes(), 65536u);
  EXPECT_EQ(std::memcmp(headlessAudioRecording(), ring.data(), 65536), 0);
  // A half block played leaves the block in use.
  headlessAudioAdvance(2048);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(headlessAudioBlocksWritten(), 36u);
}

TEST_F(PlayerTest, PausedDevicePlaysAndRendersNothing) {
  ASSERT_NE(start(), 0);
  musicPause();
  EXPECT_TRUE(headlessAudioIsPaused());
  headlessAudioAdvance(4096 * 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(headlessAudioBlocksWritten(), 16u);
  musicResume();
  EXPECT_FALSE(headlessAudioIsPaused());
  headlessAudioAdvance(4096);
  EXPECT_TRUE(waitForBlocks(17));
}

TEST_F(PlayerTest, PlayingPastTheRefilledBlocksCountsUnderruns) {
  ASSERT_NE(start(), 0);
  musicPause();  // the thread cannot refill while we play through the whole ring and on
  musicResume();
  headlessAudioAdvance(65536 + 4096);
  EXPECT_GE(audioUnderruns(), 1u);
}

TEST_F(PlayerTest, AutoModeRecordsEveryRenderedBlockInOrder) {
  headlessAudioSetMode(headlessAudioAuto);
  headlessAudioReserve(4096 * 64);
  ASSERT_NE(start(), 0);
  ASSERT_TRUE(waitForBlocks(40));
  // Auto mode plays without headlessAudioAdvance, so the count keeps moving until the player is
  // stopped; only then can it be compared with the recording.
  musicStop();
  uint64_t blocks = headlessAudioBlocksWritten();
  EXPECT_EQ(headlessAudioRecordedBytes(), blocks * 4096);
  // The same module rendered block by block without a device gives the same sound.
  Machine m;
  ASSERT_TRUE(m.load(bytes));
  for (uint64_t b = 0; b < blocks; ++b) {
    // Each call fills one slot of the second player's ring, so the block is compared at once:
    // block 16 goes into slot 0 again.
    m.render(1);
    uint32_t block = uint32_t((b) % ringBlocks);
    ASSERT_EQ(std::memcmp(headlessAudioRecording() + b * blockSamples, m.player->outputRing + block * blockSamples, 4096), 0)
        << b;
  }
  std::string path = testing::TempDir() + "player_auto.wav";
  ASSERT_TRUE(headlessAudioWriteWav(path.c_str()));
  EXPECT_EQ(readFileBytes(path).size(), 44 + blocks * 4096);
  std::remove(path.c_str());
}

TEST_F(PlayerTest, VolumeSetsTheDivisorAndKeepsItAcrossStarts) {
  // From 1 to 64 the divisor is 80 - volume, so 48 gives 32; above 64 the volume counts as 64.
  // Volume 0 has a divisor so large that every sample comes out as 0: even 32767 x 16 = 524272 is
  // far below it.
  struct Case {
    uint32_t volume;
    int32_t divisor;
  } cases[] = {{64, 16}, {48, 32}, {32, 48}, {1, 79}, {200, 16}, {0, 2147483647 - 48}};
  for (const Case& k : cases) {
    musicSetVolume(k.volume);
    EXPECT_EQ(programPlayer().outputDivisor.load(), k.divisor) << k.volume;
  }
  musicSetVolume(32);
  ASSERT_NE(start(), 0);
  EXPECT_EQ(programPlayer().outputDivisor.load(), 48);
}

TEST(Conversion, RoundsClipsAndDivides) {
  std::vector<float> area(blockSamples, 0.0f);
  area[0] = 40000.0f;
  area[1] = -40000.0f;
  area[2] = 2.5f;
  area[3] = 3.5f;
  area[4] = -2.5f;
  area[5] = 3000.0f;
  std::vector<int16_t> out(blockSamples, 0);
  std::atomic<int32_t> divisor{16};
  convertBlock(area.data(), out.data(), divisor);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  // Halves round to the even neighbour: 2.5 and -2.5 go toward 0, 3.5 goes up to 4.
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(out[4], -2);
  divisor = 48;  // volume 32
  convertBlock(area.data(), out.data(), divisor);
  EXPECT_EQ(out[5], 1000);
  // Clipping comes before the division: 40000 is cut to 32767 and gives 10922, where dividing
  // first would give 13333.
  EXPECT_EQ(out[0], 32767 * 16 / 48);
  EXPECT_EQ(out[1], -32768 * 16 / 48);
  divisor = 2147483647 - 48;  // volume 0
  convertBlock(area.data(), out.data(), divisor);
  for (int16_t value : out) ASSERT_EQ(value, 0);
}

TEST(Conversion, LevelsAreTheMeanAbsoluteSamples) {
  std::vector<float> area(blockSamples, 0.0f);
  for (int i = 0; i < blockFrames; ++i) {
    // Alternating signs make the plain mean 0, so only a mean of absolute values gives 1000. The
    // even positions go into the upper 16 bits of the result, the odd ones into the lower.
    area[size_t(2 * i)] = i % 2 ? 1000.0f : -1000.0f;
    area[size_t(2 * i + 1)] = i < 512 ? -501.0f : 0.0f;
  }
  std::vector<int16_t> out(blockSamples, 0);
  std::atomic<int32_t> divisor{16};
  EXPECT_EQ(convertBlock(area.data(), out.data(), divisor), (1000u << 16) | 250u);  // 501 x 512 / 1024 rounds down
}

}  // namespace
