// The sequencer: order, row and tick flow. Turns the song into per-tick decisions for the
// channels and hands them to the voices through updateVoice. Runs inside renderBlock, on
// the thread that renders.
#pragma once
#include <cstdint>

#include "music/channel.h"

// Tick 0 of the current row for every used channel.
void processRow(Song& song, Channel* channels, Voice* voices);
// Decides nextOrder and nextRow after processRow.
void advanceRow(Song& song);
// A later tick of the current row for every used channel.
void processTick(Song& song, Channel* channels, Voice* voices);
// The instrument reset: default volume and panning, envelopes, fadeout and key-off.
void resetInstrument(Channel& channel, const Sample& sample);
void setBpm(Song& song, int32_t bpm);
// One tick as renderBlock runs it: the pending position, processRow and advanceRow (or
// processTick), then the tick count. The tick then lasts samplesPerTick frames.
void runTick(Song& song, Channel* channels, Voice* voices);

// The state a freshly loaded song starts playing from: voices numbered with step 1.0,
// the song's playing fields at their start values, channel i on voice i.
void startPlayback(Song& song, Channel* channels, Voice* voices);

// The pattern the order table names at orderPos (an empty one if it names none).
const Pattern& currentPattern(const Song& song);
// The tick's instrument of a channel (an empty one when the song has none at that index)
// and the sample its keymap gives for the channel's note (silentSample when none).
const Instrument& channelInstrument(const Song& song, const Channel& channel);
Sample& channelSample(const Instrument& instrument, const Channel& channel);
