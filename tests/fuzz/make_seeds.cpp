// Writes the fuzz target's seed modules: small modules that between them reach the
// loader's sample kinds and the sequencer's effects, so the fuzzer starts from files the
// player takes rather than from random bytes.
//
//   fuzz-seeds DIR
#include <cstdio>
#include <string>

#include "tools/xm/xm_writer.h"

namespace {

// Fills just the vector that matches is16Bit, with a rising sawtooth. The 8-bit wave repeats after
// 16 values, from -128 to 112; the 16-bit wave repeats after 32, from -32000 to 30000.
XmSample ramp(int32_t count, bool is16Bit) {
  XmSample sample;
  sample.is16Bit = is16Bit;
  for (int32_t i = 0; i < count; ++i) {
    if (is16Bit)
      sample.pcm16.push_back(int16_t((i % 32) * 2000 - 32000));
    else
      sample.pcm8.push_back(int8_t((i % 16) * 16 - 128));
  }
  return sample;
}

XmModule withPattern(uint16_t channels, uint16_t rows) {
  XmModule module;
  module.title = "seed";
  module.channels = channels;
  module.orders = {0};
  XmPattern pattern;
  pattern.rows = rows;
  pattern.cells.resize(size_t(rows) * channels);
  module.patterns.push_back(pattern);
  return module;
}

// Reaches the first pattern only and checks no bounds, so row and channel must lie inside it. With
// 4 channels, row 2 channel 1 is entry 9.
XmCell& cell(XmModule& module, int32_t row, int32_t channel) {
  return module.patterns[0].cells[size_t(row) * module.channels + size_t(channel)];
}

// Notes and every main effect over a forward loop and a ping-pong loop.
XmModule effects() {
  XmModule module = withPattern(4, 32);
  XmInstrument instrument;
  XmSample forward = ramp(64, false);
  forward.loopType = xmLoopForward;
  forward.loopStart = 16;
  forward.loopLength = 32;
  XmSample pingPong = ramp(48, true);
  pingPong.loopType = xmLoopPingPong;
  pingPong.loopStart = 8;
  pingPong.loopLength = 24;
  instrument.samples = {forward, pingPong};
  // Keys 48 to 95 take sample 1, the ping-pong one. The notes written below run from 30 to 73, so
  // they fall on both sides of the split.
  for (size_t n = 48; n < 96; ++n) instrument.keymap[n] = 1;
  module.instruments.push_back(instrument);
  // Notes come on each fourth row. Effect numbers start 8 apart on neighbouring channels, so
  // channels 0 and 1 together go through 0 to 35: row 4 has 4, 12, 20 and 28. The parameter wraps
  // as a byte: row 31 channel 3 gives 282, stored as 26.
  for (int32_t r = 0; r < 32; ++r)
    for (int32_t c = 0; c < 4; ++c)
      cell(module, r, c) = XmCell{uint8_t(r % 4 == 0 ? 30 + r + c * 5 : 0), uint8_t(r % 4 == 0 ? 1 : 0),
                                  uint8_t(0x10 + (r * 7 + c) % 0xF0), uint8_t((r + c * 8) % 36), uint8_t(r * 9 + c)};
  // Has to follow the loops, which also fill this cell. Effect 0x0B is a position jump, here to
  // order 0.
  cell(module, 31, 0) = XmCell{xmKeyOff, 0, 0, 0x0B, 0x00};
  return module;
}

// Envelopes with sustain and loops, fadeout and auto-vibrato; the Amiga table.
XmModule envelopes() {
  XmModule module = withPattern(2, 16);
  module.flags = 0;
  XmInstrument instrument;
  XmSample sample = ramp(40, false);
  sample.loopType = xmLoopForward;
  sample.loopLength = 40;
  instrument.samples = {sample};
  instrument.volumeEnvelope.count = 4;
  instrument.volumeEnvelope.points[0] = {0, 64};
  instrument.volumeEnvelope.points[1] = {4, 20};
  instrument.volumeEnvelope.points[2] = {8, 50};
  instrument.volumeEnvelope.points[3] = {20, 0};
  // Sustain and loop end both sit on point 2, at tick 8; the loop goes back to point 1, at tick 4.
  instrument.volumeEnvelope.sustain = 2;
  instrument.volumeEnvelope.loopStart = 1;
  instrument.volumeEnvelope.loopEnd = 2;
  instrument.volumeEnvelope.type = xmEnvelopeOn | xmEnvelopeSustain | xmEnvelopeLoop;
  instrument.panningEnvelope.count = 2;
  instrument.panningEnvelope.points[0] = {0, 0};
  instrument.panningEnvelope.points[1] = {10, 64};
  instrument.panningEnvelope.type = xmEnvelopeOn;
  instrument.fadeout = 0x800;
  instrument.vibratoType = 1;
  instrument.vibratoSweep = 4;
  instrument.vibratoDepth = 8;
  instrument.vibratoRate = 16;
  module.instruments.push_back(instrument);
  cell(module, 0, 0) = XmCell{49, 1, 0, 0, 0};
  cell(module, 0, 1) = XmCell{61, 1, 0x40, 0x14, 0x08};
  cell(module, 6, 0) = XmCell{xmKeyOff, 0, 0, 0, 0};
  cell(module, 8, 1) = XmCell{0, 0, 0, 0x15, 0x06};
  // Effect E6x is the pattern loop, here with a count of 2; no row of this pattern sets a loop
  // start.
  cell(module, 12, 0) = XmCell{0, 0, 0, 0x0E, 0x62};
  return module;
}

// A 4-bit packed sample and a 16-bit one, pattern breaks and a second pattern.
XmModule packedSamples() {
  XmModule module = withPattern(2, 8);
  module.orders = {0, 1, 0};
  module.restart = 1;
  XmPattern second;
  second.rows = 4;
  second.cells.resize(8);
  second.cells[0] = XmCell{37, 2, 0, 0x0D, 0x02};
  module.patterns.push_back(second);
  XmSample packed = ramp(33, false);
  packed.packing = xmPacking4Bit;
  XmInstrument a;
  a.samples = {packed};
  XmInstrument b;
  XmSample wide = ramp(20, true);
  wide.loopType = xmLoopPingPong;
  wide.loopStart = 2;
  wide.loopLength = 10;
  b.samples = {wide};
  module.instruments = {a, b};
  // Effect 9 with parameter 1 asks for an offset of 256 values, far past this sample's 33.
  cell(module, 0, 0) = XmCell{25, 1, 0, 0x09, 0x01};
  cell(module, 2, 1) = XmCell{73, 2, 0x80, 0x0F, 0x40};
  cell(module, 5, 0) = XmCell{0, 0, 0, 0x0E, 0xD2};
  return module;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  struct Seed {
    const char* name;
    XmModule module;
  } seeds[] = {{"effects.xm", effects()}, {"envelopes.xm", envelopes()}, {"packed.xm", packedSamples()}};
  for (const Seed& seed : seeds) {
    std::string path = dir + "/" + seed.name;
    // The first failed write ends the program with 1 and leaves the files written before it; a
    // wrong argument count gives 2.
    if (!writeXmFile(seed.module, path.c_str())) {
      std::fprintf(stderr, "fuzz-seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
