// Pitch: the period models, vibrato, tremolo and the instrument's auto-vibrato. Called by
// the sequencer, the effects and the hand-off to the voices on the thread that renders.
#pragma once
#include <cstdint>

#include "music/channel.h"

int32_t linearPeriod(int32_t realNote, int32_t finetune);
// The finetune a note's period is computed with: the sample's own in the viewer's rules;
// in the tracker's, rounded down to a whole sixteenth of a semitone (a multiple of 8), the
// steps of the tracker's period table.
int32_t noteFinetune(const Song& song, int32_t finetune);
int32_t amigaPeriod(int32_t realNote, int32_t finetune);
// Period offset from vibPos, vibDepth and the vibrato waveform; sets the pitch bit.
void applyVibrato(Channel& channel);
// Vibrato advance: vibPos += vibSpeed, kept to -32..31.
void advanceVibrato(Channel& channel);
// Volume offset from tremPos and tremDepth; moves tremPos; sets the volume bit.
void applyTremolo(Channel& channel);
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
