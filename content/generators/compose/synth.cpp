// Sound building blocks of the module generator.
#include "content/generators/compose/synth.h"

#include <cmath>

// Generates noise, filters signals, sums sine partials, and scales and quantizes the result to
// signed samples. The only state carried between calls is in the caller's Noise and SvFilter. A
// noise state of zero would stay zero, as shifts and XORs of zero give zero, so a seed must be
// nonzero.
double noiseNext(Noise& n) {
  uint32_t x = n.state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  n.state = x;
  return double(x) / 2147483648.0 - 1.0;
}

SvOut svStep(SvFilter& f, double in, double cutoff, double damping, double rate) {
  // The cap at a sixth of the rate keeps c at or below 1, since 2 * sin(pi / 6) is 1.
  double c = 2.0 * std::sin(pi * std::fmin(cutoff, rate / 6.0) / rate);
  // The order matters: low advances with the previous band, high uses the new low, and band then
  // takes in the new high.
  f.low += c * f.band;
  double high = in - f.low - damping * f.band;
  f.band += c * high;
  return {f.low, f.band, high};
}

double onePoleCoefficient(double cutoff, double rate) {
  return 1.0 - std::exp(-2.0 * pi * cutoff / rate);
}

std::vector<double> additiveLoop(int32_t length, const std::vector<Partial>& partials) {
  std::vector<double> out(size_t(length), 0.0);
  for (const Partial& p : partials) {
    if (p.amplitude == 0.0) continue;
    double w = 2.0 * pi * p.cycles / length;
    for (int32_t i = 0; i < length; ++i) out[size_t(i)] += p.amplitude * std::sin(w * i + p.phase);
  }
  return out;
}

double lowpassGain(double f, double fc, double q) {
  double r = f / fc;
  double re = 1.0 - r * r;
  double im = r / q;
  return 1.0 / std::sqrt(re * re + im * im);
}

void normalise(std::vector<double>& x, double peak) {
  double m = 0;
  for (double v : x) m = std::fmax(m, std::fabs(v));
  // Silence and an empty vector return unchanged, which avoids dividing by zero.
  if (m <= 0) return;
  for (double& v : x) v *= peak / m;
}

std::vector<int16_t> toPcm16(const std::vector<double>& x) {
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double v = std::nearbyint(x[i] * 32767.0);
    // Clamping comes before the cast because converting an out-of-range double to an integer is
    // undefined.
    out[i] = int16_t(std::fmax(-32768.0, std::fmin(32767.0, v)));
  }
  return out;
}

std::vector<int8_t> toPcm8(const std::vector<double>& x) {
  std::vector<int8_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double v = std::nearbyint(x[i] * 127.0);
    out[i] = int8_t(std::fmax(-128.0, std::fmin(127.0, v)));
  }
  return out;
}

Tuning tuneSample(double rate, double fundamental) {
  // Cell note n plays at 8363 * 2^((n - 49 + relative)/12 + finetune/1536) frames per second
  // and must sound at 440 * 2^((n - 58)/12) Hz, i.e. at rate * that / fundamental.
  double semitones = 12.0 * std::log2(rate * 440.0 / (fundamental * 8363.0)) - 9.0;
  // The whole semitones go here and the rest into 1/128 steps. A rate of 8363 with a 440 Hz
  // fundamental gives -9 and 0: note 58 then plays at 8363 frames per second.
  double relative = std::nearbyint(semitones);
  double fine = std::nearbyint((semitones - relative) * 128.0);
  if (fine > 127) fine = 127;
  return {int8_t(relative), int8_t(fine)};
}
