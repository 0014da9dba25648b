// The XM writer, byte for byte: the module header, pattern cells in both forms, instrument
// and sample headers, and the three sample data encodings.
#include "tools/xm/xm_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}
std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n));
}

TEST(XmWriter, HeaderFieldsSitAtTheirOffsets) {
  XmModule m;
  m.title = "Test Song";
  m.channels = 4;
  m.tempo = 5;
  m.bpm = 130;
  m.restart = 1;
  m.orders = {0, 1, 0};
  m.patterns.resize(2);
  m.patterns[0].rows = 1;
  m.patterns[1].rows = 1;
  std::vector<uint8_t> b = writeXmModule(m);
  ASSERT_GE(b.size(), 336u);
  EXPECT_EQ(0, std::memcmp(b.data(), "Extended Module: Test Song", 26));
  EXPECT_EQ(0, b[26]);  // name padded with zeros to 20 bytes
  EXPECT_EQ(0x1A, b[37]);
  EXPECT_EQ(0, std::memcmp(b.data() + 38, "quorvel-xm", 10));
  EXPECT_EQ(0x0104u, le16(b, 58));
  EXPECT_EQ(276u, le32(b, 60));
  EXPECT_EQ(3u, le16(b, 64));    // song length
  EXPECT_EQ(1u, le16(b, 66));    // restart
  EXPECT_EQ(4u, le16(b, 68));    // channels
  EXPECT_EQ(2u, le16(b, 70));    // patterns
  EXPECT_EQ(0u, le16(b, 72));    // instruments
  EXPECT_EQ(1u, le16(b, 74));    // linear table
  EXPECT_EQ(5u, le16(b, 76));
  EXPECT_EQ(130u, le16(b, 78));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 0, 0}), slice(b, 80, 4));
  // First pattern header at 60 + 276: length 9, packing 0, 1 row; no cells given, so no
  // data and a data size of 0 (an empty pattern).
  EXPECT_EQ((std::vector<uint8_t>{9, 0, 0, 0, 0, 1, 0, 0, 0, 9}), slice(b, 336, 10));
}

TEST(XmWriter, OverridesAreWrittenAsGiven) {
  XmModule m;
  m.orders = {70};
  m.songLength = 300;
  m.patternCount = 64;
  m.instrumentCount = 9;
  m.headerSize = 280;
  std::vector<uint8_t> b = writeXmModule(m);
  EXPECT_EQ(300u, le16(b, 64));
  EXPECT_EQ(64u, le16(b, 70));
  EXPECT_EQ(9u, le16(b, 72));
  EXPECT_EQ(340u, b.size());  // header padded to 60 + 280, nothing after
}

TEST(XmWriter, CellsUseTheShorterFormOrTheForcedOne) {
  struct Case {
    XmCell cell;
    bool raw;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{}, false, {0x80}},
      {{49, 1, 0, 0, 0}, false, {0x83, 49, 1}},
      {{0, 0, 0x40, 0, 0}, false, {0x84, 0x40}},
      {{0, 0, 0, 0xF, 3}, false, {0x98, 0xF, 3}},
      {{49, 1, 0x40, 0xC, 0}, false, {49, 1, 0x40, 0xC, 0}},  // four fields: five bytes either way
      {{49, 1, 0x40, 0xC, 0x20}, false, {49, 1, 0x40, 0xC, 0x20}},
      {{49, 0, 0, 0, 0}, true, {49, 0, 0, 0, 0}},
      {{200, 1, 2, 3, 4}, false, {0x9F, 200, 1, 2, 3, 4}},  // bit 7 note cannot stand raw
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    appendXmCell(c.cell, c.raw, out);
    EXPECT_EQ(c.bytes, out) << int(c.cell.note) << " raw " << c.raw;
  }
}

TEST(XmWriter, PatternDataSizeIsComputedOrOverridden) {
  XmModule m;
  m.channels = 2;
  XmPattern p;
  p.rows = 1;
  p.cells = {{61, 2, 0, 0, 0}, {}};
  m.patterns.push_back(p);
  p.packedSize = 0;
  p.rawCells = true;
  m.patterns.push_back(p);
  std::vector<uint8_t> b = writeXmModule(m);
  EXPECT_EQ((std::vector<uint8_t>{9, 0, 0, 0, 0, 1, 0, 4, 0, 0x83, 61, 2, 0x80}), slice(b, 336, 13));
  EXPECT_EQ((std::vector<uint8_t>{9, 0, 0, 0, 0, 1, 0, 0, 0, 61, 2, 0, 0, 0, 0, 0, 0, 0, 0}),
            slice(b, 349, 19));
  EXPECT_EQ(368u, b.size());
}

XmModule oneInstrument(const XmSample& s) {
  XmModule m;
  XmInstrument in;
  in.name = "lead";
  in.keymap[10] = 1;
  in.volumeEnvelope.points[0] = {0, 64};
  in.volumeEnvelope.points[1] = {20, 32};
  in.volumeEnvelope.count = 2;
  in.volumeEnvelope.sustain = 1;
  in.volumeEnvelope.type = xmEnvelopeOn | xmEnvelopeSustain;
  in.vibratoType = 1;
  in.vibratoSweep = 2;
  in.vibratoDepth = 3;
  in.vibratoRate = 4;
  in.fadeout = 0x123;
  in.samples.push_back(s);
  m.instruments.push_back(in);
  return m;
}

