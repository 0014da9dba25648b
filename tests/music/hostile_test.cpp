// Modules from anywhere: hostile and truncated files must load or fail cleanly, and play
// without reading or writing out of bounds, hanging or allocating without limit. Each case
// says what it once broke or would break. Every cut and every mutant of a valid module is
// either refused with a message for the reader or loaded into a song whose tables, samples,
// loops and envelopes lie within their bounds and played with every voice inside its
// sample: checked by assertions, so that a bounds check taken out of the loader fails here
// in a plain build too, not only under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "issue/module.h"
#include "music/loader.h"
#include "music/sequencer.h"
#include "tests/music/fixtures.h"

namespace {

// A module that uses most of what the format offers: two instruments with envelopes,
// forward, ping-pong, 16-bit and packed samples, and effects on every row.
XmModule richModule() {
  XmModule module = basicModule(4, 16);
  XmInstrument& a = module.instruments[0];
  a.samples[0] = constantSample(300, 50);
  a.samples[0].loopType = xmLoopForward;
  a.samples[0].loopStart = 20;
  a.samples[0].loopLength = 200;
  XmSample pingPong = constantSample(100, -3000, true);
  pingPong.loopType = xmLoopPingPong;
  pingPong.loopStart = 10;
  pingPong.loopLength = 50;
  a.samples.push_back(pingPong);
  for (int n = 48; n < 96; ++n) a.keymap[size_t(n)] = 1;
  a.volumeEnvelope.count = 3;
  a.volumeEnvelope.points[1] = {5, 40};
  a.volumeEnvelope.points[2] = {12, 0};
  a.volumeEnvelope.type = xmEnvelopeOn | xmEnvelopeSustain | xmEnvelopeLoop;
  a.volumeEnvelope.sustain = 1;
  a.volumeEnvelope.loopStart = 0;
  a.volumeEnvelope.loopEnd = 1;
  a.fadeout = 0x400;
  a.vibratoDepth = 4;
  a.vibratoRate = 8;
  a.vibratoSweep = 3;
  XmSample packed;
  packed.packing = xmPacking4Bit;
  for (int i = 0; i < 41; ++i) packed.pcm8.push_back(int8_t(i * 3 - 60));
  module.instruments.push_back(singleSampleInstrument(packed));
  uint8_t effects[] = {0x0, 0x1, 0x3, 0x4, 0x7, 0x9, 0xA, 0xE, 17, 25, 27, 29};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 4; ++c)
      cellOf(module, 0, r, c) = XmCell{uint8_t(r % 3 ? 40 + r + c : 0), uint8_t(1 + (r + c) % 2), uint8_t(0x10 + r * 3),
                                       effects[(r + c) % 12], uint8_t(r * 17 + c)};
  cellOf(module, 0, 15, 3) = XmCell{xmKeyOff, 0, 0, 0xD, 0x00};
  return module;
}

