// The mixer. Each call splits a voice's frames into segments that end at the sample's
// bound (its loop end, loop start when playing backwards, or its end), at the end of a ramp
// or at the end of the call; the frames within a segment need no tests.
#include "music/mixer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr float fractionScale = 1.0f / 4294967296.0f;
constexpr float rampScale = 1.0f / (255.0f * float(rampLength));
constexpr uint32_t smallestStepDivisor = 97391;  // stands in for a step that rounds to 0
// A voice whose bound handling produces this many empty segments in a row is stopped: a
// valid sample never needs more than two.
constexpr int32_t emptySegmentLimit = 4;

int64_t signedPosition(const Voice& voice) {
  return int64_t(uint64_t(int64_t(int32_t(voice.position))) << 32 | voice.positionFrac);
}

void storePosition(Voice& voice, int64_t position) {
  voice.position = uint32_t(uint64_t(position) >> 32);
  voice.positionFrac = uint32_t(uint64_t(position));
}

void endVoice(Voice& voice) {
  voice.sample = nullptr;
  voice.position = 0;
  voice.positionFrac = 0;
}

#if defined(__SSE2__)
// data[p] in the low and data[p + 1] in the high half of one 32-bit word (x86 is
// little-endian), p the integer part of the position.
int32_t valuePair(const int16_t* data, uint64_t position) {
  int32_t pair;
  std::memcpy(&pair, data + int32_t(uint32_t(position >> 32)), sizeof pair);
  return pair;
}

// Half the position's fraction, which fits a signed 32-bit lane.
int32_t halfFraction(uint64_t position) { return int32_t(uint32_t(position) >> 1); }
#endif

#if defined(__SSE2__)
// Four frames at once. Each frame's position has its lowest bit cleared before the step is
// added, so from an even start the positions advance by the step with its lowest bit
// cleared, and four of them can be worked out at once. The arithmetic is the one-frame
// loop's, lane by lane (half the fraction times 2^-31 is the fraction times 2^-32).
struct FourFrames {
  __m128 first;   // frames 0 and 1: value, value
  __m128 second;  // frames 2 and 3
};

// Inlined: a call per four frames costs as much as the frames.
[[gnu::always_inline]] inline FourFrames interpolateFour(const int16_t* data, uint64_t even, uint64_t evenDelta) {
  uint64_t c0 = even, c1 = even + evenDelta, c2 = even + 2 * evenDelta, c3 = even + 3 * evenDelta;
  __m128i both = _mm_setr_epi32(valuePair(data, c0), valuePair(data, c1), valuePair(data, c2), valuePair(data, c3));
  __m128i halfFractions = _mm_setr_epi32(halfFraction(c0), halfFraction(c1), halfFraction(c2), halfFraction(c3));
  __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(both, 16), 16));  // data[p]
  __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(both, 16));                      // data[p + 1]
  __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(halfFractions), _mm_set1_ps(2.0f * fractionScale));
  __m128 value = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
  return {_mm_unpacklo_ps(value, value), _mm_unpackhi_ps(value, value)};
}

[[gnu::always_inline]] inline void addFour(float* out, const FourFrames& values, __m128 gainsFirst, __m128 gainsSecond) {
  _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(values.first, gainsFirst)));
  _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(values.second, gainsSecond)));
}
#endif

