#include "tests/music/golden_modules.h"

#include <random>

namespace {

constexpr uint32_t goldenSeed = 2026;  // the seed the committed checksums were taken with

// Every value the generators below draw comes from the 32-bit outputs of one seeded
// std::mt19937, which the standard fixes bit for bit.
struct Draw {
  std::mt19937 random;
  explicit Draw(uint32_t seed) : random(seed) {}
  uint32_t below(uint32_t n) { return uint32_t(random()) % n; }
  bool chance(uint32_t percent) { return below(100) < percent; }
};

// Integer waveforms only, so that the samples are the same everywhere.
XmSample waveSample(int32_t kind, int32_t length, bool is16Bit, uint32_t maxVolume, Draw& draw) {
  XmSample sample;
  sample.is16Bit = is16Bit;
  int32_t scale = is16Bit ? 256 : 1;
  uint32_t noise = 12345u + uint32_t(kind);
  for (int32_t i = 0; i < length; ++i) {
    int32_t period = 32 + 16 * kind;
    int32_t phase = i % period;
    int32_t v;
    switch (kind % 4) {
      case 0: v = phase * 255 / period - 128; break;                                             // saw
      case 1: v = (phase < period / 2 ? phase : period - phase) * 510 / period - 128; break;    // triangle
      case 2: v = phase < period / 3 ? 120 : -120; break;                                       // pulse
      default: noise = noise * 1664525u + 1013904223u; v = int32_t(noise >> 24) - 128; break;   // noise
    }
    if (v > 127) v = 127;
    if (is16Bit)
      sample.pcm16.push_back(int16_t(v * scale + int32_t(draw.below(256)) - 128));
    else
      sample.pcm8.push_back(int8_t(v));
  }
  sample.volume = uint8_t(maxVolume / 4 + draw.below(maxVolume - maxVolume / 4 + 1));
  sample.panning = uint8_t(draw.below(256));
  sample.relativeNote = int8_t(int32_t(draw.below(25)) - 12);
  sample.finetune = int8_t(int32_t(draw.below(256)) - 128);
  return sample;
}


XmEnvelope envelope(bool panning, Draw& draw) {
  XmEnvelope e;
  e.count = uint8_t(3 + draw.below(6));
  uint16_t x = 0;
  for (uint8_t i = 0; i < e.count; ++i) {
    e.points[i] = {x, uint16_t(panning ? draw.below(65) : (i == 0 ? 64 : draw.below(65)))};
    x = uint16_t(x + 1 + draw.below(24));
  }
  e.type = uint8_t(xmEnvelopeOn | (draw.chance(50) ? xmEnvelopeSustain : 0) | (draw.chance(50) ? xmEnvelopeLoop : 0));
  e.sustain = uint8_t(draw.below(e.count));
  e.loopStart = uint8_t(draw.below(e.count));
  e.loopEnd = uint8_t(e.loopStart + draw.below(uint32_t(e.count - e.loopStart)));
  return e;
}

XmModule generatedModule(const ModuleKind& kind, uint32_t seed) {
  Draw draw(seed);
  XmModule module;
  module.title = kind.name;
  module.channels = kind.channels;
  module.flags = kind.flags;
  module.tempo = kind.tempo;
  module.bpm = kind.bpm;
  // Instruments: each of one to three samples, unlooped, forward or ping-pong, 8 or 16 bits,
  // from a few values (loops of a sample or two) to thousands.
  for (int32_t i = 0; i < 6; ++i) {
    XmInstrument instrument;
    int32_t samples = 1 + int32_t(draw.below(3));
    for (int32_t s = 0; s < samples; ++s) {
      int32_t lengths[] = {3, 17, 256, 1000, 4000, 20000};
      int32_t length = lengths[draw.below(6)];
      XmSample sample = waveSample(i + s, length, draw.chance(50), kind.maxVolume, draw);
      sample.loopType = uint8_t(draw.below(3));
      if (sample.loopType != xmLoopNone) {
        sample.loopStart = draw.below(uint32_t(length));
        sample.loopLength = 1 + draw.below(uint32_t(length) - sample.loopStart);
      }
      instrument.samples.push_back(sample);
    }
    for (size_t k = 0; k < instrument.keymap.size(); ++k) instrument.keymap[k] = uint8_t((k / 12) % size_t(samples));
    if (kind.envelopes) {
      instrument.volumeEnvelope = envelope(false, draw);
      if (draw.chance(60)) instrument.panningEnvelope = envelope(true, draw);
      instrument.fadeout = uint16_t(draw.below(4096));
      instrument.vibratoType = uint8_t(draw.below(4));
      instrument.vibratoSweep = uint8_t(draw.below(64));
      instrument.vibratoDepth = uint8_t(draw.below(16));
      instrument.vibratoRate = uint8_t(draw.below(64));
    }
    module.instruments.push_back(instrument);
  }
  for (int32_t p = 0; p < 4; ++p) {
    XmPattern pattern;
    pattern.rows = uint16_t(32 + draw.below(33));
    pattern.cells.resize(size_t(pattern.rows) * kind.channels);
    for (XmCell& cell : pattern.cells) {
      if (draw.chance(kind.notePercent)) {
        cell.note = uint8_t(1 + draw.below(96));
        cell.instrument = uint8_t(1 + draw.below(6));
      } else if (draw.chance(kind.offPercent)) {
        cell.note = xmKeyOff;
      }
      if (draw.chance(40)) {
        cell.volume = uint8_t(0x10 + draw.below(0xF0));
        if (cell.volume <= 0x50) cell.volume = uint8_t(0x10 + draw.below(kind.maxVolume + 1));
      }
      if (draw.chance(50)) {
        cell.effect = kind.effects[draw.below(uint32_t(kind.effects.size()))];
        cell.param = uint8_t(draw.below(256));
        // Keep the song moving forward: no jumps back, no long pattern delays or loops.
        if (cell.effect == 0xE && (cell.param >> 4 == 0x6 || cell.param >> 4 == 0xE)) cell.param &= 0x0F;
        if (cell.effect == 0xF && cell.param < 3) cell.param = 3;
      }
    }
    module.patterns.push_back(pattern);
  }
  module.orders = {0, 1, 2, 3, 1, 0};
  module.restart = 1;
  return module;
}

}  // namespace

