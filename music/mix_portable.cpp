// The portable kernels: the per-frame rule in plain C++, for every compiler and processor.
#include "music/mix_kernels.h"
#include "music/mix_scalar.h"

namespace {

uint64_t steadyPortable(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left,
                        float right) {
  return mixscalar::steadyFrames(data, position, delta, n, out, left, right);
}

uint64_t rampedPortable(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left,
                        float right, float stepLeft, float stepRight) {
  // The 0 is the first frame's index within the ramp, so that frame plays at left and right with
  // no step added yet.
  return mixscalar::rampedFrames(data, position, delta, 0, n, out, left, right, stepLeft, stepRight);
}

void convertPortable(const float* area, int16_t* out, int32_t divisor, uint32_t sums[2]) {
  // Counts samples, two a frame; starting from an even index keeps left samples in sums[0].
  mixscalar::convertSamples(area, out, 0, 2 * blockFrames, divisor, sums);
}

// Constant-initialised, so it can be used even while other statics are still being initialised.
constexpr MixKernels portable = {"portable", steadyPortable, rampedPortable, convertPortable};

}  // namespace

const MixKernels* portableKernels() { return &portable; }
