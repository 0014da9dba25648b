// Sound building blocks of the module generator: a seeded noise source, filters, band-limited
// periodic waves built from harmonics, and the tuning of a rendered sample to the module's
// note scale. Everything is deterministic: the same calls give the same numbers.
#pragma once
#include <cstdint>
#include <vector>

// xorshift32; the generator's only source of randomness.
struct Noise {
  uint32_t state = 0x9E3779B9u;
};
double noiseNext(Noise& n);  // uniform in -1..1

// Two-pole state-variable filter (Chamberlin); cutoff in Hz, resonance damping 0.1..2.
struct SvFilter {
  double low = 0, band = 0;
};
struct SvOut {
  double low, band, high;
};
SvOut svStep(SvFilter& f, double in, double cutoff, double damping, double rate);

// One-pole low-pass: coefficient from a cutoff in Hz.
double onePoleCoefficient(double cutoff, double rate);

// One cycle pattern repeated `cycles` times over `length` frames, built from harmonics
// 1..n (below half the rate): amplitude(h) gives each harmonic's weight, phase(h) its phase.
// Because the loop holds a whole number of cycles of every partial, it loops seamlessly.
struct Partial {
  double cycles;     // whole cycles over the loop
  double amplitude;
  double phase;      // radians
};
std::vector<double> additiveLoop(int32_t length, const std::vector<Partial>& partials);

// Gain of a resonant two-pole low-pass at frequency f for cutoff fc and quality q.
double lowpassGain(double f, double fc, double q);

// Scales so that the largest magnitude is `peak` (0..1).
void normalise(std::vector<double>& x, double peak);

std::vector<int16_t> toPcm16(const std::vector<double>& x);
std::vector<int8_t> toPcm8(const std::vector<double>& x);

// The relative note and finetune that make a sample rendered at `rate` frames per second
// with a fundamental of `fundamental` Hz sound in tune on the module's note scale (note 58,
// A-4, at 440 Hz) under the linear frequency table.
struct Tuning {
  int8_t relativeNote;
  int8_t finetune;
};
Tuning tuneSample(double rate, double fundamental);

constexpr double pi = 3.14159265358979323846;
