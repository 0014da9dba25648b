// The mixer. Each call splits a voice's frames into segments that end at the sample's
// bound (its loop end, loop start when playing backwards, or its end), at the end of a ramp
// or at the end of the call; the frames within a segment need no tests.
#include "music/mixer.h"

#include <cmath>

#include "music/mix_kernels.h"

namespace {

constexpr float rampScale = 1.0f / (255.0f * float(rampLength));
constexpr uint32_t smallestStepDivisor = 97391;  // stands in for a step that rounds to 0
// A voice whose bound handling produces this many empty segments in a row is stopped: a
// valid sample never needs more than two.
constexpr int32_t emptySegmentLimit = 4;

// The kernels of each path, or null where this build or processor has none.
const MixKernels* pathKernels(int32_t path) {
  switch (path) {
    case mixerPortable: return portableKernels();
    case mixerSse2: return sse2Kernels();
    case mixerAvx2: return avx2Kernels();
  }
  return nullptr;
}

// The widest path this processor runs; chosen once, at start.
const MixKernels* chooseKernels() {
  for (int32_t path = mixerPathCount - 1; path > 0; --path)
    if (const MixKernels* k = pathKernels(path)) return k;
  return portableKernels();
}

const MixKernels* kernels = chooseKernels();  // written again only by mixerUsePath

int64_t signedPosition(const Voice& voice) {
  return int64_t(uint64_t(int64_t(int32_t(voice.position))) << 32 | voice.positionFrac);
}

void storePosition(Voice& voice, int64_t position) {
  voice.position = uint32_t(uint64_t(position) >> 32);
  voice.positionFrac = uint32_t(uint64_t(position));
}

// The position after n frames (n >= 1): each frame clears the lowest bit before the step
// is added, so from the cleared start the frames move by the step with its lowest bit
// cleared, and the last one by the whole step.
uint64_t positionAfter(uint64_t position, int64_t delta, int32_t n) {
  uint64_t evenDelta = uint64_t(delta) & ~uint64_t(1);
  return (position & ~uint64_t(1)) + uint64_t(n - 1) * evenDelta + uint64_t(delta);
}

void endVoice(Voice& voice) {
  voice.sample = nullptr;
  voice.position = 0;
  voice.positionFrac = 0;
}

// Ping-pong bound: mirrors the position at the loop's ends until it lies inside the loop.
// Whole back-and-forth cycles are taken off first, so a step that jumps over the loop many
// times costs no more than one that just reaches its end.
int64_t mirror(int64_t position, uint32_t& backward, int64_t loopStart, int64_t loopEnd) {
  int64_t cycle = 2 * (loopEnd - loopStart);
  if (!backward && position - loopEnd >= cycle) position = loopEnd + (position - loopEnd) % cycle;
  if (backward && loopStart - position > cycle) position = loopStart - ((loopStart - position - 1) % cycle + 1);
  for (int32_t turn = 0; turn < 4; ++turn) {
    if (!backward) {
      position = 2 * loopEnd - position - 1;
      backward = 1;
      if (position >= loopStart) break;
    } else {
      position = 2 * loopStart - position - 1;
      backward = 0;
      if (position < loopEnd) break;
    }
  }
  return position;
}

}  // namespace