#if defined(__x86_64__)
// Eight frames at once where the processor has AVX2, compiled without FMA so that every
// product and sum is rounded on its own, lane by lane as in interpolateFour. Plays the whole
// groups of eight of n frames from *even without a ramp and returns how many it played;
// *even and *out move past them.
[[gnu::target("avx2")]] int32_t mixEightAvx2(const int16_t* data, uint64_t* even, uint64_t evenDelta, int32_t n,
                                              float** out, float left, float right) {
  uint64_t e = *even;
  // Lanes hold frames 0, 1, 4, 5 | 2, 3, 6, 7: unpacking the values in that order gives
  // frames 0..3 and 4..7 as (value, value) pairs with no lane crossing.
  constexpr int32_t lane[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  // The fractions come from two vectors of 64-bit positions (frames 0..3, 4..7) advanced by
  // eight even steps: cheaper than eight inserts.
  __m256i low = _mm256_setr_epi64x(int64_t(e), int64_t(e + evenDelta), int64_t(e + 2 * evenDelta), int64_t(e + 3 * evenDelta));
  __m256i high = _mm256_add_epi64(low, _mm256_set1_epi64x(int64_t(4 * evenDelta)));
  const __m256i advance = _mm256_set1_epi64x(int64_t(8 * evenDelta));
  const __m256 gains = _mm256_setr_ps(left, right, left, right, left, right, left, right);
  const __m256 scale = _mm256_set1_ps(2.0f * fractionScale);
  float* o = *out;
  int32_t j = 0;
  for (; j + 7 < n; j += 8) {
    // The pairs are read one 32-bit load each and inserted (a gather measured slower, and
    // so did storing them to memory and loading the vector back).
    auto pair = [&](int32_t k) { return valuePair(data, e + uint64_t(lane[k]) * evenDelta); };
    __m256i both = _mm256_setr_epi32(pair(0), pair(1), pair(2), pair(3), pair(4), pair(5), pair(6), pair(7));
    __m256i fractions = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _MM_SHUFFLE(2, 0, 2, 0)));
    __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(both, 16), 16));  // data[p]
    __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(both, 16));                         // data[p + 1]
    __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), scale);
    __m256 value = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f));
    _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(_mm256_unpacklo_ps(value, value), gains)));
    _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_mul_ps(_mm256_unpackhi_ps(value, value), gains)));
    e += 8 * evenDelta;
    low = _mm256_add_epi64(low, advance);
    high = _mm256_add_epi64(high, advance);
    o += 16;
  }
  *even = e;
  *out = o;
  return j;
}

using MixEight = int32_t (*)(const int16_t*, uint64_t*, uint64_t, int32_t, float**, float, float);

// The eight-frame loop of this processor, or null; chosen once, at start.
MixEight chooseMixEight() {
  __builtin_cpu_init();  // needed before __builtin_cpu_supports while statics are initialised
  return __builtin_cpu_supports("avx2") ? mixEightAvx2 : nullptr;
}
MixEight mixEight = chooseMixEight();  // written again only by mixerUseWideLanes
#endif

