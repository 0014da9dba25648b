// Channel: the playing state of one pattern channel, 32 of them for the whole run. Written
// by the sequencer and the effects; handed to the voices only through updateVoice. Output
// thread only (the caller's thread while musicStart fills the ring).
#pragma once
#include <cstdint>

#include "music/voice.h"

// updateFlags: what updateVoice passes to the voice on this tick.
constexpr uint8_t updatePitch = 0x01;
constexpr uint8_t updateVolume = 0x02;
constexpr uint8_t updatePanning = 0x04;
constexpr uint8_t updateTrigger = 0x08;  // start the sample again
constexpr uint8_t updateRewind = 0x10;   // back to position 0 without a trigger
constexpr uint8_t updateSilentTrigger = 0x20;  // with the trigger: start silentSample instead
// The tracker's rules: a volume set outright on this tick (a note, an instrument number, a
// set volume, a cut, a key-off without envelope, the tremor), which ramps over 5 ms; the
// tick's other changes (slides, tremolo, envelopes, fade-out, panning) ramp over the tick.
constexpr uint8_t updateQuickVolume = 0x40;

struct Channel {
  uint8_t keyNote;          // 0-based note of the last note cell that was not a portaCell
  uint8_t updateFlags;
  uint8_t instrumentIndex;  // 0-based instrument of the last instrument cell (1..128)
  Voice* voice;             // voice i or its twin i + 32
  int32_t period;           // in the song's period model; smaller is higher
  int32_t channelVolume;    // 0..64 once updateVoice has clamped it
  int32_t volumeOffset;     // this tick's tremolo or tremor offset
  int32_t periodOffset;     // this tick's vibrato, arpeggio and auto-vibrato offset
  int32_t channelPanning;   // 0 left .. 255 right
  int32_t volEnvTick;
  int32_t volEnvPoint;      // the point to be reached next
  int32_t volEnvSlope;      // 16.16 fixed point per tick
  int32_t panEnvPoint;
  int32_t panEnvTick;
  int32_t panEnvSlope;      // 16.16 fixed point per tick
  int32_t autoVibSweep;     // counts from 0 up to the instrument's sweep
  int32_t autoVibPos;       // 0..255
  uint8_t keyOff;           // 0 while held; every key-off adds 1
  uint8_t volEnvDone;
  uint8_t panEnvDone;
  uint8_t tremorCount;
  int32_t volEnvValue;      // 16.16 fixed point
  int32_t volEnvOut;        // 0..64
  int32_t panEnvValue;      // 16.16 fixed point
  int32_t panEnvOut;        // 0..64, 32 the centre
  int32_t fadeoutVolume;    // 65536 after an instrument reset, falling after a key-off
  int32_t notePeriod;       // period of the last note 1..96 (portaCells too)
  int32_t offsetMemory;     // last non-zero 9xx parameter x 256
  int32_t portaTarget;
  int32_t loopRow;          // E6 loop start row
  int32_t loopCount;        // E6 repetitions left
  uint8_t realNote;         // cell note + relativeNote - 1, 8 bits
  uint8_t lastEffect;       // the previous row's effect on this channel
  uint8_t portaDownMemory;
  uint8_t portaUpMemory;
  uint8_t xfinePortaDownMemory;
  uint8_t xfinePortaUpMemory;
  uint8_t volSlideMemory;   // shared by 5, 6 and A
  uint8_t panSlideMemory;
  uint8_t retrigVolume;
  uint8_t retrigInterval;
  uint8_t portaSpeed;
  int8_t vibPos;            // -32..31
  uint8_t vibSpeed;
  uint8_t vibDepth;
  int8_t tremPos;           // -32..31
  uint8_t tremSpeed;
  uint8_t tremDepth;
  uint8_t tremorOn;
  uint8_t tremorOff;
  uint8_t waveControl;      // low nibble vibrato waveform, high nibble tremolo waveform
  int8_t fineVolSlideMemory;  // EAy stores -y, EBy stores y
  uint8_t finePortaUpMemory;
  uint8_t finePortaDownMemory;
  int32_t globalVolumeSeen;   // the song's global volume as updateVoice last saw it
  uint8_t tremorMuted;        // the tracker's rules: the last tremor step was silent
  uint8_t fineVolUpMemory;    // the tracker's rules: EAy and EBy remember apart
  uint8_t fineVolDownMemory;
  uint8_t settingsIndex;      // the tracker's rules: the instrument whose envelopes and fade-out play
  uint8_t glissando;          // the tracker's rules, linear table: E3y's y (portamento in semitones)
  uint8_t retrigCount;        // the tracker's rules: Rxy's ticks counted since its last retrigger
  int8_t noteFinetune;        // the tracker's rules: the finetune of the last note started (its
                              // sample's, or E5y's beside it); portamento targets and arpeggio use it
};

// The instrument reset: default volume and panning, envelopes, fadeout and key-off.
void resetInstrument(Channel& channel, const Sample& sample);
// A key-off: keyOff counts one more.
void releaseNote(Channel& channel);
// The instrument whose envelopes, fade-out and auto-vibrato a channel plays: in the
// tracker's rules the one last named beside a note (a number alone only picks the next
// note's sample), in the viewer's the last named.
const Instrument& settingsInstrument(const Song& song, const Channel& channel);
// A key-off by the tracker's rules: the note is released, and without a volume envelope the
// channel's volume falls to 0 (the note plays on, muted, until a volume command).
void trackerKeyOff(Channel& channel, const Instrument& instrument);
// A key-off delayed by EDy in the tracker's rules: the envelopes start again and, without a
// volume envelope, the volume falls to 0; the note is not released.
void trackerDelayedKeyOff(Channel& channel, const Instrument& instrument);
// The tick's instrument of a channel (an empty one when the song has none at that index)
// and the sample its keymap gives for the channel's note: keyedSample is null when there
// is none, channelSample gives silentSample then.
const Instrument& channelInstrument(const Song& song, const Channel& channel);
Sample* keyedSample(const Instrument& instrument, const Channel& channel);
const Sample& channelSample(const Instrument& instrument, const Channel& channel);
