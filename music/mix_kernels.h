// The mixer's inner loops and the block conversion, one set per instruction set: the
// portable set (plain C++, any compiler, any processor) and, where the build targets x86,
// sets with SSE2 and AVX2 (mix_x86.cpp). Every set gives the same bits as the portable one:
// each product and sum is rounded on its own, lane by lane, in the same order. The set in
// use is chosen once, at start, by what the processor has. Called on the thread that renders.
#pragma once
#include <cstdint>

#include "music/mixer.h"

struct MixKernels {
  const char* name;
  // Plays n frames (n >= 1) of data from the 32.32 position, moving by delta a frame (the
  // step, negative when playing backwards; each frame's position has its lowest bit
  // cleared before delta is added), and adds value x left and value x right into out
  // (left, right pairs). Returns the position after the last frame.
  uint64_t (*steady)(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left,
                     float right);
  // The same inside a volume ramp: frame j's gains are left + j x stepLeft and
  // right + j x stepRight.
  uint64_t (*ramped)(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left,
                     float right, float stepLeft, float stepRight);
  // Converts one block (blockFrames left, right pairs of floats) to 16-bit: nearest integer, ties to
  // even; clipped to -32768..32767; times 16 / divisor, truncated toward zero (divisor
  // >= 1). Adds the absolute stored values of the left samples to sums[0] and of the right
  // ones to sums[1].
  void (*convert)(const float* area, int16_t* out, int32_t divisor, uint32_t sums[2]);
};

// The portable set; always there.
const MixKernels* portableKernels();
// The x86 sets, or null where the build has none or the processor cannot run them.
const MixKernels* sse2Kernels();
const MixKernels* avx2Kernels();

// The set in use (chosen at start; mixerUsePath may change it for tests and benchmarks).
const MixKernels& mixKernels();
