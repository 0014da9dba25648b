// The loader: header fields, pattern unpacking, instruments, sample decoding and guards.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "music/loader.h"
#include "music/source.h"
#include "tests/music/fixtures.h"

namespace {

TEST(Loader, HeaderFieldsAndTitle) {
  XmModule module = basicModule(4, 8);
  module.title = "Song\x01Name";
  module.restart = 0;
  module.tempo = 5;
  module.bpm = 140;
  module.flags = 1;
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_STREQ(m.player->songTitle, "SongName");  // the control byte is left out
  EXPECT_EQ(m.song().songLength, 1);
  EXPECT_EQ(m.song().channelCount, 4);
  EXPECT_EQ(m.song().defaultTempo, 5);
  EXPECT_EQ(m.song().defaultBpm, 140);
  EXPECT_EQ(m.song().speed, 5);
  EXPECT_EQ(m.song().samplesPerTick, 110250 / 140);
  EXPECT_EQ(m.song().instrumentCount, 1);
}

TEST(Loader, TitleOfHighBytesIsEmpty) {
  XmModule module = basicModule();
  module.title = std::string(20, '\xE9');
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_STREQ(m.player->songTitle, "");
}

TEST(Loader, OrdersNamingMissingPatternsGetEmpty64RowPatterns) {
  XmModule module = basicModule(2, 4);
  module.patterns.push_back(module.patterns[0]);
  module.orders = {0, 1, 5};
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(m.song().patternCount, 6);
  for (int p = 2; p <= 5; ++p) {
    EXPECT_EQ(m.song().patterns[p].rows, 64);
    EXPECT_EQ(m.song().patterns[p].packedSize, 0);
    ASSERT_NE(m.song().patterns[p].cells, nullptr);
    EXPECT_EQ(m.song().patterns[p].cells[127].note, 0);
  }
}

TEST(Loader, PatternWithoutPackedDataConsumesNothing) {
  XmModule module = basicModule(1, 4);
  module.patterns[0].cells.clear();
  module.patterns[0].packedSize = 0;
  XmPattern second;
  second.rows = 2;
  second.cells = {XmCell{49, 1, 0x30, 0xA, 0x12}, XmCell{}};
  module.patterns.push_back(second);
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(m.song().patterns[0].rows, 4);
  EXPECT_EQ(m.song().patterns[0].cells[3].note, 0);
  const PatternCell& cell = m.song().patterns[1].cells[0];
  EXPECT_EQ(cell.note, 49);
  EXPECT_EQ(cell.instrument, 1);
  EXPECT_EQ(cell.volume, 0x30);
  EXPECT_EQ(cell.effect, 0xA);
  EXPECT_EQ(cell.param, 0x12);
}

// A pattern header's length field says where its cells start: a longer header's rest is
// skipped (before, its zeros were read as cells, and such a module played silent), and a
// length below the nine bytes of fields reads as nine.
TEST(Loader, PatternHeaderLengthIsSkipped) {
  for (uint32_t length : {9u, 4u, 20u, 272u}) {
    SCOPED_TRACE(length);
    XmModule module = basicModule(1, 2);
    module.patterns[0].headerLength = length;
    module.patterns[0].cells = {XmCell{49, 1, 0x30, 0xA, 0x12}, XmCell{50, 1, 0, 0, 0}};
    XmPattern second = module.patterns[0];
    second.cells[0].note = 61;
    module.patterns.push_back(second);
    module.orders = {0, 1};
    for (PlaybackMode mode : {playViewer, playTracker}) {
      Machine m;
      ASSERT_TRUE(m.load(module, mode));
      const PatternCell* first = m.song().patterns[0].cells;
      EXPECT_EQ(first[0].note, 49);
      EXPECT_EQ(first[0].volume, 0x30);
      EXPECT_EQ(first[0].param, 0x12);
      EXPECT_EQ(first[1].note, 50);
      EXPECT_EQ(m.song().patterns[1].cells[0].note, 61);
      EXPECT_EQ(m.song().patterns[1].cells[1].note, 50);
    }
  }
}

TEST(Loader, PackedCellForms) {
  XmModule module = basicModule(1, 3);
  // 0x80: an empty cell; 0x9F: all five fields follow; a byte without bit 7: the note
  // and four bytes. Instrument 7 exceeds the instrument count and becomes 0.
  module.patterns[0].packedData = {0x80, 0x9F, 50, 1, 0x40, 0x0C, 0x20, 61, 7, 0, 0x0F, 0x01};
  Machine m;
  ASSERT_TRUE(m.load(module));
  const PatternCell* cells = m.song().patterns[0].cells;
  EXPECT_EQ(cells[0].note + cells[0].instrument + cells[0].volume + cells[0].effect + cells[0].param, 0);
  EXPECT_EQ(cells[1].note, 50);
  EXPECT_EQ(cells[1].instrument, 1);
  EXPECT_EQ(cells[1].volume, 0x40);
  EXPECT_EQ(cells[1].effect, 0x0C);
  EXPECT_EQ(cells[1].param, 0x20);
  EXPECT_EQ(cells[2].note, 61);
  EXPECT_EQ(cells[2].instrument, 0);
  EXPECT_EQ(cells[2].effect, 0x0F);
  EXPECT_EQ(cells[2].param, 0x01);
}

TEST(Loader, SeventeenSamplesFailTheLoad) {
  XmModule module = basicModule();
  for (int i = 0; i < 16; ++i) module.instruments[0].samples.push_back(constantSample(4, 1));
  Machine m;
  EXPECT_FALSE(m.load(module));
  module.instruments[0].samples.pop_back();
  EXPECT_TRUE(m.load(module));
}

TEST(Loader, SixteenBitLengthsAreHalvedAndZeroLoopsUnlooped) {
  XmModule module = basicModule();
  XmSample sample = constantSample(500, 1000, true);
  sample.loopType = xmLoopForward;
  sample.loopStart = 10;
  sample.loopLength = 0;
  module.instruments[0].samples[0] = sample;
  Machine m;
  ASSERT_TRUE(m.load(module));
  const Sample& s = *m.song().instruments[0].samples[0];
  EXPECT_EQ(s.length, 500u);
  EXPECT_EQ(s.is16Bit, 1);
  EXPECT_EQ(s.loopType, 0);
  EXPECT_EQ(s.loopStart, 0u);
  EXPECT_EQ(s.loopLength, 500u);
  EXPECT_EQ(s.data[0], 1000);
  EXPECT_EQ(s.data[499], 1000);
  EXPECT_EQ(s.data[500], 0);  // no guard without a loop
}

TEST(Loader, EightBitDeltasWrap) {
  XmModule module = basicModule();
  XmSample sample;
  sample.pcm8 = {10, 0};  // written as the deltas 10, 246
  module.instruments[0].samples[0] = sample;
  Machine m;
  ASSERT_TRUE(m.load(module));
  const Sample& s = *m.song().instruments[0].samples[0];
  EXPECT_EQ(s.data[0], 2560);
  EXPECT_EQ(s.data[1], 0);
}

TEST(Loader, GuardWords) {
  XmModule module = basicModule();
  XmSample forward;
  forward.pcm8 = {1, 2, 3, 4, 5, 6};
  forward.loopType = xmLoopForward;
  forward.loopStart = 2;
  forward.loopLength = 4;
  XmSample pingPong = forward;
  pingPong.loopType = xmLoopPingPong;
  module.instruments[0].samples = {forward, pingPong};
  Machine m;
  ASSERT_TRUE(m.load(module));
  const Sample& f = *m.song().instruments[0].samples[0];
  const Sample& p = *m.song().instruments[0].samples[1];
  EXPECT_EQ(f.data[6], 3 * 256);  // the value at loopStart
  EXPECT_EQ(p.data[6], 6 * 256);  // a copy of the last value
  EXPECT_EQ(f.data[7], 0);
  EXPECT_EQ(f.data[8], 0);
}

TEST(Loader, FourBitPackedSampleOfOddLength) {
  XmModule module = basicModule();
  XmSample sample;
  sample.packing = xmPacking4Bit;
  sample.pcm8 = {1, 3, 7, 15, -1};  // exactly reachable with the default table
  sample.loopType = xmLoopPingPong;
  sample.loopStart = 0;
  sample.loopLength = 5;
  module.instruments[0].samples[0] = sample;
  Machine m;
  ASSERT_TRUE(m.load(module));
  const Sample& s = *m.song().instruments[0].samples[0];
  ASSERT_EQ(s.length, 5u);
  std::vector<uint8_t> packed = packXmDeltas4(sample.pcm8, sample.deltaTable);
  // Decode the packed bytes the long way for the expected values.
  std::vector<int16_t> expected;
  uint8_t accumulator = 0;
  for (uint8_t byte : packed)
    for (int nibble : {byte & 0x0F, byte >> 4}) {
      accumulator = uint8_t(accumulator + sample.deltaTable[size_t(nibble)]);
      expected.push_back(int16_t(uint16_t(accumulator) << 8));
    }
  ASSERT_EQ(expected.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.data[i], expected[size_t(i)]) << i;
  EXPECT_EQ(s.data[6], expected[5]);  // guard after the extra decoded value
  EXPECT_EQ(s.data[7], 0);
}

TEST(Loader, PackedSixteenBitSampleFailsTheLoad) {
  XmModule module = basicModule();
  XmSample sample = constantSample(8, 100, true);
  sample.packing = xmPacking4Bit;
  module.instruments[0].samples[0] = sample;
  Machine m;
  EXPECT_FALSE(m.load(module));
}

// A sample is never longer than the bytes the source has left after its header: a small
// file that declares samples of gigabytes once made the loader allocate them. What the end
// of the file cuts shorter still is zero-filled.
TEST(Loader, SamplesAreCutToTheBytesLeftInTheSource) {
  struct Case {
    const char* what;
    bool is16Bit;
    bool packed;
    int32_t present;      // values written
    int32_t declared;     // the header's length field, in bytes
    uint32_t expected;    // length after loading, in values
  };
  const Case cases[] = {
      {"8-bit, the last in the file", false, false, 600, 1000, 600},
      {"16-bit", true, false, 200, 1000, 200},
      {"4-bit packed: two values a byte after the table", false, true, 200, 1000, 200},
      {"declared 2 GiB", false, false, 50, 0x7FFFFFFF, 50},
      {"declared what is there", false, false, 64, 64, 64},
  };
  for (const Case& k : cases) {
    XmModule module = basicModule();
    XmSample sample = constantSample(k.present, 10, k.is16Bit);
    if (k.packed) sample.packing = xmPacking4Bit;
    sample.lengthBytes = k.declared;
    module.instruments[0].samples[0] = sample;
    Machine m;
    ASSERT_TRUE(m.load(module)) << k.what;
    const Sample& loaded = *m.song().instruments[0].samples[0];
    EXPECT_EQ(loaded.length, k.expected) << k.what;
    EXPECT_EQ(loaded.data[k.expected - 1], k.is16Bit ? 10 : 2560) << k.what;
    EXPECT_LT(arenaBytesUsed(m.arena), uint64_t(1) << 20) << k.what;
    m.render(4);
  }
}

TEST(Loader, ManyHugeSamplesInASmallFileAndTheShortSampleZeroFilled) {
  // Sixteen samples of 2 GiB each in a file of a few hundred bytes: each takes what the
  // file has left after its header (the headers after it and all the data).
  XmModule module = basicModule();
  XmInstrument& instrument = module.instruments[0];
  instrument.samples.clear();
  for (int i = 0; i < 16; ++i) {
    XmSample sample = constantSample(10, 10);
    sample.lengthBytes = 0x7FFFFFFF;
    instrument.samples.push_back(sample);
  }
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(m.song().instruments[0].samples[0]->length, 15u * 40 + 16 * 10);
  EXPECT_EQ(m.song().instruments[0].samples[15]->length, 16u * 10);
  EXPECT_LT(arenaBytesUsed(m.arena), uint64_t(1) << 20);

  // Two samples, the second cut short by the end of the file: within what was left at its
  // header, it keeps its declared length and the missing deltas are zeros (the last value
  // holds).
  XmModule two = basicModule();
  XmSample first = constantSample(100, 10);
  XmSample second = constantSample(20, 10);
  second.lengthBytes = 50;
  two.instruments[0].samples = {first, second};
  ASSERT_TRUE(m.load(two));
  const Sample& cut = *m.song().instruments[0].samples[1];
  EXPECT_EQ(cut.length, 50u);
  EXPECT_EQ(cut.data[19], 2560);
  EXPECT_EQ(cut.data[49], 2560);
  EXPECT_EQ(cut.data[50], 0);  // unlooped: the guard is 0
}

TEST(Loader, InstrumentFieldsFadeoutAndShortEnvelopes) {
  XmModule module = basicModule();
  XmInstrument& instrument = module.instruments[0];
  instrument.fadeout = 0x300;
  instrument.volumeEnvelope.count = 1;
  instrument.volumeEnvelope.type = xmEnvelopeOn;
  instrument.panningEnvelope.count = 2;
  instrument.panningEnvelope.points[1] = {10, 50};
  instrument.panningEnvelope.type = xmEnvelopeOn | xmEnvelopeSustain;
  instrument.panningEnvelope.sustain = 1;
  instrument.vibratoType = 1;
  instrument.vibratoSweep = 2;
  instrument.vibratoDepth = 3;
  instrument.vibratoRate = 4;
  instrument.keymap[50] = 3;
  Machine m;
  ASSERT_TRUE(m.load(module));
  const Instrument& in = m.song().instruments[0];
  EXPECT_EQ(in.fadeout, 0x600);
  EXPECT_EQ(in.volumeType, 0);  // fewer than two points: off
  EXPECT_EQ(in.panningType, xmEnvelopeOn | xmEnvelopeSustain);
  EXPECT_EQ(in.panningEnvelope[1].x, 10);
  EXPECT_EQ(in.panningEnvelope[1].y, 50);
  EXPECT_EQ(in.vibratoType, 1);
  EXPECT_EQ(in.vibratoSweep, 2);
  EXPECT_EQ(in.vibratoDepth, 3);
  EXPECT_EQ(in.vibratoRate, 4);
  EXPECT_EQ(in.keymap[50], 3);
  EXPECT_EQ(in.sampleCount, 1u);
}

TEST(Loader, InstrumentWithoutSamplesAndSizeSkips) {
  XmModule module = basicModule();
  XmInstrument empty;
  empty.size = 29 + 4;  // a short header: the next instrument starts right after it
  module.instruments.insert(module.instruments.begin(), empty);
  Machine m;
  ASSERT_TRUE(m.load(module));
  EXPECT_EQ(m.song().instrumentCount, 2);
  EXPECT_EQ(m.song().instruments[0].sampleCount, 0u);
  EXPECT_EQ(m.song().instruments[1].sampleCount, 1u);
  EXPECT_EQ(m.song().instruments[1].samples[0]->length, 64u);
}

TEST(Source, MemoryReadsAndSeeks) {
  uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ModuleSource source;
  sourceChoose(&source, bytes, 10, 1);
  sourceOpen(&source);
  uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(sourceSeek(&source, 8, false), 8u);
  EXPECT_EQ(sourceRead(&source, out, 4), 2u);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(out[2], 0xAA);  // nothing copied past the end
  EXPECT_EQ(sourceRead(&source, out, 4), 0u);
  EXPECT_EQ(sourceSeek(&source, 100, false), 10u);  // lowered to the size
  EXPECT_EQ(sourceSeek(&source, -3, true), 7u);
  EXPECT_EQ(sourceSeek(&source, 0, true), 7u);
  sourceClose(&source);
}

TEST(Source, FileKindReadsLikeMemory) {
  XmModule module = basicModule(2, 4);
  cellOf(module, 0, 1, 1) = XmCell{49, 1, 0, 0, 0};
  std::vector<uint8_t> bytes = writeXmModule(module);
  std::string path = testing::TempDir() + "loader_source.xm";
  ASSERT_NE(writeXmFile(module, path.c_str()), 0);
  ModuleSource source;
  sourceChoose(&source, path.c_str(), 0, 2);
  sourceOpen(&source);
  EXPECT_EQ(source.size, bytes.size());
  std::vector<uint8_t> read(bytes.size() + 10, 0);
  uint32_t got = 0;
  // Mixed small and large reads, through the window and around it.
  for (uint32_t piece : {1u, 7u, 300u, 5000u, 3u}) got += sourceRead(&source, read.data() + got, piece);
  got += sourceRead(&source, read.data() + got, uint32_t(bytes.size()));
  EXPECT_EQ(got, bytes.size());
  read.resize(bytes.size());
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(sourceSeek(&source, 60, false), 60u);
  uint8_t four[4];
  EXPECT_EQ(sourceRead(&source, four, 4), 4u);
  EXPECT_EQ(four[0], bytes[60]);
  sourceClose(&source);
  std::remove(path.c_str());
}

TEST(Source, MissingFileAndUnknownNameYieldNothing) {
  ModuleSource source;
  uint8_t byte = 0x55;
  sourceChoose(&source, "/nonexistent/module.xm", 0, 2);
  sourceOpen(&source);
  EXPECT_EQ(sourceRead(&source, &byte, 1), 0u);
  sourceClose(&source);
  sourceChoose(&source, "no such data", 0, 0);
  sourceOpen(&source);
  EXPECT_EQ(sourceRead(&source, &byte, 1), 0u);
  sourceClose(&source);
  EXPECT_EQ(byte, 0x55);
}

}  // namespace
