// Rate conversion for the library: the player's 44100 Hz frames to any rate from 8000 to
// 192000 Hz through a windowed-sinc filter (32 taps, 256 phases), whose cutoff follows the
// lower of the two rates. Runs on the caller's thread of the song it belongs to.
#pragma once
#include <cstdint>

constexpr int32_t resamplerTaps = 32;
constexpr int32_t resamplerPhases = 256;
constexpr int32_t resamplerHistory = 64;  // input frames kept: a power of two above the taps

struct Resampler {
  uint32_t inRate;
  uint32_t outRate;
  uint64_t produced;  // output frames since the last reset
  uint64_t fetched;   // input frames taken since the last reset
  float history[resamplerHistory][2];
  float kernel[resamplerPhases][resamplerTaps];
};

// Sets the rates and the filter, and starts from silence.
void resamplerInit(Resampler& resampler, uint32_t inRate, uint32_t outRate);
// Starts again from silence (after a seek); the filter stays.
void resamplerReset(Resampler& resampler);
// The input frame index the next output frame needs up to (exclusive): fetch until
// `fetched` reaches it.
uint64_t resamplerNeeds(const Resampler& resampler);
// Hands over the next input frame.
void resamplerPush(Resampler& resampler, float left, float right);
// The next output frame, once resamplerNeeds is met.
void resamplerPull(Resampler& resampler, float* left, float* right);
