// The interpolations' taps and tables.
#include "music/mix_interpolated.h"

#include <cmath>

namespace {

constexpr int32_t sincTaps = 8;  // values p - 3 .. p + 4 around position p + fraction
constexpr int32_t sincPhases = 1024;
constexpr int32_t phaseShift = 32 - 10;  // the fraction's top 10 bits pick the phase
constexpr double pi = 3.14159265358979323846;
constexpr double fractionScale = 1.0 / 4294967296.0;

// One band of the sinc: the Kaiser window's beta, the cutoff as a share of the band, and
// the step (samples a frame) from which it is used.
struct SincBand {
  double beta;
  double cutoff;
  double fromStep;
};
// Up to 1.1875 samples a frame the full band; faster steps narrower ones, so that what
// cannot be played at the output rate is filtered out rather than folded back.
constexpr SincBand sincBands[] = {{9.6377, 0.97, 0.0}, {8.5, 0.5, 1.1875}, {2.7625, 0.425, 1.5}};
constexpr int32_t sincBandCount = 3;

struct SincTable {
  float taps[sincBandCount][sincPhases][sincTaps];
};

// The modified Bessel function of the first kind, order 0, by its series.
double besselI0(double x) {
  double sum = 1, term = 1;
  for (int32_t k = 1; k < 64 && term > sum * 1e-17; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

const SincTable& sincTable() {
  // Built on first use, by the first thread that asks (the others wait for it).
  static const SincTable* table = [] {
    SincTable& built = *new SincTable;
    for (int32_t b = 0; b < sincBandCount; ++b) {
      const SincBand& band = sincBands[b];
      double norm = besselI0(band.beta);
      for (int32_t phase = 0; phase < sincPhases; ++phase) {
        double fraction = double(phase) / sincPhases;
        for (int32_t t = 0; t < sincTaps; ++t) {
          double x = double(t - 3) - fraction;  // the tap's distance from the position
          double window = x * x >= 16 ? 0 : besselI0(band.beta * std::sqrt(1 - x * x / 16)) / norm;
          double arg = pi * band.cutoff * x;
          double sinc = x == 0 ? 1 : std::sin(arg) / arg;
          built.taps[b][phase][t] = float(band.cutoff * sinc * window);
        }
      }
    }
    return &built;
  }();
  return *table;
}

// The loop's index for one past its ends: forward loops wrap, ping-pong loops mirror. Before
// the loop's start the sample's own values are read, but for a loop from the sample's
// first value: there nothing comes before, and the loop's end is what a wrap just left.
int64_t loopIndex(const Sample& s, int64_t i, uint32_t backward) {
  int64_t start = s.loopStart, length = s.loopLength, end = start + length;
  if (length <= 0 || (s.loopType != 1 && s.loopType != 2)) return i;
  bool before = i < start && (i < 0 || backward);
  if (s.loopType == 1) {
    if (i >= end) return start + (i - start) % length;
    if (before) return end - 1 - (start - 1 - i) % length;
    return i;
  }
  if (i < end && !before) return i;
  int64_t j = i >= end ? (i - start) % (2 * length) : (start - 1 - i) % (2 * length);
  return start + (j < length ? j : 2 * length - 1 - j);
}

float valueAt(const Sample& s, int64_t i, uint32_t backward) {
  i = loopIndex(s, i, backward);
  if (i < 0 || i >= int64_t(s.length)) return 0;
  return float(s.data[i]);
}

// The values p - 3 .. p + 4 into v: straight from the data where they all lie before the
// loop's end (or the sample's), else each through the loop.
void valuesAround(const Sample& s, int64_t p, uint32_t backward, float v[sincTaps]) {
  int64_t limit = s.loopType == 1 || s.loopType == 2 ? int64_t(s.loopStart) + s.loopLength : int64_t(s.length);
  int64_t low = s.loopType == 2 && backward ? int64_t(s.loopStart) : 0;
  if (p - 3 >= low && p + 4 < limit) {
    for (int32_t t = 0; t < sincTaps; ++t) v[t] = float(s.data[p - 3 + t]);
  } else {
    for (int32_t t = 0; t < sincTaps; ++t) v[t] = valueAt(s, p - 3 + t, backward);
  }
}

float interpolate(const Sample& s, uint32_t backward, int32_t interpolation, int64_t p, uint32_t fracBits,
                  const float (*sinc)[sincTaps]) {
  if (interpolation == interpolationNone) return valueAt(s, p, backward);
  float v[sincTaps];
  valuesAround(s, p, backward, v);
  if (interpolation == interpolationCubic) {
    float f = float(double(fracBits) * fractionScale);
    float a = v[2], b = v[3], c = v[4], d = v[5];
    return b + 0.5f * f * (c - a + f * (2 * a - 5 * b + 4 * c - d + f * (3 * (b - c) + d - a)));
  }
  const float* taps = sinc[fracBits >> phaseShift];
  float sum = 0;
  for (int32_t t = 0; t < sincTaps; ++t) sum += taps[t] * v[t];
  return sum;
}

}  // namespace

uint64_t interpolatedFrames(const Sample& sample, uint32_t backward, int32_t interpolation, uint64_t position,
                            int64_t delta, int32_t n, float* out, float left, float right, float stepLeft,
                            float stepRight) {
  double step = std::fabs(double(delta)) * fractionScale;
  int32_t band = 0;
  while (band + 1 < sincBandCount && step >= sincBands[band + 1].fromStep) ++band;
  const float (*sinc)[sincTaps] = interpolation == interpolationSinc ? sincTable().taps[band] : nullptr;
  for (int32_t j = 0; j < n; ++j) {
    uint64_t cleared = position & ~uint64_t(1);
    int64_t p = int64_t(int32_t(uint32_t(cleared >> 32)));
    float value = interpolate(sample, backward, interpolation, p, uint32_t(cleared), sinc);
    out[0] += value * (left + float(j) * stepLeft);
    out[1] += value * (right + float(j) * stepRight);
    out += 2;
    position = cleared + uint64_t(delta);
  }
  return position;
}
