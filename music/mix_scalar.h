// The per-frame rule of the mixer and the conversion, in plain C++: the portable kernels are
// these loops, and the vector kernels use them for the frames left over after their last
// whole group. Included by the kernel files only.
#pragma once
#include <cfloat>
#include <cstdint>

// The output is defined bit for bit by IEEE single-precision arithmetic, each operation
// rounded to nearest on its own.
#if defined(__FAST_MATH__)
#error "the player must not be built with -ffast-math: it changes the sound's bits"
#endif
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "float arithmetic must be done in float (on 32-bit x86: -msse2 -mfpmath=sse)"
#endif

namespace mixscalar {

constexpr float fractionScale = 1.0f / 4294967296.0f;
constexpr float clipHigh = 32767.0f;
constexpr float clipLow = -32768.0f;
// Added and taken off again, this rounds a float of magnitude below 2^22 to an integer in
// the current rounding mode (to nearest, ties to even, unless a program changes it): the
// sum has no bits below the units.
constexpr float roundingBias = 12582912.0f;  // 1.5 x 2^23

inline float valueAt(const int16_t* data, uint64_t cleared) {
  int32_t p = int32_t(uint32_t(cleared >> 32));
  float f = float(uint32_t(cleared)) * fractionScale;
  float a = data[p];
  return a + (float(data[p + 1]) - a) * f;
}

inline uint64_t steadyFrames(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left,
                             float right) {
  for (int32_t j = 0; j < n; ++j) {
    uint64_t cleared = position & ~uint64_t(1);
    float value = valueAt(data, cleared);
    out[0] += value * left;
    out[1] += value * right;
    out += 2;
    position = cleared + uint64_t(delta);
  }
  return position;
}

// first: the index within the ramp of the first of these frames.
inline uint64_t rampedFrames(const int16_t* data, uint64_t position, int64_t delta, int32_t first, int32_t n,
                             float* out, float left, float right, float stepLeft, float stepRight) {
  for (int32_t j = first; j < first + n; ++j) {
    uint64_t cleared = position & ~uint64_t(1);
    float value = valueAt(data, cleared);
    out[0] += value * (left + float(j) * stepLeft);
    out[1] += value * (right + float(j) * stepRight);
    out += 2;
    position = cleared + uint64_t(delta);
  }
  return position;
}

inline int32_t convertOne(float value, int32_t divisor) {
  if (value > clipHigh) value = clipHigh;
  if (value < clipLow) value = clipLow;
  // Without fast-math no compiler may fold the two into nothing.
  int32_t clipped = int32_t((value + roundingBias) - roundingBias);
  return divisor == 16 ? clipped : clipped * 16 / divisor;
}

// Samples first .. count - 1 of a block (first even, so that even samples are left ones).
inline void convertSamples(const float* area, int16_t* out, int32_t first, int32_t count, int32_t divisor,
                           uint32_t sums[2]) {
  for (int32_t i = first; i < count; ++i) {
    int32_t stored = convertOne(area[i], divisor);
    out[i] = int16_t(stored);
    sums[i & 1] += uint32_t(stored < 0 ? -stored : stored);
  }
}

}  // namespace mixscalar