TEST(XmWriter, InstrumentAndSampleHeaders) {
  XmSample s;
  s.name = "saw";
  s.is16Bit = true;
  s.pcm16 = {100, -100, 300};
  s.loopType = xmLoopPingPong;
  s.loopStart = 1;
  s.loopLength = 2;
  s.volume = 48;
  s.finetune = -16;
  s.panning = 0x70;
  s.relativeNote = -12;
  std::vector<uint8_t> b = writeXmModule(oneInstrument(s));
  const size_t at = 336;
  EXPECT_EQ(243u, le32(b, at));
  EXPECT_EQ(0, std::memcmp(b.data() + at + 4, "lead", 5));
  EXPECT_EQ(1u, le16(b, at + 27));   // samples
  EXPECT_EQ(40u, le32(b, at + 29));  // sample header size
  EXPECT_EQ(1, b[at + 33 + 10]);     // keymap entry of note 11
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 64, 0, 20, 0, 32, 0}), slice(b, at + 129, 8));
  // counts, sustain/loop points, types, vibrato, fadeout, reserved
  EXPECT_EQ((std::vector<uint8_t>{2, 0, 1, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3, 4, 0x23, 0x01, 0, 0}),
            slice(b, at + 225, 18));
  const size_t sh = at + 243;
  EXPECT_EQ(6u, le32(b, sh));      // bytes
  EXPECT_EQ(2u, le32(b, sh + 4));
  EXPECT_EQ(4u, le32(b, sh + 8));
  EXPECT_EQ((std::vector<uint8_t>{48, 0xF0, 0x12, 0x70, 0xF4, 0}), slice(b, sh + 12, 6));
  EXPECT_EQ(0, std::memcmp(b.data() + sh + 18, "saw", 4));
  // 16-bit deltas 100, -200, 400, little-endian.
  EXPECT_EQ((std::vector<uint8_t>{100, 0, 0x38, 0xFF, 0x90, 0x01}), slice(b, sh + 40, 6));
  EXPECT_EQ(sh + 46, b.size());
}

TEST(XmWriter, EightBitDeltasWrap) {
  XmSample s;
  s.pcm8 = {10, 0, -128, 127};
  s.loopType = xmLoopForward;
  s.loopStart = 1;
  s.loopLength = 3;
  std::vector<uint8_t> b = writeXmModule(oneInstrument(s));
  const size_t sh = 336 + 243;
  EXPECT_EQ(4u, le32(b, sh));
  EXPECT_EQ(1u, le32(b, sh + 4));
  EXPECT_EQ(3u, le32(b, sh + 8));
  EXPECT_EQ(0x01, b[sh + 14]);
  EXPECT_EQ((std::vector<uint8_t>{10, 246, 128, 255}), slice(b, sh + 40, 4));
}

TEST(XmWriter, FourBitPackingWritesTheTableAndNearestDeltas) {
  XmSample s;
  s.packing = xmPacking4Bit;
  s.pcm8 = {1, 3, 3, -60, -62};  // deltas 1, 2, 0, -64 (nearest to -63), -1
  std::vector<uint8_t> b = writeXmModule(oneInstrument(s));
  const size_t sh = 336 + 243;
  EXPECT_EQ(5u, le32(b, sh));  // the value count, not the packed bytes
  EXPECT_EQ(0xAD, b[sh + 17]);
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 4, 8, 16, 32, 64, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF}),
            slice(b, sh + 40, 16));
  // nibbles: 1, 2 | 0, 9 | 15, pad 0
  EXPECT_EQ((std::vector<uint8_t>{0x21, 0x90, 0x0F}), slice(b, sh + 56, 3));
  EXPECT_EQ(sh + 59, b.size());
}

TEST(XmWriter, HostileInstrumentFieldsStayLiteral) {
  XmSample s;
  s.is16Bit = true;
  s.packing = xmPacking4Bit;  // packed and 16-bit at once
  s.pcm8 = {0, 0};
  s.loopType = xmLoopForward;
  s.loopStart = 100;  // past the end
  s.loopLength = 50;
  XmModule m = oneInstrument(s);
  m.instruments[0].sampleCount = 17;
  m.instruments[0].size = 29;
  std::vector<uint8_t> b = writeXmModule(m);
  EXPECT_EQ(29u, le32(b, 336));
  EXPECT_EQ(17u, le16(b, 336 + 27));
  const size_t sh = 336 + 29;  // the header is cut to its stated size
  EXPECT_EQ(200u, le32(b, sh + 4));
  EXPECT_EQ(100u, le32(b, sh + 8));
  EXPECT_EQ(0x11, b[sh + 14]);
  EXPECT_EQ(0xAD, b[sh + 17]);
}

}  // namespace
