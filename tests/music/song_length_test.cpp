// Where a song ends: the row walk's frames for small modules built in code, the second
// pass after a restart, and the module whose header asks for 65535 ticks of one frame a
// row, which must be walked by its rows and not by its ticks.
#include <gtest/gtest.h>

#include "music/song_length.h"
#include "tests/music/fixtures.h"

namespace {

constexpr uint64_t tick125 = 882;  // 110250 / 125

XmModule patternsOf(int32_t count, int32_t rows) {
  XmModule module = basicModule(2, rows);
  module.patterns.resize(size_t(count), module.patterns[0]);
  module.orders.clear();
  for (int32_t p = 0; p < count; ++p) module.orders.push_back(uint8_t(p));
  return module;
}

SongPass walk(Machine& machine) { return walkSongPass(machine.song(), machine.player->channels, machine.voices()); }

TEST(SongLength, RowByRow) {
  struct Case {
    const char* what;
    XmModule module;
    uint64_t frames;
    uint64_t rows;
  };
  XmModule speed0 = patternsOf(1, 8);
  speed0.tempo = 0;
  XmModule delay = patternsOf(1, 8);
  cellOf(delay, 0, 2, 1) = XmCell{0, 0, 0, 0x0E, 0xE2};  // EE2: two more rows' ticks
  XmModule loop = patternsOf(1, 8);
  cellOf(loop, 0, 1, 0) = XmCell{0, 0, 0, 0x0E, 0x60};  // loop start on row 1
  cellOf(loop, 0, 3, 0) = XmCell{0, 0, 0, 0x0E, 0x62};  // rows 1..3 twice more
  XmModule skip = patternsOf(3, 8);
  cellOf(skip, 0, 0, 1) = XmCell{0, 0, 0, 0x0B, 0x02};  // B02: on to order 2 at once
  XmModule back = patternsOf(2, 8);
  cellOf(back, 1, 4, 0) = XmCell{0, 0, 0, 0x0D, 0x02};  // D02 at the last order: back to order 0, row 2
  XmModule tempo = patternsOf(1, 8);
  cellOf(tempo, 0, 0, 0) = XmCell{0, 0, 0, 0x0F, 0x03};  // speed 3
  cellOf(tempo, 0, 4, 1) = XmCell{0, 0, 0, 0x0F, 50};    // BPM 50
  XmModule restartSkipped = patternsOf(3, 8);
  restartSkipped.restart = 1;
  cellOf(restartSkipped, 0, 7, 0) = XmCell{0, 0, 0, 0x0B, 0x02};  // order 1 never plays in the first pass
  std::vector<Case> cases = {
      {"eight rows at speed 6", patternsOf(1, 8), 8 * 6 * tick125, 8},
      {"speed 0: a tick a row", speed0, 8 * tick125, 8},
      {"pattern delay", delay, (8 * 6 + 12) * tick125, 8},
      {"a pattern loop is no repeat", loop, (8 + 2 * 3) * 6 * tick125, 14},
      {"a jump forward", skip, 9 * 6 * tick125, 9},
      {"a break back into a played row ends the pass", back, (8 + 5) * 6 * tick125, 13},
      {"speed and BPM", tempo, 4 * 3 * tick125 + 4 * 3 * (110250 / 50), 8},
      {"the wrap ends the pass even to an order not yet played", restartSkipped, 16 * 6 * tick125, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    ASSERT_TRUE(machine.load(c.module));
    SongPass pass = walk(machine);
    EXPECT_TRUE(pass.ended);
    EXPECT_EQ(c.frames, pass.frames);
    EXPECT_EQ(c.rows, pass.rows);
  }
}

// The next pass starts where the first ended: at the restart position.
TEST(SongLength, SecondPassFromTheRestart) {
  XmModule module = patternsOf(3, 8);
  module.restart = 1;
  Machine machine;
  ASSERT_TRUE(machine.load(module));
  EXPECT_EQ(24 * 6 * tick125, walk(machine).frames);
  EXPECT_EQ(16 * 6 * tick125, walk(machine).frames);
  EXPECT_EQ(16 * 6 * tick125, walk(machine).frames);
}

// The walk's length is the length the renderer plays: after it, a tick-by-tick run from a
// fresh load reaches the same row at the same frame.
TEST(SongLength, AgreesWithTheTicks) {
  XmModule module = patternsOf(2, 8);
  cellOf(module, 0, 1, 0) = XmCell{0, 0, 0, 0x0F, 0x02};
  cellOf(module, 0, 3, 1) = XmCell{0, 0, 0, 0x0E, 0xE1};
  cellOf(module, 1, 2, 0) = XmCell{0, 0, 0, 0x0F, 99};
  cellOf(module, 1, 5, 0) = XmCell{0, 0, 0, 0x0B, 0x00};
  Machine walked;
  ASSERT_TRUE(walked.load(module));
  SongPass pass = walk(walked);
  Machine ticked;
  ASSERT_TRUE(ticked.load(module));
  uint64_t frames = 0;
  int32_t rows = 0;
  while (frames < pass.frames) {
    if (ticked.song().tick == 0) ++rows;
    ticked.tick();
    frames += uint64_t(ticked.song().samplesPerTick);
  }
  EXPECT_EQ(pass.frames, frames);
  EXPECT_EQ(int32_t(pass.rows), rows);
  EXPECT_EQ(0, ticked.song().tick);
  EXPECT_EQ(0, ticked.song().nextOrder);  // the jump back to order 0 comes next
}

// Every row of the huge-tempo module lasts 65535 ticks of one frame: by rows it is 16384
// rows.
TEST(SongLength, HugeTempoIsWalkedByRows) {
  XmModule module = hugeTempoModule();
  Machine machine;
  ASSERT_TRUE(machine.load(module));
  SongPass pass = walk(machine);
  EXPECT_TRUE(pass.ended);
  EXPECT_EQ(uint64_t(256) * 64, pass.rows);
  EXPECT_EQ(uint64_t(256) * 64 * 65535 * (110250 / 65535), pass.frames);
}

}  // namespace
