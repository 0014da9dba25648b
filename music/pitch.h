// Pitch: the period models, vibrato, tremolo and the instrument's auto-vibrato. Called by
// the sequencer, the effects and the hand-off to the voices on the thread that renders.
#pragma once
#include <cstdint>

#include "music/channel.h"

int32_t linearPeriod(int32_t realNote, int32_t finetune);
// The period of real note r for a sample's finetune, in the song's period model and by
// the song's rules. The tracker's differ: the finetune is rounded down to a whole sixteenth
// of a semitone (a multiple of 8), the steps of its period tables; in the Amiga model a
// sample without finetune plays the classic Amiga periods (1712, 1616, 1524, ... at real
// note 48, each octave half the one below), and a finetuned one the exact curve
// 13.375 x 2^((132 - r - finetune / 128) / 12), rounded.
int32_t songNotePeriod(const Song& song, int32_t realNote, int32_t finetune);
// The same in the Amiga model whatever the song's flags (the Amiga arpeggio).
int32_t songAmigaPeriod(const Song& song, int32_t realNote, int32_t finetune);
int32_t amigaPeriod(int32_t realNote, int32_t finetune);
// Period offset from vibPos, vibDepth and the vibrato waveform; sets the pitch bit.
void applyVibrato(Channel& channel);
// Vibrato advance: vibPos += vibSpeed, kept to -32..31.
void advanceVibrato(Channel& channel);
// Volume offset from tremPos and tremDepth; moves tremPos; sets the volume bit.
void applyTremolo(Channel& channel, bool rampByVibrato = false);
// Playback step (32.32) of a frequency in Hz at 44100 frames per second.
uint64_t stepForFrequency(int32_t frequency);
// The frequency in Hz of period + periodOffset in the song's model, or 0 when that sum is
// 0 (the step then stays as it was).
int32_t periodFrequency(const Song& song, int32_t period, int32_t periodOffset);
// The tracker's rules: the playback step (32.32) of period + periodOffset straight from the
// exact frequency, not rounded to whole Hz, with the Amiga model's clock 8363 x 1712; 0 when
// the sum is 0 (the step then stays as it was). Below 100 Hz counts as 100 Hz, as above.
uint64_t trackerPeriodStep(const Song& song, int32_t period, int32_t periodOffset);
// The instrument's auto-vibrato for this tick: adds to periodOffset, sets the pitch bit and
// moves the sweep and the position on.
void applyAutoVibrato(Channel& channel, const Instrument& instrument);
