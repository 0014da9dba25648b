// The issue's module as committed in content/issue/: read with a small reader of its own, it must
// keep exercising the whole player (every envelope kind, both loop kinds, both sample
// widths, the packed sample, each effect and volume-column command), play two to three
// minutes before it wraps, and be what the generator writes today.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"

#ifndef QUORVEL_ISSUE_MODULE
#error "QUORVEL_ISSUE_MODULE names the module file"
#endif

namespace {

// The fields stand in file order, which is also the order of the mask bits in a packed cell: bit 0
// for note up to bit 4 for param. readModule relies on this when it fills a cell from f[0] to
// f[4].
struct Cell {
  uint8_t note, instrument, volume, effect, param;
};

// sustain, loopStart and loopEnd are indices of envelope points, so they mean something only below
// count. In type, bit 0 switches the envelope on, bit 1 the sustain point and bit 2 the loop.
struct Envelope {
  uint8_t count, sustain, loopStart, loopEnd, type;
};

// Lengths and loop bounds are in bytes, for 16-bit samples too. The low two bits of type give the
// loop kind (1 forward, 2 ping-pong) and 0x10 marks 16-bit data.
struct SampleInfo {
  uint32_t length, loopStart, loopLength;
  uint8_t volume, type, panning, packing;
  int8_t finetune, relativeNote;
};

struct InstrumentInfo {
  // Holds the sample number for each of the 96 notes, counted within this instrument.
  uint8_t keymap[96];
  Envelope volume, panning;
  uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
  uint16_t fadeout;
  std::vector<SampleInfo> samples;
};

// rows[p] is the row count of patterns[p], whose cells lie row by row, so row r and channel ch are
// at r * channels + ch. tempo is the starting number of ticks per row and bpm sets the length of a
// tick.
struct Module {
  bool ok = false;
  std::string title;
  uint16_t songLength, restart, channels, flags, tempo, bpm;
  uint8_t orders[256];
  std::vector<uint16_t> rows;
  std::vector<std::vector<Cell>> patterns;
  std::vector<InstrumentInfo> instruments;
};

// Holds a reference, so the byte vector must outlive the reader.
struct Reader {
  const std::vector<uint8_t>& b;
  size_t at = 0;
  // Once set it stays set, so readModule can run through all its reads and check for a short file
  // once at the end.
  bool bad = false;
  uint32_t u8() {
    // A read past the end yields 0 and leaves the position where it is.
    if (at + 1 > b.size()) return bad = true, 0;
    return b[at++];
  }
  uint32_t u16() { return u8() | u8() << 8; }
  uint32_t u32() { return u16() | u16() << 16; }
};

// Walks the file front to back and leaves ok false on each early return, so a module counts as
// read only if the last check is reached and holds.
Module readModule(const std::vector<uint8_t>& bytes) {
  Module m;
  // 336 is the smallest size that holds the fixed part: 60 bytes up to the header size, 20 bytes
  // of fields from there, and the 256-byte order table.
  if (bytes.size() < 336 || std::memcmp(bytes.data(), "Extended Module: ", 17) != 0) return m;
  Reader r{bytes};
  m.title.assign(reinterpret_cast<const char*>(bytes.data() + 17), 20);
  r.at = 60;
  uint32_t headerSize = r.u32();
  m.songLength = uint16_t(r.u16());
  m.restart = uint16_t(r.u16());
  m.channels = uint16_t(r.u16());
  uint32_t patternCount = r.u16(), instrumentCount = r.u16();
  m.flags = uint16_t(r.u16());
  m.tempo = uint16_t(r.u16());
  m.bpm = uint16_t(r.u16());
  for (uint8_t& o : m.orders) o = uint8_t(r.u8());
  // The header size counts from offset 60 and includes its own four bytes: 276 leads to offset
  // 336, right behind the order table.
  r.at = 60 + headerSize;
  for (uint32_t p = 0; p < patternCount; ++p) {
    r.u32();
    r.u8();
    uint16_t rows = uint16_t(r.u16());
    uint32_t size = r.u16();
    size_t end = r.at + size;
    // The cells start out zeroed because a pattern with data size 0 is stored without cells and
    // stands for an empty one that still has its rows.
    std::vector<Cell> cells(size_t(rows) * m.channels, Cell{});
    if (size)
      for (Cell& c : cells) {
        uint8_t f[5] = {};
        uint32_t first = r.u8();
        // With the high bit set, the byte is a mask of the fields that follow, and absent fields
        // stay 0: 0x83 0x31 0x02 gives note 0x31, instrument 2 and nothing else. Without it, the
        // byte is the note itself and the other four fields follow in full.
        if (first & 0x80) {
          for (int i = 0; i < 5; ++i)
            if (first & (1u << i)) f[i] = uint8_t(r.u8());
        } else {
          f[0] = uint8_t(first);
          for (int i = 1; i < 5; ++i) f[i] = uint8_t(r.u8());
        }
        c = {f[0], f[1], f[2], f[3], f[4]};
      }
    if (r.at != end) return m;  // the data size must match the cells
    m.rows.push_back(rows);
    m.patterns.push_back(cells);
  }
  for (uint32_t i = 0; i < instrumentCount; ++i) {
    size_t start = r.at;
    uint32_t size = r.u32();
    // Skips the 22-byte name and the type byte.
    r.at += 23;
    uint32_t sampleCount = r.u16();
    r.u32();
    InstrumentInfo in{};
    for (uint8_t& k : in.keymap) k = uint8_t(r.u8());
    r.at += 96;  // the envelope points
    // The file interleaves the two envelopes: both counts, then the volume points, the panning
    // points, and both types. The reads must keep this order.
    in.volume.count = uint8_t(r.u8());
    in.panning.count = uint8_t(r.u8());
    in.volume.sustain = uint8_t(r.u8());
    in.volume.loopStart = uint8_t(r.u8());
    in.volume.loopEnd = uint8_t(r.u8());
    in.panning.sustain = uint8_t(r.u8());
    in.panning.loopStart = uint8_t(r.u8());
    in.panning.loopEnd = uint8_t(r.u8());
    in.volume.type = uint8_t(r.u8());
    in.panning.type = uint8_t(r.u8());
    in.vibratoType = uint8_t(r.u8());
    in.vibratoSweep = uint8_t(r.u8());
    in.vibratoDepth = uint8_t(r.u8());
    in.vibratoRate = uint8_t(r.u8());
    in.fadeout = uint16_t(r.u16());
    // The instrument size counts from its own first byte, so this seek lands on the first sample
    // header whatever reserved bytes lie between.
    r.at = start + size;
    for (uint32_t s = 0; s < sampleCount; ++s) {
      SampleInfo si{};
      si.length = r.u32();
      si.loopStart = r.u32();
      si.loopLength = r.u32();
      si.volume = uint8_t(r.u8());
      si.finetune = int8_t(r.u8());
      si.type = uint8_t(r.u8());
      si.panning = uint8_t(r.u8());
      si.relativeNote = int8_t(r.u8());
      si.packing = uint8_t(r.u8());
      // The 18 bytes read above and this 22-byte name make up one 40-byte sample header.
      r.at += 22;
      in.samples.push_back(si);
    }
    // The data of an instrument's samples follows after all of its sample headers, hence a second
    // loop. Packed data is a 16-byte table plus half a byte per sample, rounded up: length 1001
    // takes 16 + 501 = 517 bytes.
    for (const SampleInfo& si : in.samples)
      r.at += si.packing == 0xAD ? 16 + (si.length + 1) / 2 : si.length;
    m.instruments.push_back(in);
  }
  // Ending exactly on the last byte shows that the sizes added up; leftover bytes fail as a short
  // file does.
  m.ok = !r.bad && r.at == bytes.size();
  return m;
}

// The file is read once for the whole suite, and the tests share the result and only read from it.
class IssueModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module = new Module(readModule(readFileBytes(QUORVEL_ISSUE_MODULE))); }
  static void TearDownTestSuite() { delete module; }
  static Module* module;

  // Every cell of the patterns that the order list plays.
  std::vector<Cell> playedCells() const {
    std::vector<Cell> cells;
    std::set<int> seen;
    // insert reports true only for a pattern's first appearance, so the orders 0, 1, 0, 2
    // contribute three patterns, not four.
    for (int i = 0; i < module->songLength; ++i)
      if (seen.insert(module->orders[i]).second)
        cells.insert(cells.end(), module->patterns[module->orders[i]].begin(), module->patterns[module->orders[i]].end());
    return cells;
  }
};