// The first way in which a loaded song reaches outside its bounds, or "" when it does not:
// the tables the sequencer indexes, every cell's instrument, every sample's length (no
// more values than the file could hold: two a byte when packed) and loop, and every
// envelope's points, sustain and loop.
std::string songFault(const Song& song, size_t fileBytes) {
  if (song.channelCount < 0 || song.channelCount > maxChannels) return "channel count " + std::to_string(song.channelCount);
  if (song.songLength > orderTableSize) return "song length " + std::to_string(song.songLength);
  if (song.instrumentCount > 255) return "instrument count " + std::to_string(song.instrumentCount);
  for (int32_t i = 0; i < song.songLength; ++i)
    if (song.orderTable[i] >= song.patternCount) return "order " + std::to_string(i) + " names no pattern";
  for (int32_t p = 0; p < song.patternCount; ++p) {
    const Pattern& pattern = song.patterns[p];
    uint64_t cells = uint64_t(pattern.rows) * uint64_t(song.channelCount);
    if (cells > 0 && !pattern.cells) return "pattern " + std::to_string(p) + " has no cells";
    for (uint64_t c = 0; c < cells; ++c)
      if (pattern.cells[c].instrument > song.instrumentCount)
        return "a cell of pattern " + std::to_string(p) + " names instrument " + std::to_string(pattern.cells[c].instrument);
  }
  for (int32_t i = 0; i < song.instrumentCount; ++i) {
    const Instrument& in = song.instruments[i];
    std::string name = "instrument " + std::to_string(i);
    if (in.sampleCount > uint32_t(samplesPerInstrument)) return name + ": " + std::to_string(in.sampleCount) + " samples";
    for (uint32_t k = 0; k < in.sampleCount; ++k) {
      const Sample* sample = in.samples[k];
      std::string which = name + " sample " + std::to_string(k);
      if (!sample) return which + " is missing";
      if (uint64_t(sample->length) > 2 * uint64_t(fileBytes)) return which + ": " + std::to_string(sample->length) + " values";
      if (sample->length > 0 && !sample->data) return which + " has no data";
      if (sample->loopType > 3) return which + ": loop type " + std::to_string(sample->loopType);  // 3 plays as 0
      if (uint64_t(sample->loopStart) + sample->loopLength > sample->length)
        return which + ": loop " + std::to_string(sample->loopStart) + " + " + std::to_string(sample->loopLength) +
               " past its " + std::to_string(sample->length) + " values";
      if (sample->loopType == 0 && (sample->loopStart != 0 || sample->loopLength != sample->length))
        return which + ": an unlooped sample with a loop";
    }
    struct Envelope {
      const EnvelopePoint* points;
      uint8_t count, sustain, loopStart, loopEnd, type;
    } envelopes[] = {
        {in.volumeEnvelope, in.volumePoints, in.volumeSustain, in.volumeLoopStart, in.volumeLoopEnd, in.volumeType},
        {in.panningEnvelope, in.panningPoints, in.panningSustain, in.panningLoopStart, in.panningLoopEnd, in.panningType},
    };
    for (const Envelope& e : envelopes) {
      if (e.count > envelopePoints) return name + ": an envelope of " + std::to_string(e.count) + " points";
      for (int32_t k = 0; k < envelopePoints; ++k)
        if (e.points[k].y > 64) return name + ": an envelope value of " + std::to_string(e.points[k].y);
      if ((e.type & envelopeSustain) && e.sustain >= e.count) return name + ": a sustain past the points";
      if ((e.type & envelopeLoop) && (e.loopStart >= e.count || e.loopEnd >= e.count)) return name + ": a loop past the points";
    }
  }
  return "";
}

// The first voice or channel that stands outside what it plays, or "": a voice plays one
// of the song's samples (or the silent one), at most one value before its first and after
// its last; a channel's volume stays within 0..64.
std::string playFault(Machine& m) {
  std::set<const Sample*> samples{&silentSample};
  const Song& song = m.song();
  for (int32_t i = 0; i < song.instrumentCount; ++i)
    for (uint32_t k = 0; k < song.instruments[i].sampleCount && k < uint32_t(samplesPerInstrument); ++k)
      samples.insert(song.instruments[i].samples[k]);
  for (int32_t v = 0; v < voiceCount; ++v) {
    const Voice& voice = m.voices()[v];
    if (!voice.sample) continue;
    if (!samples.count(voice.sample)) return "voice " + std::to_string(v) + " plays a sample the song does not have";
    int64_t position = int32_t(voice.position);
    if (position < -1 || position > int64_t(voice.sample->length) + 1)
      return "voice " + std::to_string(v) + " at " + std::to_string(position) + " of " + std::to_string(voice.sample->length);
  }
  for (int32_t c = 0; c < maxChannels; ++c)
    if (m.channel(c).channelVolume < 0 || m.channel(c).channelVolume > 64)
      return "channel " + std::to_string(c) + " at volume " + std::to_string(m.channel(c).channelVolume);
  return "";
}

// Loads the bytes by the rules of both modes. What the player refuses, the check the
// programs make before they show an issue refuses too, with a message for the reader; what
// it takes is a song within its bounds that renders `blocks` blocks with every voice in
// bounds. True when it loaded.
bool loadAndPlay(const std::vector<uint8_t>& bytes, int32_t blocks = 44) {
  IssueProblems problems;
  bool accepted = checkIssueModule("issue.xm", bytes.data(), bytes.size(), problems);
  if (!accepted) {
    EXPECT_FALSE(problems.list.empty()) << "refused without a problem";
    for (const IssueProblem& p : problems.list) EXPECT_FALSE(p.message.empty()) << "refused without a message";
  }
  bool loaded = false;
  for (PlaybackMode mode : {playViewer, playTracker}) {
    Machine m;
    if (!m.load(bytes, mode)) {
      EXPECT_FALSE(accepted) << "refused by the player, accepted by the programs' check";
      continue;
    }
    loaded = true;
    std::string fault = songFault(m.song(), bytes.size());
    EXPECT_EQ("", fault) << (mode == playTracker ? "tracker" : "viewer") << " mode";
    if (!fault.empty()) return loaded;
    for (int32_t b = 0; b < blocks; ++b) {
      m.render(1);
      fault = playFault(m);
      EXPECT_EQ("", fault) << "block " << b << ", " << (mode == playTracker ? "tracker" : "viewer") << " mode";
      if (!fault.empty()) return loaded;
    }
  }
  return loaded;
}

