/*
 * Builds small XM modules in memory and drives the player on them. The module builders start from
 * one constant-value instrument and one empty pattern, which a test then edits through cellOf.
 * Machine::load resets the player, reads the header and runs the loader into an arena the machine
 * owns. Ticking and rendering then advance that same player state, so they need a load that
 * returned true.
 */
#include "tests/music/fixtures.h"

#include <cstring>

#include "music/loader.h"
#include "music/sequencer.h"
#include "music/source.h"

// For 8-bit data the value must lie in -128 to 127, since the cast keeps only the low byte: 300
// would be stored as 44.
XmSample constantSample(int32_t count, int16_t value, bool is16Bit) {
  XmSample sample;
  sample.is16Bit = is16Bit;
  if (is16Bit)
    sample.pcm16.assign(size_t(count), value);
  else
    sample.pcm8.assign(size_t(count), int8_t(value));
  sample.volume = 32;
  sample.panning = 128;
  return sample;
}

XmInstrument singleSampleInstrument(const XmSample& sample) {
  XmInstrument instrument;
  instrument.samples.push_back(sample);
  return instrument;
}

XmModule basicModule(int32_t channels, int32_t rows) {
  XmModule module;
  module.title = "fixture";
  module.channels = uint16_t(channels);
  module.orders = {0};
  XmPattern pattern;
  pattern.rows = uint16_t(rows);
  pattern.cells.resize(size_t(rows * channels));
  module.patterns.push_back(pattern);
  module.instruments.push_back(singleSampleInstrument(constantSample(64, 64)));
  return module;
}

// Cells lie row by row, so with 4 channels row 2, channel 1 is index 9. A later call that grows
// the pattern can invalidate the returned reference.
XmCell& cellOf(XmModule& module, int32_t pattern, int32_t row, int32_t channel) {
  XmPattern& p = module.patterns[size_t(pattern)];
  size_t needed = size_t(p.rows) * module.channels;
  if (p.cells.size() < needed) p.cells.resize(needed);
  return p.cells[size_t(row) * module.channels + size_t(channel)];
}

XmModule hugeTempoModule() {
  XmModule module = basicModule(32, 64);
  module.title = "huge tempo";
  module.tempo = 65535;
  module.bpm = 65535;
  // All 256 orders replay pattern 0, giving 256 * 64 * 65535 = 1,073,725,440 ticks from a single
  // stored pattern.
  module.orders.assign(256, 0);
  cellOf(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
  return module;
}

Machine::Machine() : player(new Player()) {}

Machine::~Machine() { arenaDestroy(arena); }

bool Machine::load(const std::vector<uint8_t>& bytes, PlaybackMode mode) {
  arenaDestroy(arena);
  arena = arenaCreate(songArenaLimit);
  std::memset(static_cast<void*>(player->channels), 0, sizeof(player->channels));
  std::memset(static_cast<void*>(player->voices), 0, sizeof(player->voices));
  std::memset(static_cast<void*>(&player->song), 0, sizeof(player->song));
  // Must follow the clearing of the song, which would otherwise wipe the mode, and precede
  // loadModule, which receives the song.
  player->song.mode = mode;
  player->writeBlock = 0;
  player->outputDivisor = unityDivisor;
  ModuleSource source;
  sourceChoose(&source, bytes.data(), uint32_t(bytes.size()), 1);
  sourceOpen(&source);
  uint8_t header[moduleHeaderBytes] = {};
  sourceRead(&source, header, moduleHeaderBytes);
  if (std::memcmp(header, "Exte", 4) != 0) return false;
  if (!loadModule(player->song, player->songTitle, arena, &source, header)) return false;
  startPlayback(player->song, player->channels, player->voices);
  return true;
}

void Machine::tick() { runTick(player->song, player->channels, player->voices); }

void Machine::ticks(int32_t n) {
  for (int32_t i = 0; i < n; ++i) tick();
}

void Machine::render(int32_t blocks) {
  for (int32_t i = 0; i < blocks; ++i) renderBlock(*player);
}