void mixVoice(Voice& voice, float* area, int32_t first, int32_t count, int32_t interpolation) {
  const Sample* sample = voice.sample;
  if (!sample) return;
  int32_t remaining = count;
  int32_t out = first;
  int32_t emptySegments = 0;
  int64_t length = int64_t(sample->length) << 32;
  int64_t loopStart = int64_t(sample->loopStart) << 32;
  int64_t loopEnd = (int64_t(sample->loopStart) + int64_t(sample->loopLength)) << 32;
  // The gains outside a ramp stay the same for the whole call.
  const float unit = 255.0f * float(1u << voice.gainShift);
  const float steadyLeft = float(voice.targetLeft) / unit;
  const float steadyRight = float(voice.targetRight) / unit;
  while (remaining > 0) {
    int64_t position = signedPosition(voice);
    // Only a position that the mixer itself could have produced is played from.
    if (position < -(int64_t(1) << 32) || position > length + (int64_t(1) << 32)) {
      endVoice(voice);
      return;
    }
    // 1. Distance to the bound in the direction of play.
    int64_t distance;
    if (!voice.backward) {
      int64_t end = position > loopEnd ? length : loopEnd;
      distance = end - position;
    } else {
      distance = position - loopStart;
    }
    if (distance < 0) distance = 0;  // already past the bound: it is handled at once
    // 2. Frames to the bound.
    int32_t frames = remaining;
    bool reaches = false;
    uint64_t stepBy8 = voice.step >> 8;
    uint32_t divisor = uint32_t(stepBy8);
    if (divisor == 0) divisor = smallestStepDivisor;
    uint64_t k;
    // A step of 256 samples a frame or more does not fit the 32-bit divisor; it takes the
    // exact division below, so that no frame lands past the bound.
    if ((uint64_t(distance) >> 32) < (uint64_t(1) << 24) && stepBy8 <= 0xFFFFFFFFu) {
      uint64_t scaled = uint64_t(distance) >> 8;
      // ceil(scaled / divisor) > remaining exactly when scaled > remaining x divisor: the
      // division is left out while the bound lies beyond the call's frames.
      k = scaled > uint64_t(remaining) * divisor ? uint64_t(remaining) + 1 : (scaled + divisor - 1) / divisor;
    } else {
      // A bound this far away is still checked, so that no sample is read past its end.
      uint64_t step = voice.step ? voice.step : 1;
      k = (uint64_t(distance) + step - 1) / step;
    }
    if (k <= uint64_t(remaining)) {
      frames = int32_t(k);
      reaches = true;
    }
    // 3. Volume ramp.
    if (!(voice.rampFrames > 0 && voice.targetLeft == voice.seenLeft && voice.targetRight == voice.seenRight)) {
      voice.seenLeft = voice.targetLeft;
      voice.seenRight = voice.targetRight;
      bool leftDiffers = voice.targetLeft != voice.currentLeft;
      bool rightDiffers = voice.targetRight != voice.currentRight;
      // The viewer's ramps run rampLength frames on the scale of 255 (rampScale exactly);
      // the tracker's their voice's span on the finer scale.
      int32_t span = voice.rampSpan > 0 ? voice.rampSpan : rampLength;
      float scale = voice.gainShift == 0 && span == rampLength
                        ? rampScale
                        : 1.0f / (255.0f * float(1u << voice.gainShift) * float(span));
      voice.rampStepLeft = leftDiffers ? float(voice.targetLeft - voice.currentLeft) * scale : 0.0f;
      voice.rampStepRight = rightDiffers ? float(voice.targetRight - voice.currentRight) * scale : 0.0f;
      if (leftDiffers || rightDiffers) voice.rampFrames = span;
    }
    // 4. Pass length.
    int32_t n = frames;
    bool ramp = voice.rampFrames > 0;
    if (ramp && voice.rampFrames < n) n = voice.rampFrames;
    // 5. Mix.
    int64_t delta = voice.backward ? -int64_t(voice.step) : int64_t(voice.step);
    float left = ramp ? float(voice.currentLeft) / unit : steadyLeft;
    float right = ramp ? float(voice.currentRight) / unit : steadyRight;
    if (n > 0 && !ramp && voice.targetLeft == 0 && voice.targetRight == 0) {
      // A silent voice (a note's old voice after its fade, say) only moves on: every frame
      // would add a zero, which leaves every nonzero sum as it is and turns a zero sum at
      // most into a zero of the other sign, so the 16-bit output is the same.
      storePosition(voice, int64_t(positionAfter(uint64_t(position), delta, n)));
      emptySegments = 0;
    } else if (n > 0 && interpolation != interpolationLinear) {
      uint64_t end = interpolatedFrames(*sample, voice.backward, interpolation, uint64_t(position), delta, n,
                                        area + 2 * out, left, right, ramp ? voice.rampStepLeft : 0.0f,
                                        ramp ? voice.rampStepRight : 0.0f);
      storePosition(voice, int64_t(end));
      emptySegments = 0;
    } else if (n > 0) {
      uint64_t end = ramp ? kernels->ramped(sample->data, uint64_t(position), delta, n, area + 2 * out, left, right,
                                            voice.rampStepLeft, voice.rampStepRight)
                          : kernels->steady(sample->data, uint64_t(position), delta, n, area + 2 * out, left, right);
      storePosition(voice, int64_t(end));
      emptySegments = 0;
    } else if (++emptySegments > emptySegmentLimit) {
      endVoice(voice);
      return;
    }
    out += n;
    remaining -= n;
    // 6. Ramp bookkeeping.
    if (ramp) {
      voice.currentLeft = int32_t(std::nearbyint((left + float(n) * voice.rampStepLeft) * unit));
      voice.currentRight = int32_t(std::nearbyint((right + float(n) * voice.rampStepRight) * unit));
      voice.rampFrames -= n;
      if (voice.rampFrames == 0) {
        voice.rampStepLeft = 0.0f;
        voice.rampStepRight = 0.0f;
        voice.currentLeft = voice.targetLeft;
        voice.currentRight = voice.targetRight;
      }
      if (n < frames) continue;
    }
    if (!reaches) return;
    // 7. The bound.
    position = signedPosition(voice);
    if (sample->loopType == sampleLoopForward) {
      int64_t loopLength = loopEnd - loopStart;
      position -= loopLength;
      if (position >= loopEnd) position = loopStart + (position - loopStart) % loopLength;
      storePosition(voice, position);
    } else if (sample->loopType == sampleLoopPingPong) {
      storePosition(voice, mirror(position, voice.backward, loopStart, loopEnd));
    } else {
      endVoice(voice);
      return;
    }
  }
}

void mixVoices(Voice* voices, float* area, int32_t first, int32_t count, int32_t interpolation) {
  for (int32_t i = 0; i < voiceCount; ++i)
    if (voices[i].sample) mixVoice(voices[i], area, first, count, interpolation);
}

const MixKernels& mixKernels() { return *kernels; }

bool mixerPathAvailable(int32_t path) { return pathKernels(path) != nullptr; }

bool mixerUsePath(int32_t path) {
  const MixKernels* k = pathKernels(path);
  if (!k) return false;
  kernels = k;
  return true;
}

void mixerUseBestPath() { kernels = chooseKernels(); }

const char* mixerPathInUse() { return kernels->name; }
