// The sequencer's song position, row and tick flow, and the notes' life on a channel.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "music/effects.h"
#include "music/pitch.h"
#include "music/sequencer.h"
#include "tests/music/fixtures.h"

namespace {

using Position = std::pair<int32_t, int32_t>;  // order position, row

// The positions of the next `count` rows played.
std::vector<Position> rowTrace(Machine& m, int32_t count) {
  // tick() picks the row and then moves the tick count on, so the row start is noted before the
  // call and the position read after it. Ticks inside a row, those of a pattern delay included,
  // add nothing.
  std::vector<Position> rows;
  while (int32_t(rows.size()) < count) {
    bool rowStart = m.song().tick == 0;
    m.tick();
    if (rowStart) rows.push_back({m.song().orderPos, m.song().row});
  }
  return rows;
}

// `orders` order positions over patterns of `rows` rows each (one pattern per order).
XmModule flowModule(int32_t orders, int32_t rows, int32_t channels = 2) {
  XmModule module = basicModule(channels, rows);
  // One tick a row, so rowTrace() needs one tick for each row it returns.
  module.tempo = 1;
  module.orders.clear();
  for (int32_t i = 0; i < orders; ++i) {
    // Order i plays its own copy, pattern i, so a cell changed in pattern 1 is met at order 1 and
    // nowhere else.
    if (i > 0) module.patterns.push_back(module.patterns[0]);
    module.orders.push_back(uint8_t(i));
  }
  return module;
}

TEST(Timing, TickLengthsAndSongTime) {
  Machine m;
  XmModule module = basicModule();
  ASSERT_TRUE(m.load(module));
  // 110250 / 125 BPM gives 882 frames, 20 ms at 44100 Hz.
  EXPECT_EQ(m.song().samplesPerTick, 882);
  m.render(1);  // 1024 frames: one tick of 882 (20 ms) and 142 frames (3 ms)
  EXPECT_EQ(m.song().timeMs, 23);
  EXPECT_EQ(m.song().tickSamplesLeft, 882 - 142);
  // 110250 / 32 is 3445.3 and is cut to 3445. BPM 0 must not divide by zero: it gives the whole
  // 110250, as BPM 1 would.
  setBpm(m.song(), 32);
  EXPECT_EQ(m.song().samplesPerTick, 3445);
  setBpm(m.song(), 0);
  EXPECT_EQ(m.song().samplesPerTick, 110250);
}

TEST(Flow, SpeedSetsTicksPerRowAndPatternDelayAddsRows) {
  XmModule module = basicModule(2, 4);
  module.tempo = 6;
  // EE2 adds two more rows' worth of ticks, 2 x 6 = 12, so row 1 lasts 18 ticks in all.
  cellOf(module, 0, 1, 1) = XmCell{0, 0, 0, 0xE, 0xE2};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(6);
  // The tick count has wrapped, but the row stays 0 until the next tick starts row 1.
  EXPECT_EQ(m.song().tick, 0);
  EXPECT_EQ(m.song().row, 0);
  m.tick();  // row 1 with EE2
  EXPECT_EQ(m.song().patternDelay, 12);
  // With the tick above this makes 17 of the 18. The last one wraps the count and clears the
  // delay, so that it can't stretch row 2 as well.
  m.ticks(16);
  EXPECT_EQ(m.song().tick, 17);
  m.tick();
  EXPECT_EQ(m.song().tick, 0);
  EXPECT_EQ(m.song().patternDelay, 0);
  EXPECT_EQ(m.song().nextRow, 2);
}

TEST(Flow, SpeedZeroMakesEveryTickARow) {
  XmModule module = flowModule(1, 4);
  module.tempo = 0;
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(rowTrace(m, 5), (std::vector<Position>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 0}}));
}

TEST(Flow, EndOfSongGoesOnAtRestartPosition) {
  XmModule module = flowModule(3, 2);
  module.restart = 1;
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(rowTrace(m, 8), (std::vector<Position>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}}));
  module.restart = 3;  // not below the song length: order 0
  ASSERT_TRUE(m.load(module));
  // Six rows are the whole song, 3 orders of 2 rows, so the next row traced is the one after the
  // wrap.
  rowTrace(m, 6);
  EXPECT_EQ(rowTrace(m, 1)[0], Position(0, 0));
}

struct JumpCase {
  const char* what;
  std::vector<std::pair<int32_t, XmCell>> cells;  // channel and cell on row 1 of order 1
  Position expected;                               // the row played next
};

