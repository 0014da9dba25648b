// The effects and the volume column: what each effect command does to its channel and to
// the song, on a row's first tick and on its later ticks. Called by the sequencer on the
// thread that renders.
#pragma once
#include <cstdint>

#include "music/channel.h"

// Effect numbers: 0..9, then A = 10 up to X = 33.
enum EffectNumber : uint8_t {
  effectArpeggio = 0x0,
  effectPortaUp = 0x1,
  effectPortaDown = 0x2,
  effectTonePorta = 0x3,
  effectVibrato = 0x4,
  effectTonePortaVolumeSlide = 0x5,
  effectVibratoVolumeSlide = 0x6,
  effectTremolo = 0x7,
  effectSetPanning = 0x8,
  effectSampleOffset = 0x9,
  effectVolumeSlide = 0xA,
  effectPositionJump = 0xB,
  effectSetVolume = 0xC,
  effectPatternBreak = 0xD,
  effectExtended = 0xE,
  effectSpeedTempo = 0xF,
  effectGlobalVolume = 16,       // G
  effectGlobalVolumeSlide = 17,  // H
  effectKeyOff = 20,             // K
  effectEnvelopePosition = 21,   // L
  effectPanningSlide = 25,       // P
  effectMultiRetrigger = 27,     // R
  effectTremor = 29,             // T
  effectExtraFinePorta = 33,     // X
};

constexpr int32_t rowEffectCount = 34;       // tick-0 actions by effect 0..33
constexpr int32_t tickEffectCount = 30;      // later-tick actions by effect 0..29
constexpr int32_t extendedEffectCount = 16;  // tick-0 actions of E by x 0..15

// What a handler sees: the channel, the cell, the tick's resolved sample and instrument,
// the song (with its tick) and the row's saved period, volume and panning.
struct EffectCall {
  Song& song;
  Channel& channel;
  const PatternCell& cell;
  uint8_t x;  // high nibble of param
  uint8_t y;  // low nibble
  const Sample& sample;
  const Instrument& instrument;
  int32_t savedPeriod;
  int32_t savedVolume;
  int32_t savedPanning;
  bool& jumpSeen;  // a position jump was processed on this row
};

using EffectHandler = void (*)(EffectCall& call);

extern const EffectHandler rowEffects[rowEffectCount];
extern const EffectHandler tickEffects[tickEffectCount];
extern const EffectHandler extendedRowEffects[extendedEffectCount];

void volumeColumnRow(EffectCall& call, uint8_t volume);
void volumeColumnTick(EffectCall& call, uint8_t volume);
