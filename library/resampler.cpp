// The windowed-sinc resampler: output frame k sits at input time k x inRate / outRate; the
// 32 input frames around it are weighed by the kernel of the nearest of 256 phases.
#include "library/resampler.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double kaiserBeta = 8.0;        // about 80 dB of stop band for the window
constexpr double cutoffMargin = 0.95;     // the pass band ends this far below the lower Nyquist
constexpr int32_t tapsBefore = resamplerTaps / 2 - 1;  // input frames before the output's time

// The zeroth-order modified Bessel function, by its series.
double bessel0(double x) {
  double sum = 1, term = 1;
  for (int32_t k = 1; k < 32; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

}  // namespace

void resamplerInit(Resampler& r, uint32_t inRate, uint32_t outRate) {
  r.inRate = inRate;
  r.outRate = outRate;
  double cutoff = (outRate < inRate ? double(outRate) / inRate : 1.0) * cutoffMargin;
  double half = resamplerTaps / 2.0;
  for (int32_t p = 0; p < resamplerPhases; ++p) {
    double fraction = double(p) / resamplerPhases;
    double sum = 0;
    double taps[resamplerTaps];
    for (int32_t j = 0; j < resamplerTaps; ++j) {
      double x = double(j - tapsBefore) - fraction;  // distance from the output's time
      double sinc = x == 0 ? 1.0 : std::sin(pi * cutoff * x) / (pi * cutoff * x);
      double w = x / half;
      double window = std::fabs(w) >= 1 ? 0.0 : bessel0(kaiserBeta * std::sqrt(1 - w * w)) / bessel0(kaiserBeta);
      taps[j] = sinc * window;
      sum += taps[j];
    }
    for (int32_t j = 0; j < resamplerTaps; ++j) r.kernel[p][j] = float(taps[j] / sum);  // unity at DC
  }
  resamplerReset(r);
}

void resamplerReset(Resampler& r) {
  r.produced = 0;
  r.fetched = 0;
  std::memset(r.history, 0, sizeof(r.history));
}

uint64_t resamplerNeeds(const Resampler& r) {
  uint64_t at = r.produced * r.inRate / r.outRate;
  return at + uint64_t(resamplerTaps - tapsBefore);
}

void resamplerPush(Resampler& r, float left, float right) {
  float* slot = r.history[r.fetched % resamplerHistory];
  slot[0] = left;
  slot[1] = right;
  r.fetched += 1;
}

void resamplerPull(Resampler& r, float* left, float* right) {
  uint64_t scaled = r.produced * r.inRate;
  uint64_t at = scaled / r.outRate;
  uint64_t phase = (scaled % r.outRate) * resamplerPhases / r.outRate;
  const float* taps = r.kernel[phase];
  float sumLeft = 0, sumRight = 0;
  for (int32_t j = 0; j < resamplerTaps; ++j) {
    int64_t index = int64_t(at) + j - tapsBefore;
    if (index < 0) continue;  // before the first frame: silence
    const float* frame = r.history[uint64_t(index) % resamplerHistory];
    sumLeft += taps[j] * frame[0];
    sumRight += taps[j] * frame[1];
  }
  *left = sumLeft;
  *right = sumRight;
  r.produced += 1;
}