// D's parameter is read as two decimal digits even when the low one is above 9: 0x1F is 1 x 10 +
// 15 = 25, and 0x40 is row 40, past the 32 rows here. Channels are taken in order, so a B after a
// D puts the row back to 0, while a D after a B keeps B's order.
TEST(Flow, PositionJumpsAndBreaks) {
  const JumpCase cases[] = {
      {"B past the song length: order 0", {{0, {0, 0, 0, 0xB, 9}}}, {0, 0}},
      {"B to order 3", {{0, {0, 0, 0, 0xB, 3}}}, {3, 0}},
      {"D1F: row 25", {{0, {0, 0, 0, 0xD, 0x1F}}}, {2, 25}},
      {"D past the pattern's rows: row 0 of the next order", {{0, {0, 0, 0, 0xD, 0x40}}}, {2, 0}},
      {"B then D20: B's order, D's row", {{0, {0, 0, 0, 0xB, 3}}, {1, {0, 0, 0, 0xD, 0x20}}}, {3, 20}},
      {"D20 then B03: order 3, row 0", {{0, {0, 0, 0, 0xD, 0x20}}, {1, {0, 0, 0, 0xB, 3}}}, {3, 0}},
  };
  for (const JumpCase& k : cases) {
    XmModule module = flowModule(4, 32);
    for (const auto& [channel, cell] : k.cells) cellOf(module, 1, 1, channel) = cell;
    Machine m;
    ASSERT_TRUE(m.load(module));
    // Order 0 fills trace entries 0 to 31, entries 32 and 33 are rows 0 and 1 of order 1, and
    // entry 34 is where the jump lands.
    std::vector<Position> trace = rowTrace(m, 32 + 3);
    // Shows that the row with the jump was itself played, so a wrong landing below comes from the
    // jump alone.
    EXPECT_EQ(trace[32 + 1], Position(1, 1)) << k.what;
    EXPECT_EQ(trace[32 + 2], k.expected) << k.what;
  }
}

// Running off the end would go on at restart order 1. The break steps past the last order to order
// 0 instead and still keeps its own row, 2.
TEST(Flow, BreakOnTheLastOrderGoesToOrderZeroNotRestart) {
  XmModule module = flowModule(2, 4);
  module.restart = 1;
  cellOf(module, 1, 0, 0) = XmCell{0, 0, 0, 0xD, 0x02};
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(rowTrace(m, 6), (std::vector<Position>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {0, 2}}));
}

TEST(Flow, PatternLoopPlaysThreeTimes) {
  XmModule module = flowModule(1, 20, 1);
  cellOf(module, 0, 8, 0) = XmCell{0, 0, 0, 0xE, 0x60};
  cellOf(module, 0, 15, 0) = XmCell{0, 0, 0, 0xE, 0x62};
  Machine m;
  ASSERT_TRUE(m.load(module));
  // Rows 0 to 7 play once, rows 8 to 15 once and then twice more for E62, and row 16 shows that
  // the loop lets go: 8 + 24 + 1 = 33 rows.
  std::vector<Position> trace = rowTrace(m, 8 + 8 * 3 + 1);
  std::vector<int32_t> rows;
  for (const Position& p : trace) rows.push_back(p.second);
  std::vector<int32_t> expected;
  for (int32_t r = 0; r < 8; ++r) expected.push_back(r);
  for (int32_t pass = 0; pass < 3; ++pass)
    for (int32_t r = 8; r <= 15; ++r) expected.push_back(r);
  expected.push_back(16);
  EXPECT_EQ(rows, expected);
}

// Row 20 exists in the 32-row pattern holding the break but not in the one it leads to, so the
// limit must come from the pattern being entered.
TEST(Flow, BreakTargetPastTheNextPatternPlaysItsRowZero) {
  XmModule module = flowModule(2, 32);
  module.patterns[1].rows = 4;
  // Cells are stored as rows x channels, so they are cut along with the row count.
  module.patterns[1].cells.resize(4 * 2);
  cellOf(module, 0, 0, 0) = XmCell{0, 0, 0, 0xD, 0x20};  // row 20 of a 4-row pattern
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(rowTrace(m, 3), (std::vector<Position>{{0, 0}, {1, 0}, {1, 1}}));
}

// The same effect sets speed or BPM by its parameter: 0x00 is a speed, 0x20 is 32 BPM and so
// 110250 / 32 = 3445 frames. Both act within the row that holds them, and at speed 0 the next two
// ticks are two rows.
TEST(Flow, SpeedAndTempoEffect) {
  XmModule module = flowModule(1, 8);
  cellOf(module, 0, 0, 0) = XmCell{0, 0, 0, 0xF, 0x00};
  cellOf(module, 0, 0, 1) = XmCell{0, 0, 0, 0xF, 0x20};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.tick();
  EXPECT_EQ(m.song().speed, 0);
  EXPECT_EQ(m.song().samplesPerTick, 3445);
  EXPECT_EQ(rowTrace(m, 2), (std::vector<Position>{{0, 1}, {0, 2}}));
}