Module* IssueModule::module = nullptr;

TEST_F(IssueModule, ReadsWholeAndHasTheShapeOfTheIssuesMusic) {
  const Module& m = *module;
  ASSERT_TRUE(m.ok);
  EXPECT_GE(m.channels, 8);
  EXPECT_LE(m.channels, 16);
  EXPECT_EQ(1, m.flags & 1) << "linear frequency table";
  EXPECT_GE(m.bpm, 118);
  EXPECT_LE(m.bpm, 132);
  EXPECT_GT(m.restart, 0) << "the loop skips the intro";
  EXPECT_LT(m.restart, m.songLength);
  // playedCells and the timing walk use these entries directly as pattern indices.
  for (int i = 0; i < m.songLength; ++i) ASSERT_LT(m.orders[i], m.patterns.size());
}

// Each flag gathers over all instruments, so the features may be spread among them; one instrument
// need not have them all.
TEST_F(IssueModule, InstrumentsUseEveryEnvelopeLoopAndSampleKind) {
  bool sustain = false, volumeLoop = false, panning = false, fadeout = false, vibrato = false;
  bool forward = false, pingPong = false, eight = false, sixteen = false, relative = false, fine = false;
  bool multiSample = false;
  int packed = 0;
  for (const InstrumentInfo& in : module->instruments) {
    // Type 3 is on with sustain, type 5 on with a loop, and 7 satisfies both tests. The point
    // index must also exist, or the feature would never be reached.
    sustain |= (in.volume.type & 3) == 3 && in.volume.sustain < in.volume.count;
    volumeLoop |= (in.volume.type & 5) == 5 && in.volume.loopEnd < in.volume.count;
    panning |= (in.panning.type & 1) && in.panning.count >= 2;
    fadeout |= in.fadeout > 0;
    vibrato |= in.vibratoDepth > 0 && in.vibratoRate > 0;
    std::set<int> used(in.keymap, in.keymap + 96);
    // Two samples alone are not enough: the keymap must also send notes to at least two different
    // ones.
    multiSample |= in.samples.size() >= 2 && used.size() >= 2;
    for (const SampleInfo& s : in.samples) {
      int loop = s.type & 3;
      EXPECT_LE(s.loopStart + s.loopLength, s.length) << "loops stay inside their sample";
      forward |= loop == 1;
      pingPong |= loop == 2;
      // A packed sample is counted apart, so it cannot stand in for the plain 8-bit kind that the
      // module must contain as well.
      if (s.packing == 0xAD) {
        ++packed;
        EXPECT_EQ(0, s.type & 0x10);
      } else {
        (s.type & 0x10 ? sixteen : eight) = true;
      }
      relative |= s.relativeNote != 0;
      fine |= s.finetune != 0;
    }
  }
  EXPECT_TRUE(sustain);
  EXPECT_TRUE(volumeLoop);
  EXPECT_TRUE(panning);
  EXPECT_TRUE(fadeout);
  EXPECT_TRUE(vibrato);
  EXPECT_TRUE(forward);
  EXPECT_TRUE(pingPong);
  EXPECT_TRUE(eight);
  EXPECT_TRUE(sixteen);
  EXPECT_EQ(1, packed);
  EXPECT_TRUE(relative);
  EXPECT_TRUE(fine);
  EXPECT_TRUE(multiSample);
}