const ModuleKind goldenModuleKinds[] = {
    // Loops and bounds at every pitch: notes only, no effects.
    {"loops", xmFlagLinear, 8, 3, 125, {0}, 45, 5, false, 24},
    // Volume and panning that move all the time: ramps on most frames.
    {"ramps", xmFlagLinear, 12, 4, 140, {0x5, 0x6, 0x7, 0x8, 0xA, 0xC, 0xE, 0x10, 0x11, 0x14, 0x19, 0x1B, 0x1D}, 30, 10, true, 20},
    // Pitch on the Amiga table: slides, vibrato, arpeggio, offsets, finetune.
    {"pitch", 0, 10, 5, 110, {0x0, 0x1, 0x2, 0x3, 0x4, 0x9, 0xE, 0x21}, 30, 5, true, 24},
    // 32 loud channels: the sum clips.
    {"loud", xmFlagLinear, 32, 6, 150, {0x0, 0xC, 0x10, 0x11}, 60, 2, false, 64},
    // Every effect number, tempo and speed changes included.
    {"everything", xmFlagLinear, 16, 6, 125,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 20, 21, 25, 27, 29, 33}, 35, 8, true, 16},
};
const int32_t goldenModuleKindCount = int32_t(sizeof(goldenModuleKinds) / sizeof(goldenModuleKinds[0]));

XmModule goldenModule(const ModuleKind& kind) { return generatedModule(kind, goldenSeed); }
