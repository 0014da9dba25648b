// Voice: one sample being played, as the mixer plays it. 64 of them: channel i plays
// through voice i or its twin i + 32. The sequencer writes voices only through updateVoice;
// the mixer keeps the play position and the ramps. Output thread only.
#pragma once
#include <cstdint>

#include "music/song.h"

constexpr int32_t rampLength = 128;  // output frames over which a volume change is spread

struct Voice {
  uint32_t index;          // 0..63
  int32_t finalVolume;     // 0..128 (the tracker's rules: 0..32768, trackerVolumeOne full)
  int32_t finalPanning;    // 0 left .. 255 right
  uint32_t startOffset;    // sample position at which the next triggered note starts
  int32_t targetRight;     // right gain = targetRight / (255 << gainShift)
  int32_t targetLeft;      // left gain = targetLeft / (255 << gainShift)
  uint32_t position;       // integer part of the play position; read as signed (it may
                           // stand one value before the first sample, see sampleLeadValues)
  uint64_t step;           // 32.32 fixed point: position advance per output frame
  int32_t seenRight;       // targetRight as the mixer last took it
  int32_t seenLeft;
  float rampStepRight;     // gain change per frame of the running ramp
  float rampStepLeft;
  const Sample* sample;    // null: the voice is idle
  uint32_t positionFrac;   // fraction of the play position, units of 2^-32
  uint32_t backward;       // 1 while a ping-pong loop plays backwards
  int32_t currentRight;    // volume reached so far, on the scale of targetRight
  int32_t currentLeft;
  int32_t rampFrames;      // frames left in the running ramp; 0 = none
  uint32_t gainShift;      // the gains are target / (255 << gainShift): 0 in the viewer's
                           // rules, trackerGainShift in the tracker's (finer volumes)
  int32_t rampSpan;        // frames of a volume ramp; 0 = rampLength (the viewer's)
};

constexpr uint32_t trackerGainShift = 8;
// The tracker's rules ramp a volume set outright over 5 ms in FastTracker 2's modules and in
// OpenMPT's (which plays its XMs with FastTracker 2's ramps), the tick's other changes over
// the tick (updateVoice sets the span tick by tick), and every change over 16 frames (some
// 0.36 ms) in the modules of other trackers.
constexpr int32_t fastTrackerRampSpan = 220;
constexpr int32_t otherTrackerRampSpan = 16;

constexpr int32_t trackerVolumeOne = 32768;      // finalVolume at full volume, tracker's rules
constexpr uint64_t stepOne = uint64_t(1) << 32;  // a step of one sample per frame
constexpr uint32_t outputRate = 44100;           // output frames per second