TEST_F(IssueModule, PatternsUseEveryVolumeColumnCommandAndEffect) {
  std::set<std::string> found;
  for (const Cell& c : playedCells()) {
    uint8_t v = c.volume;
    if (v >= 0x10 && v <= 0x50) found.insert("volume set");
    // The amount is in the low nibble, and 0x70 is left out because a slide by zero moves nothing.
    // The fine slides and the vibrato depth start at 1 for the same reason.
    if (v >= 0x61 && v <= 0x7F && (v & 15)) found.insert("volume slide");
    if (v >= 0x81 && v <= 0x8F) found.insert("fine volume down");
    if (v >= 0x91 && v <= 0x9F) found.insert("fine volume up");
    if (v >= 0xA0 && v <= 0xAF) found.insert("vibrato speed");
    if (v >= 0xB1 && v <= 0xBF) found.insert("vibrato");
    if (v >= 0xC0 && v <= 0xCF) found.insert("panning");
    if (v >= 0xF1) found.insert("tone portamento (volume column)");
    if (c.note == 97) found.insert("key off");
    int x = c.param >> 4;
    switch (c.effect) {
      // Effect 0 with parameter 0 is simply a cell without an effect.
      case 0x0: if (c.param) found.insert("arpeggio"); break;
      case 0x1: found.insert("portamento up"); break;
      case 0x2: found.insert("portamento down"); break;
      case 0x3: found.insert("tone portamento"); break;
      case 0x4: found.insert("vibrato effect"); break;
      case 0x7: found.insert("tremolo"); break;
      case 0x9: found.insert("sample offset"); break;
      case 0xA: found.insert("volume slide effect"); break;
      // Jump and break share one name, so either of them satisfies the list.
      case 0xB: found.insert("position jump or pattern break"); break;
      case 0xD: found.insert("position jump or pattern break"); break;
      // This effect holds its sub-command in the high nibble of the parameter and the amount in
      // the low one.
      case 0xE:
        if (x == 0x6) found.insert("pattern loop");
        if (x == 0xC) found.insert("note cut");
        if (x == 0xD) found.insert("note delay");
        if (x == 0xE) found.insert("pattern delay");
        break;
      case 0xF: found.insert(c.param < 32 ? "speed" : "tempo"); break;
      case 16: found.insert("global volume"); break;
      case 17: found.insert("global volume slide"); break;
      case 20: found.insert("key off effect"); break;
      case 25: found.insert("panning slide"); break;
      case 27: found.insert("retrigger"); break;
      default: break;
    }
  }
  const char* wanted[] = {
      "volume set", "volume slide", "fine volume down", "fine volume up", "vibrato speed", "vibrato", "panning",
      "tone portamento (volume column)", "key off", "arpeggio", "portamento up", "portamento down",
      "tone portamento", "vibrato effect", "tremolo", "sample offset", "volume slide effect",
      "position jump or pattern break", "pattern loop", "note cut", "note delay", "pattern delay",
      "speed", "tempo", "global volume", "global volume slide", "key off effect", "panning slide",
      "retrigger"};
  for (const char* w : wanted) EXPECT_TRUE(found.count(w)) << w;
}