// Plays n frames from the voice's position into out, with the gains moving by the ramp
// steps per frame (both zero without a ramp).
uint64_t mixPass(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left, float right,
                 float stepLeft, float stepRight, bool ramp) {
  int32_t j = 0;
#if defined(__SSE2__)
  uint64_t even = position & ~uint64_t(1);
  const uint64_t evenDelta = uint64_t(delta) & ~uint64_t(1);
#if defined(__x86_64__)
  // Whole groups of eight first; the four-frame loop below takes what is left.
  if (!ramp && mixEight) j = mixEight(data, &even, evenDelta, n, &out, left, right);
#endif
  const __m128 gains = _mm_setr_ps(left, right, left, right);
  if (ramp) {
    // The gain of frame j is the start gain plus j ramp steps, as in the one-frame loop.
    const __m128 steps = _mm_setr_ps(stepLeft, stepRight, stepLeft, stepRight);
    for (; j + 3 < n; j += 4) {
      float j0 = float(j), j1 = float(j + 1), j2 = float(j + 2), j3 = float(j + 3);
      __m128 gainsFirst = _mm_add_ps(gains, _mm_mul_ps(_mm_setr_ps(j0, j0, j1, j1), steps));
      __m128 gainsSecond = _mm_add_ps(gains, _mm_mul_ps(_mm_setr_ps(j2, j2, j3, j3), steps));
      addFour(out, interpolateFour(data, even, evenDelta), gainsFirst, gainsSecond);
      even += 4 * evenDelta;
      out += 8;
    }
  } else {
    for (; j + 3 < n; j += 4) {
      addFour(out, interpolateFour(data, even, evenDelta), gains, gains);
      even += 4 * evenDelta;
      out += 8;
    }
  }
  if (j > 0) {
    if (j == n) return even - evenDelta + uint64_t(delta);  // the last frame's position plus the step
    position = even;
  }
#endif
  if (ramp) {
    for (; j < n; ++j) {
      uint64_t cleared = position & ~uint64_t(1);
      int32_t p = int32_t(uint32_t(cleared >> 32));
      float f = float(uint32_t(cleared)) * fractionScale;
      float a = data[p];
      float value = a + (float(data[p + 1]) - a) * f;
      out[0] += value * (left + float(j) * stepLeft);
      out[1] += value * (right + float(j) * stepRight);
      out += 2;
      position = cleared + uint64_t(delta);
    }
    return position;
  }
  for (; j + 1 < n; j += 2) {
    uint64_t cleared0 = position & ~uint64_t(1);
    uint64_t cleared1 = (cleared0 + uint64_t(delta)) & ~uint64_t(1);
    position = cleared1 + uint64_t(delta);
    int32_t p0 = int32_t(uint32_t(cleared0 >> 32));
    int32_t p1 = int32_t(uint32_t(cleared1 >> 32));
    float a0 = data[p0];
    float a1 = data[p1];
    float value0 = a0 + (float(data[p0 + 1]) - a0) * (float(uint32_t(cleared0)) * fractionScale);
    float value1 = a1 + (float(data[p1 + 1]) - a1) * (float(uint32_t(cleared1)) * fractionScale);
    out[0] += value0 * left;
    out[1] += value0 * right;
    out[2] += value1 * left;
    out[3] += value1 * right;
    out += 4;
  }
  if (j < n) {
    uint64_t cleared = position & ~uint64_t(1);
    int32_t p = int32_t(uint32_t(cleared >> 32));
    float a = data[p];
    float value = a + (float(data[p + 1]) - a) * (float(uint32_t(cleared)) * fractionScale);
    out[0] += value * left;
    out[1] += value * right;
    position = cleared + uint64_t(delta);
  }
  return position;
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

void mixVoice(Voice& voice, float* area, int32_t first, int32_t count) {
  const Sample* sample = voice.sample;
  if (!sample) return;
  int32_t remaining = count;
  int32_t out = first;
  int32_t emptySegments = 0;
  int64_t length = int64_t(sample->length) << 32;
  int64_t loopStart = int64_t(sample->loopStart) << 32;
  int64_t loopEnd = (int64_t(sample->loopStart) + int64_t(sample->loopLength)) << 32;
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
      k = (scaled + divisor - 1) / divisor;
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
      float scale = rampScale / float(1u << voice.gainShift);  // a power of two: exact
      voice.rampStepLeft = leftDiffers ? float(voice.targetLeft - voice.currentLeft) * scale : 0.0f;
      voice.rampStepRight = rightDiffers ? float(voice.targetRight - voice.currentRight) * scale : 0.0f;
      if (leftDiffers || rightDiffers) voice.rampFrames = rampLength;
    }
    // 4. Pass length.
    int32_t n = frames;
    bool ramp = voice.rampFrames > 0;
    if (ramp && voice.rampFrames < n) n = voice.rampFrames;
    // 5. Mix.
    int64_t delta = voice.backward ? -int64_t(voice.step) : int64_t(voice.step);
    float unit = 255.0f * float(1u << voice.gainShift);
    float left = ramp ? float(voice.currentLeft) / unit : float(voice.targetLeft) / unit;
    float right = ramp ? float(voice.currentRight) / unit : float(voice.targetRight) / unit;
    if (n > 0) {
      uint64_t end = mixPass(sample->data, uint64_t(position), delta, n, area + 2 * out, left, right, voice.rampStepLeft,
                             voice.rampStepRight, ramp);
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
    if (sample->loopType == 1) {
      int64_t loopLength = loopEnd - loopStart;
      position -= loopLength;
      if (position >= loopEnd) position = loopStart + (position - loopStart) % loopLength;
      storePosition(voice, position);
    } else if (sample->loopType == 2) {
      storePosition(voice, mirror(position, voice.backward, loopStart, loopEnd));
    } else {
      endVoice(voice);
      return;
    }
  }
}

void mixVoices(Voice* voices, float* area, int32_t first, int32_t count) {
  for (int32_t i = 0; i < voiceCount; ++i)
    if (voices[i].sample) mixVoice(voices[i], area, first, count);
}

void mixerUseWideLanes(bool use) {
#if defined(__SSE2__)
  mixEight = use ? chooseMixEight() : nullptr;
#else
  (void)use;
#endif
}
