// Whole renders against committed checksums: 20 s of each module below (built here, in
// code), of the module and of Debian's heroes modules when they are installed, on
// every mixing path this processor can run. The checksums were taken once from the player's
// output; any change of a single bit in any sample fails, whatever the compiler, its flags
// or the processor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "music/mixer.h"
#include "music/offline.h"
#include "platform/embedded.h"
#include "tools/xm/xm_writer.h"

namespace {

constexpr int32_t renderSeconds = 20;
constexpr int32_t memoryKind = 1;
constexpr int32_t fileKind = 2;
constexpr const char* heroesFolder = "/usr/share/games/heroes/mod";

// FNV-1a, 64 bits, over the samples as little-endian bytes.
struct Checksum {
  uint64_t value = 0xcbf29ce484222325u;
  void add(uint8_t byte) {
    value ^= byte;
    value *= 0x100000001b3u;
  }
  void add(const int16_t* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      uint16_t s = uint16_t(samples[i]);
      add(uint8_t(s));
      add(uint8_t(s >> 8));
    }
  }
};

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

struct ModuleKind {
  const char* name;
  uint16_t flags;       // linear or Amiga table
  uint16_t channels;
  uint16_t tempo;
  uint16_t bpm;
  std::vector<uint8_t> effects;  // the effects the cells draw from (0 = none)
  uint32_t notePercent;           // cells with a note
  uint32_t offPercent;            // cells with a key-off
  bool envelopes;                 // instruments with volume and panning envelopes
  uint32_t maxVolume;             // of the samples and the volume column's volumes
};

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

const ModuleKind moduleKinds[] = {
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

struct Expected {
  const char* name;
  int32_t divisor;  // outputDivisor of the render (16 = unity)
  uint64_t checksum;
};

// Taken from the player's output; see the file comment.
const Expected expected[] = {
    {"loops", 16, 0x36e1e5c138eabdf0u},
    {"ramps", 16, 0xf90f13465612367fu},
    {"pitch", 16, 0x57aa4b9e73763462u},
    {"loud", 16, 0xd5bc4ec100f9169bu},
    {"everything", 16, 0x82141ca73b690281u},
    {"loud", 48, 0x0d42a67bef3f393au},
    {"issue.xm", 16, 0x6c1d8517313d57e0u},
    {"issue.xm", 48, 0x629f51f074ce2742u},
    {"issue.xm", 2147483647 - 48, 0x9b88586bf527a325u},
    {"heroes01.xm", 16, 0x9d593b5817aa000au},
    {"heroes02.xm", 16, 0x32405709966f2b54u},
    {"heroes03.xm", 16, 0x2d20e2a8a9ba2bb6u},
    {"heroes04.xm", 16, 0x0024ba6d2b93236fu},
    {"heroes05.xm", 16, 0x70a11c3993e090d8u},
    {"heroes06.xm", 16, 0x1a361c45d36afdedu},
    {"heroes07.xm", 16, 0x4c749f4c3a4681dcu},
    {"heroes08.xm", 16, 0xf4a2c97ae615e204u},
    {"heroes09.xm", 16, 0x113f63b3e9322565u},
    {"heroes10.xm", 16, 0xfbe1dcc379c08301u},
    {"endscroll.xm", 16, 0x12fcabc158407d5du},
    {"intro.xm", 16, 0x4311a8a57ba3c8b6u},
    {"menu.xm", 16, 0x1e1cb0dbcb7c287cu},
};

// 20 s of the module through the offline player in the viewer's mode (the blocks the live
// ring would hold), at the divisor; false when it does not load.
bool renderChecksum(const void* reference, uint32_t size, int32_t kind, int32_t divisor, uint64_t* checksum) {
  Player* player = offlineCreate();
  if (!player || offlineLoad(*player, reference, size, kind, playViewer) != moduleLoaded) {
    offlineRelease(player);
    return false;
  }
  player->outputDivisor.store(divisor);
  Checksum sum;
  int32_t blocks = (renderSeconds * int32_t(outputRate) + blockFrames - 1) / blockFrames;
  for (int32_t b = 0; b < blocks; ++b) sum.add(offlineRenderBlock(*player), 2 * blockFrames);
  offlineRelease(player);
  *checksum = sum.value;
  return true;
}

// The checksum of one entry of the table; false (and a skip) when its module is missing.
bool checksumOf(const Expected& e, uint64_t* checksum) {
  for (const ModuleKind& kind : moduleKinds)
    if (std::string(kind.name) == e.name) {
      std::vector<uint8_t> bytes = writeXmModule(generatedModule(kind, 2026));
      return renderChecksum(bytes.data(), uint32_t(bytes.size()), memoryKind, e.divisor, checksum);
    }
  if (std::string(e.name) == "issue.xm") {
    EmbeddedData module = findEmbeddedData("issue.xm");
    return module.bytes && renderChecksum(module.bytes, module.size, memoryKind, e.divisor, checksum);
  }
  std::string path = std::string(heroesFolder) + "/" + e.name;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  return renderChecksum(path.c_str(), 0, fileKind, e.divisor, checksum);
}

void checkAll(const char* path) {
  int32_t rendered = 0;
  for (const Expected& e : expected) {
    uint64_t sum = 0;
    if (!checksumOf(e, &sum)) {
      std::printf("%s: not here, not checked\n", e.name);
      continue;
    }
    ++rendered;
    EXPECT_EQ(sum, e.checksum) << path << ": " << e.name << " at divisor " << e.divisor << " gives 0x" << std::hex << sum;
  }
  EXPECT_GE(rendered, 9) << "the modules built here and the issue's are always there";
}

// The path chosen at start, then every path this build has and this processor runs.
TEST(GoldenRenders, ChosenPath) { checkAll(mixerPathInUse()); }

TEST(GoldenRenders, EveryPath) {
  for (int32_t path = 0; path < mixerPathCount; ++path) {
    if (!mixerUsePath(path)) continue;
    checkAll(mixerPathInUse());
  }
  mixerUseBestPath();
}

// Not a check: with QUORVEL_WRITE_MODULES=DIR in the environment the modules built here are
// written into DIR as NAME.xm, so that other builds of the player (the Windows one under
// wine) can render the very same modules.
TEST(GoldenRenders, ModulesAsFiles) {
  const char* folder = std::getenv("QUORVEL_WRITE_MODULES");
  if (!folder) GTEST_SKIP() << "QUORVEL_WRITE_MODULES is not set";
  for (const ModuleKind& kind : moduleKinds) {
    std::vector<uint8_t> bytes = writeXmModule(generatedModule(kind, 2026));
    std::string path = std::string(folder) + "/" + kind.name + ".xm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
    EXPECT_EQ(std::fclose(f), 0) << path;
  }
}

}  // namespace