uint32_t little32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Offset of the first instrument of a module whose patterns are all stored.
size_t firstInstrument(const std::vector<uint8_t>& bytes) {
  size_t at = 60 + little32(bytes, 60);
  int patterns = bytes[70] | bytes[71] << 8;
  for (int p = 0; p < patterns; ++p) at += 9 + size_t(bytes[at + 7] | bytes[at + 8] << 8);
  return at;
}

void put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

TEST(Hostile, EveryTruncationLoadsOrFailsCleanly) {
  // Every cut from no bytes at all to the whole module. Reads past the end deliver
  // nothing; the fields keep what they held.
  std::vector<uint8_t> whole = writeXmModule(richModule());
  ASSERT_TRUE(loadAndPlay(whole));
  int32_t loaded = 0;
  for (size_t length = 0; length < whole.size(); ++length) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + long(length));
    SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
    loaded += loadAndPlay(part, 8);
    if (testing::Test::HasFailure()) return;
  }
  // Past the first four bytes, every cut plays what it has.
  EXPECT_EQ(size_t(loaded), whole.size() - 4);
}

TEST(Hostile, ByteMutationsOfAValidModule) {
  // Every byte past the identifier set to each of the values that most often break a
  // reader, then random bytes changed eight at a time.
  std::vector<uint8_t> whole = writeXmModule(richModule());
  for (size_t at = 4; at < whole.size(); ++at)
    for (uint8_t value : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
      std::vector<uint8_t> bytes = whole;
      bytes[at] = value;
      SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(value));
      loadAndPlay(bytes, 4);
      if (testing::Test::HasFailure()) return;
    }
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = whole;
    for (int flips = 0; flips < 8; ++flips) bytes[4 + random() % (bytes.size() - 4)] = uint8_t(random());
    SCOPED_TRACE("round " + std::to_string(round));
    loadAndPlay(bytes, 12);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(Hostile, RandomCellsOnThirtyTwoChannels) {
  // Every note, instrument, volume byte, effect and parameter, in every combination the
  // generator comes up with: periods, volumes and panning stay in range.
  std::mt19937 random(99);
  for (int round = 0; round < 12; ++round) {
    XmModule module = richModule();
    module.channels = 32;
    module.flags = round % 2 ? xmFlagLinear : 0;
    module.tempo = uint16_t(round % 4);
    XmPattern& pattern = module.patterns[0];
    pattern.rows = 24;
    pattern.cells.assign(24 * 32, XmCell{});
    for (XmCell& cell : pattern.cells) {
      cell.note = uint8_t(random() % 100);
      cell.instrument = uint8_t(random() % 4);
      cell.volume = uint8_t(random());
      cell.effect = uint8_t(random() % 36);
      cell.param = uint8_t(random());
      if (cell.effect == 0xB || cell.effect == 0xD) cell.param %= 4;
    }
    // Every other round by the tracker's rules, in a module FastTracker 2 signed.
    PlaybackMode mode = round % 4 < 2 ? playViewer : playTracker;
    if (round % 3 == 0) module.trackerName = "FastTracker v2.00";
    Machine m;
    ASSERT_TRUE(m.load(module, mode));
    for (int block = 0; block < 120; ++block) {
      m.render(1);
      for (int c = 0; c < 32; ++c) {
        ASSERT_GE(m.channel(c).channelVolume, 0);
        ASSERT_LE(m.channel(c).channelVolume, 64);
      }
    }
  }
}

TEST(Hostile, NoChannelsNoInstrumentsNoPatterns) {
  // An instrument index with no instruments behind it once read past the table.
  XmModule module = basicModule(0, 4);
  module.instruments.clear();
  ASSERT_TRUE(loadAndPlay(writeXmModule(module)));
  XmModule noInstruments = basicModule(2, 4);
  noInstruments.instruments.clear();
  cellOf(noInstruments, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(noInstruments));
  m.render(4);
  EXPECT_EQ(m.channel(0).voice->finalVolume, 0);
}

