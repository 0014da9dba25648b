// The sequencer: order, row and tick flow. Turns the song into per-tick decisions for the
// channels and hands them to the voices through updateVoice (music/handoff.h). Runs inside renderBlock, on
// the thread that renders.
#pragma once
#include <cstdint>

#include "music/channel.h"

// Tick 0 of the current row for every used channel.
void processRow(Song& song, Channel* channels, Voice* voices);
// Decides nextOrder and nextRow after processRow.
void advanceRow(Song& song);
// The current row's length in ticks: the speed, EEy's repetitions and X6y's ticks added to
// each repetition.
inline int32_t rowTicks(const Song& song) {
  int32_t ticks = song.speed + song.patternDelay;
  if (song.finePatternDelay != 0) ticks += song.finePatternDelay * (1 + song.patternDelay / (song.speed > 0 ? song.speed : 1));
  return ticks;
}
// One tick as renderBlock runs it: the pending position, processRow and advanceRow (or
// processTick), then the tick count. The tick then lasts samplesPerTick frames.
void runTick(Song& song, Channel* channels, Voice* voices);

// The state a freshly loaded song starts playing from: voices numbered with step 1.0,
// the song's playing fields at their start values, channel i on voice i.
void startPlayback(Song& song, Channel* channels, Voice* voices);

// The pattern the order table names at orderPos (an empty one if it names none).
const Pattern& currentPattern(const Song& song);