// Walks the song's rows the way the sequencer moves through them (speed, tempo, pattern
// delay, pattern loop, break and jump) and counts output frames until the song first comes
// back to its restart position.
TEST_F(IssueModule, PlaysTwoToThreeMinutesBeforeItWraps) {
  const Module& m = *module;
  // A tick lasts 2.5 / bpm seconds, which at 44100 frames per second is 110250 / bpm frames: 882
  // at 125 bpm. The division drops the fraction.
  int speed = m.tempo, framesPerTick = 110250 / m.bpm;
  int order = 0, row = 0;
  // Pattern loops are kept per channel, each with its own start row and its own count of passes
  // left.
  int loopRow[32] = {}, loopCount[32] = {};
  double seconds = 0;
  bool restarted = false;
  // The guard bounds the walk, so a song that never returns to its restart position fails the
  // assertion below instead of hanging the test.
  for (int guard = 0; guard < 100000 && !restarted; ++guard) {
    const std::vector<Cell>& pattern = m.patterns[m.orders[order]];
    int rows = m.rows[m.orders[order]];
    int nextOrder = -1, nextRow = -1, delay = 0;
    bool jumped = false;
    for (int ch = 0; ch < m.channels; ++ch) {
      const Cell& c = pattern[size_t(row * m.channels + ch)];
      int x = c.param >> 4, y = c.param & 15;
      // One effect sets both values: below 32 the parameter is ticks per row, from 32 up it is
      // bpm. The change already counts for this row, whose time is added after the channel loop.
      if (c.effect == 0xF) (c.param < 32 ? speed : framesPerTick) = c.param < 32 ? c.param : 110250 / c.param;
      if (c.effect == 0xB) {
        nextOrder = c.param < m.songLength ? c.param : 0;
        nextRow = 0;
        jumped = true;
      }
      if (c.effect == 0xD) {
        // The parameter is read as two decimal digits, so 0x12 means row 12, not 18.
        nextRow = x * 10 + y;
        // A jump in an earlier channel keeps its order and the break only picks the row: jump 5
        // followed by break 0x12 continues at order 5, row 12.
        if (!jumped) nextOrder = order + 1 < m.songLength ? order + 1 : 0;
      }
      // The row is held for y more times its length: at speed 6, y = 2 adds 12 ticks for 18 in
      // all.
      if (c.effect == 0xE && x == 0xE) delay = y * speed;
      if (c.effect == 0xE && x == 0x6) {
        if (y == 0) {
          loopRow[ch] = row;
        } else {
          // A count of 0 means no loop is running, so it starts at y + 1 and is lowered at once.
          // With y = 2 it goes to 2, 1 and 0, jumping back twice, so the section plays three times
          // and the count is ready for the next loop.
          int n = loopCount[ch] ? loopCount[ch] : y + 1;
          loopCount[ch] = --n;
          if (n) nextRow = loopRow[ch];
        }
      }
    }
    seconds += double((speed + delay) * framesPerTick) / 44100.0;
    // A pattern loop sets only nextRow, so the order stays as it is; with neither loop, break nor
    // jump the walk takes the next row.
    int candidate = nextRow >= 0 ? nextRow : row + 1;
    if (candidate < rows) {
      row = candidate;
      if (nextOrder >= 0) order = nextOrder;
    } else {
      // Past the last order the song continues at the restart position, not at the intro.
      order = order + 1 < m.songLength ? order + 1 : m.restart;
      row = 0;
    }
    // The first pass ends where the song goes back to the restart position for the
    // first time after having left it.
    if (row == 0 && order == m.restart && seconds > 30) restarted = true;
  }
  ASSERT_TRUE(restarted);
  EXPECT_GE(seconds, 120.0);
  EXPECT_LE(seconds, 180.0);
  std::printf("song plays %.1f s before it wraps\n", seconds);
}

}  // namespace