TEST(Hostile, SongLengthZeroAndLongerThanTheOrderTable) {
  // Length 0 leaves order 0 naming a pattern that was never allocated.
  XmModule module = basicModule(2, 4);
  module.orders = {200};
  module.songLength = 0;
  ASSERT_TRUE(loadAndPlay(writeXmModule(module)));
  // A length above 256 once made the order scan read past the table.
  module.orders.assign(256, 0);
  module.songLength = 1000;
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(m.song().songLength, 256);
  m.render(20);
}

TEST(Hostile, PatternWithoutRowsInTheOrderList) {
  // Row 0 of a pattern without rows has no cells to read; it plays as one empty row.
  XmModule module = basicModule(2, 4);
  XmPattern empty;
  empty.rows = 0;
  module.patterns.push_back(empty);
  module.orders = {1, 0, 1};
  module.tempo = 1;
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(1);
  EXPECT_EQ(m.song().nextOrder, 1);
  m.render(10);
}

TEST(Hostile, EnvelopesNamingPointsTheyDoNotHave) {
  // More than 12 points, sustain and loop past the points and values above 64 once read
  // beyond the 12 points and overflowed the 16.16 value.
  XmModule module = basicModule(1, 4);
  XmInstrument& in = module.instruments[0];
  in.volumeEnvelope.count = 40;
  in.volumeEnvelope.type = xmEnvelopeOn | xmEnvelopeSustain | xmEnvelopeLoop;
  in.volumeEnvelope.sustain = 30;
  in.volumeEnvelope.loopStart = 3;
  in.volumeEnvelope.loopEnd = 200;
  for (int i = 0; i < 12; ++i) in.volumeEnvelope.points[size_t(i)] = {uint16_t(i * 3), uint16_t(60000 - i)};
  in.panningEnvelope = in.volumeEnvelope;
  in.panningEnvelope.loopEnd = 2;
  in.panningEnvelope.loopStart = 9;  // a loop that jumps forward
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 21, 0xF0};  // L past the points
  Machine m;
  ASSERT_TRUE(m.load(module));
  const Instrument& loaded = m.song().instruments[0];
  EXPECT_EQ(loaded.volumePoints, 12);
  EXPECT_EQ(loaded.volumeType, envelopeOn);
  EXPECT_EQ(loaded.volumeEnvelope[5].y, 64);
  for (int t = 0; t < 400; ++t) {
    m.tick();
    ASSERT_GE(m.channel(0).volEnvOut, 0);
    ASSERT_LE(m.channel(0).volEnvOut, 64);
  }
}

TEST(Hostile, EnvelopeTicksRunningBackwards) {
  // A point whose tick lies before the previous one was never reached: the envelope ran
  // on for ever and its tick counter overflowed.
  XmModule module = basicModule(1, 4);
  XmInstrument& in = module.instruments[0];
  in.volumeEnvelope.count = 4;
  in.volumeEnvelope.points[0] = {50, 10};
  in.volumeEnvelope.points[1] = {10, 60};
  in.volumeEnvelope.points[2] = {10, 0};
  in.volumeEnvelope.points[3] = {5, 30};
  in.volumeEnvelope.type = xmEnvelopeOn;
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 21, 0x03};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.ticks(20);
  EXPECT_EQ(m.channel(0).volEnvDone, 1);
  EXPECT_EQ(m.channel(0).volEnvOut, 30);
}

TEST(Hostile, SampleLoopsOutsideTheSample) {
  // Loops past the end once made the mixer read beyond the sample's data.
  struct Case {
    uint32_t loopStart, loopLength;
    uint8_t type;
    uint32_t expectStart, expectLength, expectType;
  } cases[] = {
      {50, 100, xmLoopForward, 50, 50, 1},          // past the end: ends at the end
      {150, 10, xmLoopPingPong, 0, 100, 0},         // starts past the end: unlooped
      {10, 0xFFFFFFF0u, xmLoopForward, 10, 90, 1},  // a sum that wraps in 32 bits
      {0xFFFFFFF0u, 0x20, xmLoopPingPong, 0, 100, 0},
  };
  for (const Case& k : cases) {
    XmModule module = basicModule(1, 4);
    XmSample& s = module.instruments[0].samples[0];
    s = constantSample(100, 30);
    s.loopType = k.type;
    s.loopStartBytes = int32_t(k.loopStart);
    s.loopLengthBytes = int32_t(k.loopLength);
    cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0x9, 0x01};
    cellOf(module, 0, 1, 0) = XmCell{97 - 48, 0, 0, 0, 0};
    Machine m;
    ASSERT_TRUE(m.load(module));
    const Sample& loaded = *m.song().instruments[0].samples[0];
    EXPECT_EQ(loaded.loopStart, k.expectStart) << k.loopStart;
    EXPECT_EQ(loaded.loopLength, k.expectLength) << k.loopStart;
    EXPECT_EQ(loaded.loopType, k.expectType) << k.loopStart;
    m.render(30);
  }
}

