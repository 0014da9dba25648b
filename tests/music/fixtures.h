// Test fixtures for the player: modules built in code with the XM writer, and a machine
// that loads one and runs it tick by tick or block by block without a sound device.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "music/channel.h"
#include "music/player_state.h"
#include "tools/xm/xm_writer.h"

// A sample of count values, all value (8-bit data unless is16Bit).
XmSample constantSample(int32_t count, int16_t value, bool is16Bit = false);
// One instrument that maps every note to its one sample.
XmInstrument singleSampleInstrument(const XmSample& sample);
// A module of `channels` channels and one pattern of `rows` empty rows, order {0}, one
// instrument with a 64-value 8-bit sample of value 64 (volume 32, panning 128), linear
// table, speed 6, BPM 125.
XmModule basicModule(int32_t channels = 1, int32_t rows = 8);
// The cell of row, channel in the pattern (cells are created on demand).
XmCell& cellOf(XmModule& module, int32_t pattern, int32_t row, int32_t channel);
// 32 channels, 256 orders of one 64-row pattern with one note on its first row, and a
// header of tempo 65535 at BPM 65535: every row lasts 65535 ticks of one frame, 6:45:47.5
// in all. Found by its rows its length comes at once; walked tick by tick it took minutes.
XmModule hugeTempoModule();

// The playing state of one song, without a device.
struct Machine {
  std::unique_ptr<Player> player;  // the song, channels, voices and ring
  Arena* arena = nullptr;
  Machine();
  ~Machine();
  Song& song() { return player->song; }
  Channel& channel(int32_t i) { return player->channels[i]; }
  Voice* voices() { return player->voices; }
  // Loads the bytes as musicStart does (header, identifier, loader) and sets the start
  // state, playing by the mode's rules. False when the load fails.
  bool load(const std::vector<uint8_t>& bytes, PlaybackMode mode = playViewer);
  bool load(const XmModule& module, PlaybackMode mode = playViewer) { return load(writeXmModule(module), mode); }
  void tick();              // one runTick
  void ticks(int32_t n);
  void render(int32_t blocks);  // renderBlock that many times
};