TEST(Flow, LaterTickEffectsSeeTheTicksOfAPatternDelay) {
  XmModule module = basicModule(2, 2);
  module.tempo = 6;
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0x0, 0x37};
  cellOf(module, 0, 0, 1) = XmCell{0, 0, 0, 0xE, 0xE2};
  Machine m;
  ASSERT_TRUE(m.load(module));
  std::vector<int32_t> offsets;
  for (int t = 0; t < 18; ++t) {
    m.tick();
    offsets.push_back(m.channel(0).periodOffset);
  }
  // The arpeggio 037 goes round none, 3 and 7 semitones at 64 period units each, 3 x 64 = 192 and
  // 7 x 64 = 448, and keeps going through the 12 delay ticks after the first 6.
  for (int t = 0; t < 18; ++t) EXPECT_EQ(offsets[size_t(t)], t == 0 || t % 3 == 0 ? 0 : t % 3 == 1 ? 192 : 448) << t;
  EXPECT_EQ(m.song().tick, 0);
  EXPECT_EQ(m.song().nextRow, 1);
}

// ---- Notes on a channel ----

XmModule noteModule(bool volumeEnvelope) {
  XmModule module = basicModule(1, 8);
  // Two ticks a row: row r starts on tick 2r, so ticks(2) followed by one tick() ends just after
  // the first tick of row 1.
  module.tempo = 2;
  XmInstrument& in = module.instruments[0];
  in.samples[0] = constantSample(4000, 64);
  in.samples[0].loopType = xmLoopForward;
  in.samples[0].loopLength = 4000;
  in.samples[0].volume = 40;
  in.samples[0].panning = 100;
  in.fadeout = 0x100;
  if (volumeEnvelope) {
    // Flat at 64, the envelope leaves the volume alone, and what it changes is how a key-off ends
    // the note: by fading instead of at once.
    in.volumeEnvelope.count = 2;
    in.volumeEnvelope.points[0] = {0, 64};
    in.volumeEnvelope.points[1] = {100, 64};
    in.volumeEnvelope.type = xmEnvelopeOn;
  }
  return module;
}