TEST(Hostile, SizesThatWouldNeedGigabytes) {
  // A sample length near 4 GiB, or patterns of 65535 rows x 32 channels, once asked the
  // system for gigabytes. The sample is cut to the bytes the file has left.
  std::vector<uint8_t> bytes = writeXmModule(basicModule(1, 4));
  size_t sample = firstInstrument(bytes) + 243;  // the instrument header as the writer sizes it
  ASSERT_EQ(little32(bytes, sample), 64u);
  put32(bytes, sample, 0xFFFFFFF0u);
  Machine m;
  ASSERT_TRUE(m.load(bytes));
  EXPECT_EQ(m.song().instruments[0].samples[0]->length, 64u);
  EXPECT_LT(arenaBytesUsed(m.arena), uint64_t(1) << 20);
  // Patterns without packed data still get their cells: 200 x 65535 x 32 of them.
  XmModule rows = basicModule(32, 4);
  rows.patterns.assign(200, XmPattern{});
  for (XmPattern& p : rows.patterns) {
    p.rows = 65535;
    p.packedSize = 0;
  }
  rows.orders = {0};
  EXPECT_FALSE(m.load(rows));
  EXPECT_LE(arenaBytesUsed(m.arena), songArenaLimit);
}

TEST(Hostile, MoreThanThirtyTwoChannels) {
  // Reading rows of 40 cells as 32-cell rows once left the loader inside the pattern data
  // when it went on to the instruments: every row is read whole and its first 32 kept.
  XmModule module = basicModule(40, 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 40; ++c) cellOf(module, 0, r, c) = XmCell{uint8_t(30 + c), 1, 0, 0, 0};
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(m.song().channelCount, 32);
  EXPECT_EQ(m.song().patterns[0].cells[32 * 7 + 31].note, 30 + 31);
  EXPECT_EQ(m.song().instruments[0].samples[0]->length, 64u);
  m.render(40);
}

TEST(Hostile, HeaderAndInstrumentSizesPointingAnywhere) {
  // Offsets beyond the file, or back to its start, once overflowed 32-bit sums.
  std::vector<uint8_t> base = writeXmModule(richModule());
  std::vector<uint8_t> far = base;
  put32(far, 60, 0xFFFFFFF0u);
  loadAndPlay(far, 4);
  std::vector<uint8_t> loopBack = base;
  put32(loopBack, firstInstrument(base), 0);  // instrument size 0
  loadAndPlay(loopBack, 4);
  std::vector<uint8_t> huge = base;
  put32(huge, firstInstrument(base), 0xFFFFFFFFu);
  loadAndPlay(huge, 4);
  std::vector<uint8_t> manyInstruments = base;
  put16(manyInstruments, 72, 0xFFFF);  // only the low 8 bits: 255 instruments
  Machine m;
  if (m.load(manyInstruments)) {
    EXPECT_EQ(m.song().instrumentCount, 255);
  }
}

TEST(Hostile, StaleOffsetOnAShortSampleAndExtremeNotes) {
  // A 9xx offset left on a voice, then a note on a shorter sample (or on no sample), once
  // started the mixer past the data; relative notes of +-127 give extreme periods.
  XmModule module = basicModule(1, 8);
  module.instruments[0].samples[0] = constantSample(16, 40);
  module.instruments[0].samples[0].relativeNote = 127;
  module.instruments[0].keymap[10] = 9;  // no such sample
  module.tempo = 2;
  cellOf(module, 0, 0, 0) = XmCell{0, 0, 0, 0x9, 0xFF};
  cellOf(module, 0, 1, 0) = XmCell{96, 1, 0, 0, 0};
  cellOf(module, 0, 2, 0) = XmCell{0, 0, 0, 0x9, 0xFF};
  cellOf(module, 0, 3, 0) = XmCell{11, 1, 0, 0x2, 0xFF};
  cellOf(module, 0, 4, 0) = XmCell{1, 1, 0, 0xE, 0x1F};
  Machine m;
  ASSERT_TRUE(m.load(module));
  m.render(60);
  EXPECT_EQ(silentSample.length, 0u);
  EXPECT_EQ(silentSample.finetune, 0);
}

}  // namespace
