// The modules the golden renders build in code: five kinds of generated song (loops, ramps,
// pitch, loud, everything), each drawn from one seeded std::mt19937 so that the bytes are the
// same on every build. Used by the golden render test and by golden-modules, which writes
// them out for the other builds of the player (the Windows one under wine).
#pragma once
#include <cstdint>
#include <vector>

#include "tools/xm/xm_writer.h"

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

extern const ModuleKind goldenModuleKinds[];
extern const int32_t goldenModuleKindCount;

// The module of a kind as the golden renders play it (the seed they were taken with).
XmModule goldenModule(const ModuleKind& kind);