TEST(Notes, KeyOffWithoutVolumeEnvelopeSilencesAtOnce) {
  XmModule module = noteModule(false);
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  cellOf(module, 0, 1, 0) = XmCell{xmKeyOff, 0, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(2);
  EXPECT_GT(m.channel(0).voice->finalVolume, 0);
  m.tick();
  // With no volume envelope to follow, the key-off puts the envelope output itself to 0, and the
  // voice's volume follows in the same tick.
  EXPECT_EQ(m.channel(0).volEnvOut, 0);
  EXPECT_EQ(m.channel(0).voice->finalVolume, 0);
}

TEST(Notes, KeyOffWithVolumeEnvelopeFadesOut) {
  XmModule module = noteModule(true);
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  cellOf(module, 0, 1, 0) = XmCell{0, 0, 0, effectKeyOff, 0x30};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(3);
  EXPECT_EQ(m.channel(0).keyOff, 1);  // on tick 0, whatever K's parameter
  EXPECT_EQ(m.channel(0).volEnvOut, 64);
  // Each tick after the release takes twice the instrument's fadeout, 2 x 0x100 = 0x200, beginning
  // with the release tick itself.
  EXPECT_EQ(m.channel(0).fadeoutVolume, 65536 - 0x200);
  m.tick();
  EXPECT_EQ(m.channel(0).fadeoutVolume, 65536 - 0x400);
  EXPECT_GT(m.channel(0).voice->finalVolume, 0);
}

TEST(Notes, NoteAfterKeyOffWithoutInstrumentStaysSilent) {
  XmModule module = noteModule(false);
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  cellOf(module, 0, 1, 0) = XmCell{xmKeyOff, 0, 0, 0, 0};
  cellOf(module, 0, 2, 0) = XmCell{51, 0, 0, 0, 0};
  cellOf(module, 0, 3, 0) = XmCell{51, 1, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  // Rows 0 and 1 and the first tick of row 2, whose note has no instrument number and so leaves
  // the key-off in force.
  m.ticks(5);
  EXPECT_EQ(m.channel(0).voice->finalVolume, 0);
  EXPECT_EQ(m.channel(0).voice->sample, m.song().instruments[0].samples[0]);  // triggered, silent
  m.ticks(2);  // row 3: the instrument number ends the key-off
  EXPECT_GT(m.channel(0).voice->finalVolume, 0);
}

TEST(Notes, InstrumentWithoutNoteResetsWithoutRestarting) {
  XmModule module = noteModule(true);
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0xC, 0x10};
  cellOf(module, 0, 1, 0) = XmCell{0, 1, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(2);
  // Moved away from the sample's 100, so that the reset below can be seen.
  m.channel(0).channelPanning = 20;
  std::vector<float> area(blockSamples, 0.0f);
  // Mixing moves the voice off the sample's start. Without it a restart would leave the position
  // unchanged and go unnoticed.
  mixVoices(m.voices(), area.data(), 0, 500);  // the voice plays on
  Voice* voice = m.channel(0).voice;
  uint32_t position = voice->position;
  EXPECT_EQ(m.channel(0).channelVolume, 16);
  m.tick();
  EXPECT_EQ(m.channel(0).channelVolume, 40);
  EXPECT_EQ(m.channel(0).channelPanning, 100);
  // Reset to 0 and then advanced once within the same tick.
  EXPECT_EQ(m.channel(0).volEnvTick, 1);  // the envelope started again
  EXPECT_EQ(m.channel(0).voice, voice);
  EXPECT_EQ(voice->position, position);
}

// Instrument 2 is named but not taken: its volume of 5 must not appear. Note 61 is an octave above
// 49, 12 x 64 = 768 period units lower, and becomes only the target. The slide waits for the row's
// second tick and then moves by 4 x 0x10 = 64.
TEST(Notes, TonePortamentoWithInstrumentKeepsTheOldSample) {
  XmModule module = noteModule(false);
  XmSample other = constantSample(100, 10);
  other.volume = 5;
  module.instruments.push_back(singleSampleInstrument(other));
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0xC, 0x10};
  cellOf(module, 0, 1, 0) = XmCell{61, 2, 0, 0x3, 0x10};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(2);
  Voice* voice = m.channel(0).voice;
  m.tick();
  EXPECT_EQ(m.channel(0).instrumentIndex, 0);
  EXPECT_EQ(m.channel(0).channelVolume, 40);  // the old sample's default volume
  EXPECT_EQ(m.channel(0).period, 4608);
  EXPECT_EQ(m.channel(0).portaTarget, 4608 - 768);
  EXPECT_EQ(m.channel(0).voice, voice);  // no restart
  m.tick();
  EXPECT_EQ(m.channel(0).period, 4608 - 64);
}

TEST(Notes, MissingKeymapSampleAndNoInstrumentYetAreSilent) {
  XmModule module = noteModule(false);
  // The keymap counts from 0, so entry 60 belongs to note 61.
  module.instruments[0].keymap[60] = 5;  // names a slot the instrument does not have
  cellOf(module, 0, 0, 0) = XmCell{61, 1, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.tick();
  EXPECT_EQ(m.channel(0).voice->sample, &silentSample);
  m.render(1);
  EXPECT_EQ(m.channel(0).voice->sample, nullptr);

  // A note before any instrument number still triggers the first instrument's sample, but at
  // volume 0.
  XmModule early = noteModule(false);
  cellOf(early, 0, 0, 0) = XmCell{49, 0, 0, 0, 0};
  ASSERT_TRUE(m.load(early));
  m.tick();
  EXPECT_EQ(m.channel(0).voice->sample, m.song().instruments[0].samples[0]);
  EXPECT_EQ(m.channel(0).voice->finalVolume, 0);
}

TEST(Notes, AC5NoteOfAnUnrelatedSamplePlaysAt8363Hz) {
  // A looped sample holding one cycle in 32 values: at 8363 Hz it sounds 8363 / 32 Hz.
  XmModule module = basicModule(1, 4);
  XmSample cycle;
  // Half the cycle high and half low gives one crossing from negative to positive per cycle, which
  // is what the loop below counts.
  for (int i = 0; i < 32; ++i) cycle.pcm8.push_back(int8_t(i < 16 ? 100 : -100));
  cycle.loopType = xmLoopForward;
  cycle.loopLength = 32;
  cycle.volume = 64;
  module.instruments[0].samples[0] = cycle;
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.render(44);  // about a second
  EXPECT_EQ(m.channel(0).voice->step, stepForFrequency(8363));
  int32_t rising = 0;
  // The ring interleaves two sides, so index 2i reads one side of frame i. Where the newest block
  // meets the oldest the wave may not join up, which can shift the count by one, within the
  // tolerance.
  for (int32_t i = 2; i < 44 * 1024; ++i) {
    int16_t before = m.player->outputRing[(2 * (i - 1)) % (ringBlocks * blockSamples)];
    int16_t now = m.player->outputRing[(2 * i) % (ringBlocks * blockSamples)];
    if (i >= 16 * 1024) break;  // the ring holds the last 16 blocks
    if (before < 0 && now >= 0) ++rising;
  }
  // 16 blocks are 16384 frames: 16384 / 44100 x 8363 / 32 = 97.1 cycles.
  EXPECT_NEAR(rising, 97, 1);
}

}  // namespace
