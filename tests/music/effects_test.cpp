// The effects and the volume column, tick by tick at channel level: each case plays one
// row holding note 49 (period 4608 on the linear table) with instrument 1 (a sample of
// volume 32 and panning 128) and the command, and lists a value after every tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/effects.h"
#include "music/pitch.h"
#include "tests/music/fixtures.h"

namespace {

// The values a case can watch. They are unscoped so that the table rows below can name them bare.
enum Field { volume, audibleVolume, period, periodOffset, panning, globalVolume, keyOff };

// Reads channel 0, except for the global volume, which belongs to the song. Each value is widened
// to int32_t so that one vector type serves all fields.
int32_t read(Machine& m, Field field) {
  const Channel& c = m.channel(0);
  switch (field) {
    case volume: return c.channelVolume;
    // Adds the temporary offset to the stored volume. The tremor case watches this sum.
    case audibleVolume: return c.channelVolume + c.volumeOffset;
    case period: return c.period;
    case periodOffset: return c.periodOffset;
    case panning: return c.channelPanning;
    case globalVolume: return m.song().globalVolume;
    case keyOff: return c.keyOff;
  }
  return 0;
}

// One row played once. Each entry lists exactly speed values, so no case runs on into the empty
// row that follows.
struct TickCase {
  const char* what;
  uint8_t note;
  uint8_t volumeColumn;
  uint8_t effect;
  uint8_t param;
  int32_t speed;
  Field field;
  std::vector<int32_t> expected;  // after ticks 0, 1, 2, ...
};

// Worked numbers: a semitone is 64 period units, so note 96 starts at 4608 - 47 x 64 = 1600. 1FF
// then takes 255 x 4 = 1020 per later tick, giving 580 and then the floor of 56. Fine slides also
// count in fours (E12: 4608 - 8), extra fine ones in single units (X12: 4608 - 2). Volume column
// 7F adds 15 per tick: 47, 62, then 77 held to 64.
const TickCase tickCases[] = {
    {"A32 raises by 3 per later tick", 49, 0, 0xA, 0x32, 6, volume, {32, 35, 38, 41, 44, 47}},
    {"A02 lowers by 2 per later tick", 49, 0, 0xA, 0x02, 6, volume, {32, 30, 28, 26, 24, 22}},
    {"C10 sets the volume", 49, 0, 0xC, 0x10, 2, volume, {16, 16}},
    {"C70 ends as 64", 49, 0, 0xC, 0x70, 2, volume, {64, 64}},
    {"volume column 62 slides on tick 0 too", 49, 0x62, 0, 0, 6, volume, {30, 28, 26, 24, 22, 20}},
    {"volume column 82 once", 49, 0x82, 0, 0, 6, volume, {30, 30, 30, 30, 30, 30}},
    {"volume column 40 sets 48", 49, 0x40, 0, 0, 2, volume, {48, 48}},
    {"volume column 55 does nothing", 49, 0x55, 0, 0, 3, volume, {32, 32, 32}},
    {"volume column 05 does nothing", 49, 0x05, 0, 0, 3, volume, {32, 32, 32}},
    {"volume column 7F slides up, clamped on use", 49, 0x7F, 0, 0, 3, volume, {47, 62, 64}},
    {"1FF stops at 56", 96, 0, 0x1, 0xFF, 4, period, {1600, 580, 56, 56}},
    {"210 has no limit", 49, 0, 0x2, 0x10, 4, period, {4608, 4672, 4736, 4800}},
    {"E12 fine up on tick 0", 49, 0, 0xE, 0x12, 3, period, {4600, 4600, 4600}},
    {"E22 fine down on tick 0", 49, 0, 0xE, 0x22, 3, period, {4616, 4616, 4616}},
    {"X12 extra fine up", 49, 0, 33, 0x12, 2, period, {4606, 4606}},
    {"X22 extra fine down", 49, 0, 33, 0x22, 2, period, {4610, 4610}},
    {"037 arpeggio", 49, 0, 0x0, 0x37, 6, periodOffset, {0, 192, 448, 0, 192, 448}},
    {"000 is no arpeggio", 49, 0, 0x0, 0x00, 3, periodOffset, {0, 0, 0}},
    {"48F sine vibrato", 49, 0, 0x4, 0x4F, 6, periodOffset, {0, 0, -44, -84, -108, -120}},
    {"T21 tremor", 49, 0, 29, 0x21, 6, audibleVolume, {32, 32, 32, 0, 0, 32}},
    {"R33 retrigger lowers by 4 on tick 3", 49, 0, 27, 0x33, 6, volume, {32, 32, 32, 28, 28, 28}},
    {"R30 does nothing", 49, 0, 27, 0x30, 4, volume, {32, 32, 32, 32}},
    {"EC2 cuts on tick 2", 49, 0, 0xE, 0xC2, 4, volume, {32, 32, 0, 0}},
    {"EC0 never cuts", 49, 0, 0xE, 0xC0, 4, volume, {32, 32, 32, 32}},
    {"840 sets panning", 49, 0, 0x8, 0x40, 2, panning, {0x40, 0x40}},
    {"E83 sets panning 48", 49, 0, 0xE, 0x83, 2, panning, {48, 48}},
    {"P20 slides right", 49, 0, 25, 0x20, 4, panning, {128, 130, 132, 134}},
    {"P02 slides left", 49, 0, 25, 0x02, 4, panning, {128, 126, 124, 122}},
    {"volume column C4 sets panning", 49, 0xC4, 0, 0, 2, panning, {64, 64}},
    {"volume column D2 slides left on every tick", 49, 0xD2, 0, 0, 3, panning, {126, 124, 122}},
    {"volume column E3 slides right on every tick", 49, 0xE3, 0, 0, 3, panning, {131, 134, 137}},
    {"G30 sets global volume", 49, 0, 16, 0x30, 2, globalVolume, {48, 48}},
    {"G50 is at most 64", 49, 0, 16, 0x50, 2, globalVolume, {64, 64}},
    {"H04 lowers global volume", 49, 0, 17, 0x04, 4, globalVolume, {64, 60, 56, 52}},
    {"H40 stops at 64", 49, 0, 17, 0x40, 3, globalVolume, {64, 64, 64}},
    {"K00 releases on tick 0", 49, 0, 20, 0x00, 2, keyOff, {1, 1}},
    {"K30 releases on tick 0", 49, 0, 20, 0x30, 2, keyOff, {1, 1}},
    {"key-off note", xmKeyOff, 0, 0, 0, 2, keyOff, {1, 1}},
    {"effect 34 does nothing", 49, 0, 34, 0xFF, 2, volume, {32, 32}},
};

// Builds a module per table entry, ticks it and compares the whole series at once, so a failure
// prints every value beside the expected ones.
TEST(Effects, TickByTick) {
  for (const TickCase& k : tickCases) {
    XmModule module = basicModule(1, 2);
    // The XM header's tempo field is the number of ticks per row; the beat rate is the separate
    // bpm field.
    module.tempo = uint16_t(k.speed);
    cellOf(module, 0, 0, 0) = XmCell{k.note, 1, k.volumeColumn, k.effect, k.param};
    // A new machine for each case keeps effect memory and global volume from carrying over into
    // the next one.
    Machine m;
    ASSERT_TRUE(m.load(module)) << k.what;
    std::vector<int32_t> values;
    for (size_t t = 0; t < k.expected.size(); ++t) {
      // The tick comes before the read, so values[0] is the state after tick 0.
      m.tick();
      values.push_back(read(m, k.field));
    }
    EXPECT_EQ(values, k.expected) << k.what;
  }
}

// Cases over several rows (speed 2 unless set): the value after every tick.
struct RowsCase {
  const char* what;
  // Entry r is placed in row r of channel 0.
  std::vector<XmCell> rows;
  Field field;
  // Value t belongs to row t / speed; at speed 2, values 2 and 3 are row 1.
  std::vector<int32_t> expected;
  int32_t speed = 2;
};

// In the glide cases note 61 lies 12 semitones above 49, so the target is 4608 - 768 = 3840. Speed
// 0x10 moves 16 x 4 = 64 per tick but not on a row's tick 0: row 1 gives 4608, 4544 and row 2,
// with parameter 0, gives 4544, 4480. The volume column's digit counts whole semitones: F5 moves 5
// x 64 = 320, F2 moves 128.
const RowsCase rowsCases[] = {
    {"300 after 310 keeps gliding at speed 0x10",
     {{49, 1, 0, 0, 0}, {61, 0, 0, 0x3, 0x10}, {0, 0, 0, 0x3, 0x00}},
     period,
     {4608, 4608, 4608, 4544, 4544, 4480}},
    {"500 glides at the stored speed and slides by the stored memory",
     {{49, 1, 0, 0, 0}, {61, 0, 0, 0x3, 0x10}, {0, 0, 0, 0xA, 0x02}, {0, 0, 0, 0x5, 0x00}},
     volume,
     {32, 32, 32, 32, 32, 30, 30, 28}},
    {"volume column F5 with a note glides by 320 per tick",
     {{49, 1, 0, 0, 0}, {61, 0, 0xF5, 0, 0}},
     period,
     {4608, 4608, 4608, 4288},
     2},
    {"volume column F0 without a note glides toward the last note",
     {{49, 1, 0, 0, 0}, {61, 0, 0xF2, 0, 0}, {0, 0, 0xF0, 0, 0}},
     period,
     {4608, 4608, 4608, 4480, 4480, 4352}},
    {"EA3 then EA0 raises by 3 twice", {{49, 1, 0, 0, 0}, {0, 0, 0, 0xE, 0xA3}, {0, 0, 0, 0xE, 0xA0}}, volume, {32, 32, 35, 35, 38, 38}},
    {"EB2 then EA0 lowers by 2 twice", {{49, 1, 0, 0, 0}, {0, 0, 0, 0xE, 0xB2}, {0, 0, 0, 0xE, 0xA0}}, volume, {32, 32, 30, 30, 28, 28}},
    {"a tremolo's last offset stays in the volume",
     {{49, 1, 0, 0x7, 0x8F}, {0, 0, 0, 0, 0}},
     volume,
     {32, 32, 32, 32 + 32},  // tick 2 offset: 15 x 181 >> 6 = 42, limited to 64 - 32
     3},
};

TEST(Effects, OverSeveralRows) {
  for (const RowsCase& k : rowsCases) {
    // One spare empty row follows the listed ones.
    XmModule module = basicModule(1, int32_t(k.rows.size()) + 1);
    module.tempo = uint16_t(k.speed);
    for (size_t r = 0; r < k.rows.size(); ++r) cellOf(module, 0, int32_t(r), 0) = k.rows[r];
    Machine m;
    ASSERT_TRUE(m.load(module)) << k.what;
    std::vector<int32_t> values;
    for (size_t t = 0; t < k.expected.size(); ++t) {
      m.tick();
      values.push_back(read(m, k.field));
    }
    EXPECT_EQ(values, k.expected) << k.what;
  }
}

// Sample offsets count in steps of 256 values, so a length of 1024 leaves 0x01 inside the sample
// and puts 0x04 exactly at its end. The fixture's usual 64 values would be too short for either
// case.
XmModule longSampleModule() {
  XmModule module = basicModule(1, 8);
  module.tempo = 2;
  module.instruments[0].samples[0] = constantSample(1024, 20);
  return module;
}

// An offset on a row without a note is kept in the voice and used up by the next note.
TEST(Effects, SampleOffsetWaitsForTheNextNote) {
  XmModule module = longSampleModule();
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  cellOf(module, 0, 1, 0) = XmCell{0, 0, 0, 0x9, 0x01};
  cellOf(module, 0, 2, 0) = XmCell{49, 0, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  // Two ticks of row 0 and tick 0 of row 1, where the offset command is read.
  m.ticks(3);
  EXPECT_EQ(m.channel(0).voice->startOffset, 256u);
  m.ticks(2);
  // Exactly 256, because ticks alone do not mix and so nothing has advanced the position since the
  // trigger. The voice is fetched again since a trigger can move the channel to another one.
  EXPECT_EQ(m.channel(0).voice->position, 256u);
  EXPECT_EQ(m.channel(0).voice->startOffset, 0u);
}

TEST(Effects, SampleOffsetPastTheEndRewindsInsteadOfStarting) {
  XmModule module = longSampleModule();
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  cellOf(module, 0, 1, 0) = XmCell{49, 0, 0, 0x9, 0x04};  // 1024: not below the end
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(2);
  Voice* voice = m.channel(0).voice;
  // Nothing has been rendered, so a position is set by hand; otherwise the check for 0 could pass
  // without any rewind.
  voice->position = 700;
  m.tick();
  EXPECT_EQ(m.channel(0).voice, voice);  // no trigger, so no move to the twin
  EXPECT_EQ(voice->position, 0u);
}

// With 4 ticks per row, D2 starts the new note on tick 2. D4 names a tick the row never reaches,
// and D0 starts nothing either.
TEST(Effects, NoteDelay) {
  struct Case {
    uint8_t param;
    int32_t triggerTick;  // -1: never
  } cases[] = {{0xD2, 2}, {0xD0, -1}, {0xD4, -1}};
  for (const Case& k : cases) {
    XmModule module = longSampleModule();
    module.tempo = 4;
    XmSample second = constantSample(64, 9);
    module.instruments.push_back(singleSampleInstrument(second));
    cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
    // Volume column 0x20 sets 0x20 - 0x10 = 16, which tells the delayed note's volume from the
    // sample's own 32.
    cellOf(module, 0, 1, 0) = XmCell{61, 2, 0x20, 0xE, k.param};
    Machine m;
    ASSERT_TRUE(m.load(module));
    m.ticks(4);
    // Samples are compared by address, so this pointer identifies the first instrument's sound
    // throughout the row.
    const Sample* first = m.song().instruments[0].samples[0];
    for (int32_t t = 0; t < 4; ++t) {
      m.tick();
      const Sample* playing = m.channel(0).voice->sample;
      bool started = k.triggerTick >= 0 && t >= k.triggerTick;
      EXPECT_EQ(playing, started ? m.song().instruments[1].samples[0] : first) << int(k.param) << " tick " << t;
      if (started) {
        EXPECT_EQ(m.channel(0).channelVolume, 16);
      }
    }
  }
}

// The second note is on another channel, which shows that E5x writes to the shared sample and not
// to channel state. At speed 1 each tick is a whole row.
TEST(Effects, SetFinetuneChangesTheSampleForLaterNotes) {
  XmModule module = basicModule(2, 4);
  module.tempo = 1;
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0xE, 0x58};
  cellOf(module, 0, 1, 1) = XmCell{49, 1, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.tick();
  EXPECT_EQ(m.song().instruments[0].samples[0]->finetune, 8);
  EXPECT_EQ(m.channel(0).period, 4608);  // this row's note was already set
  m.tick();
  // Cell notes count from 1 and linearPeriod from 0, so note 49 is passed as 48.
  EXPECT_EQ(m.channel(1).period, linearPeriod(48, 8));
}

// Parameter 0xC0 asks for 12 semitones on tick 1. An octave halves an Amiga period, 1712 to 856,
// so the offset is -856 while the base period stays put.
TEST(Effects, ArpeggioOnTheAmigaTable) {
  XmModule module = basicModule(1, 2);
  // Clearing the flags drops the linear bit that basicModule leaves set.
  module.flags = 0;
  module.tempo = 3;
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0x0, 0xC0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(2);
  EXPECT_EQ(m.channel(0).period, 1712);
  EXPECT_EQ(m.channel(0).periodOffset, 856 - 1712);
}

// An effect number without behaviour needs a handler that does nothing, not a null entry.
TEST(Effects, TableRowsAreNeverEmpty) {
  for (EffectHandler handler : rowEffects) EXPECT_NE(handler, nullptr);
  for (EffectHandler handler : tickEffects) EXPECT_NE(handler, nullptr);
  for (EffectHandler handler : extendedRowEffects) EXPECT_NE(handler, nullptr);
}

}  // namespace
