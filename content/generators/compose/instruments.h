// The module's instruments, each synthesized by the generator. The numbers are the ones the
// pattern cells carry (1-based).
#pragma once
#include <vector>

#include "tools/xm/xm_writer.h"

enum InstrumentNumber : uint8_t {
  instKick = 1,   // sine sweep with a click, 16-bit
  instSnare,      // snare below C-5, clap from C-5, 8-bit
  instHats,       // closed hat below C-5 (4-bit packed), open hat from C-5 (8-bit)
  instBass,       // resonant saw, two octave-split samples, 16-bit
  instPad,        // three detuned saws through a low-pass, 16-bit
  instLead,       // filtered pulse with auto-vibrato, 16-bit
  instArp,        // bright square pluck, 8-bit
  instBell,       // inharmonic additive bell, 16-bit
  instChoir,      // formant "ah", ping-pong loop, 16-bit
  instGate,       // organ saw with a looping gate envelope and a panning sweep, 8-bit
  instRiser,      // band-passed noise for sweeps, 8-bit
  instrumentTotal = instRiser,
};

std::vector<XmInstrument> buildInstruments();
