// The song model: what the loader builds from a module and the sequencer and mixer read.
// Everything a song points to lives in the song arena, created by musicStart and destroyed
// as a whole by musicStop; the Song record itself has program lifetime.
#pragma once
#include <cstdint>

constexpr int32_t maxChannels = 32;          // pattern channels the player follows
constexpr int32_t voiceCount = 64;           // 32 channels and their twins
constexpr int32_t envelopePoints = 12;       // points an instrument's envelope may use
constexpr int32_t samplesPerInstrument = 16;
constexpr int32_t noteCount = 96;            // notes 1..96; 97 and above are key-offs
constexpr int32_t orderTableSize = 256;
constexpr int32_t moduleHeaderBytes = 336;   // the header as musicStart reads it
constexpr int32_t titleCapacity = 21;        // 20 characters and the terminating zero

// Sample data carries one value in front of the first sample, so that the interpolation of
// a position a hair before 0 (left by a loop's wrap) reads a defined neighbour.
constexpr int32_t sampleLeadValues = 1;
// After the last sample: the guard value (the interpolation's neighbour of the last
// position), then zeros, enough for the mixer's 16-byte loads of eight values from a
// position at most one past the last sample.
constexpr int32_t sampleTrailValues = 8;

// A sample's loop, the low two bits of its type byte in the file.
enum SampleLoop : uint8_t {
  sampleLoopNone = 0,      // plays once
  sampleLoopForward = 1,   // from the loop's end back to its start
  sampleLoopPingPong = 2,  // back and forth between the loop's ends
};

struct Sample {
  uint32_t length;       // in samples (bytes halved for 16-bit data)
  uint32_t loopStart;    // in samples; 0 for an unlooped sample
  uint32_t loopLength;   // in samples; equals length for an unlooped sample
  uint8_t volume;        // 0..64
  int8_t finetune;       // as in the file; effect E5y changes it while playing
  uint8_t is16Bit;       // 1 if the file held 16-bit data
  uint8_t panning;       // 0..255
  int8_t relativeNote;
  uint8_t packing;       // 0xAD: 4-bit delta-table packing
  uint8_t loopType;      // a SampleLoop as in the file; 3 plays like sampleLoopNone
  int16_t* data;         // length + sampleTrailValues values: samples, guard word, zeros; null for silentSample
};

struct EnvelopePoint {
  uint16_t x;  // tick
  uint16_t y;  // value 0..64
};

struct Instrument {
  uint32_t sampleCount;  // 0..16
  Sample* samples[samplesPerInstrument];  // the first sampleCount are set
  uint8_t keymap[noteCount];              // sample number for each note 1..96
  EnvelopePoint volumeEnvelope[envelopePoints];
  EnvelopePoint panningEnvelope[envelopePoints];
  uint8_t volumePoints;
  uint8_t panningPoints;
  uint8_t volumeSustain;
  uint8_t volumeLoopStart;
  uint8_t volumeLoopEnd;
  uint8_t panningSustain;
  uint8_t panningLoopStart;
  uint8_t panningLoopEnd;
  uint8_t volumeType;   // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t panningType;
  uint8_t vibratoType;
  uint8_t vibratoSweep;
  uint8_t vibratoDepth;
  uint8_t vibratoRate;
  uint16_t fadeout;     // twice the file's value; taken off fadeoutVolume per tick after key-off
};

constexpr uint8_t envelopeOn = 0x01;
constexpr uint8_t envelopeSustain = 0x02;
constexpr uint8_t envelopeLoop = 0x04;

struct PatternCell {
  uint8_t note;        // 0 none, 1..96 a note, 97 and above key off
  uint8_t instrument;  // 0 none, else 1..instrumentCount
  uint8_t volume;      // the volume column byte
  uint8_t effect;
  uint8_t param;
};
static_assert(sizeof(PatternCell) == 5, "a cell is five bytes");

struct Pattern {
  uint16_t rows;
  uint16_t packedSize;  // bytes of packed data in the file
  PatternCell* cells;   // rows x channelCount, row by row; null when there are none
};

// The rules a song is played by, chosen before it starts and fixed while it plays:
// playViewer is this player's own rules, what the viewer always plays; playTracker follows
// the tracker the format comes from where the two differ (the frequency of a linear
// period, Kxx, the volume and panning law, the arpeggio order, envelopes of one point).
enum PlaybackMode : uint8_t { playViewer, playTracker };

struct Song {
  Pattern* patterns;        // patternCount of them
  Instrument* instruments;  // instrumentCount of them; file instrument n is entry n - 1
  int32_t tickSamplesLeft;  // output frames still to be mixed in the current tick
  int32_t globalVolume;     // 0..64
  int32_t tick;             // tick within the row, 0 on the row's first tick
  int32_t speed;            // ticks per row
  int32_t orderPos;
  int32_t row;
  int32_t patternDelay;     // extra ticks of the current row
  int32_t finePatternDelay; // tracker's rules, modules OpenMPT saved: X6y's ticks added
                            // to each repetition of the current row, summed over the channels
  int32_t nextOrder;        // order position to take at the next row; -1 = stay
  int32_t nextRow;          // row to take at the next row; -1 = none
  int32_t timeMs;           // song time played so far
  int32_t channelCount;     // at most 32
  uint8_t globalSlideMemory;
  int32_t samplesPerTick;   // output frames per tick: 110250 / BPM
  uint16_t songLength;      // orderTable entries in use, at most 256 after loading
  uint16_t restartPos;
  uint16_t patternCount;
  uint16_t instrumentCount; // 0..255
  uint16_t flags;           // bit 0: linear frequency table
  uint16_t defaultTempo;
  uint16_t defaultBpm;
  uint8_t orderTable[orderTableSize];
  PlaybackMode mode;        // set by the load, before the loader runs; never changed after
  bool fastTracker;         // tracker's rules: a module FastTracker 2 saved (its pan law
                            // and its volume ramps)
  bool openMpt;             // tracker's rules: a module OpenMPT saved (its X6y fine delay)
  bool coarseFinetune;      // tracker's rules: finetune in the sixteenths of a semitone of
                            // FastTracker 2's period table (OpenMPT before 1.22.07.19 plays
                            // a finetune as it stands)
  bool squarePanLaw;        // tracker's rules: each side the square root of its share, as
                            // FastTracker 2 pans (and OpenMPT from 1.22.07.19 in its modules)
  // A musician's factors, set after the load (0 there, as every loaded song has them): on
  // the tick rate (samplesPerTick divided by it) and on every voice's playback step. 0 and 1
  // play the song as written, bit for bit.
  double tempoFactor;
  double pitchFactor;
};

constexpr uint16_t songLinearFlag = 0x0001;

// Every field 0 and no data: played where a keymap names no sample, and ends at once.
extern const Sample silentSample;

// The tick length for a BPM: samplesPerTick = 110250 / BPM output frames (BPM 0 counts as 1),
// or with a tempo factor 110250 / (BPM x factor), rounded down as well (at least 1).
void setBpm(Song& song, int32_t bpm);
// A voice's playback step (32.32) with the song's pitch factor on it: the step itself where
// there is none, else the product rounded down (at least the smallest step).
uint64_t pitchedStep(const Song& song, uint64_t step);
