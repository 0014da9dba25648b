// The song model's shared pieces: the silent sample, the tick length and the pitch factor.
#include "music/song.h"

#include <cmath>

namespace {

constexpr int32_t ticksPerBpmFrames = 110250;  // 44100 x 2.5: a tick lasts 2.5 / BPM seconds

bool hasFactor(double factor) { return factor > 0 && factor != 1; }

}  // namespace

const Sample silentSample = {};

void setBpm(Song& song, int32_t bpm) {
  if (!hasFactor(song.tempoFactor)) {
    song.samplesPerTick = bpm == 0 ? ticksPerBpmFrames : ticksPerBpmFrames / bpm;
    return;
  }
  double frames = std::floor(double(ticksPerBpmFrames) / (double(bpm == 0 ? 1 : bpm) * song.tempoFactor));
  song.samplesPerTick = frames < 1 ? 1 : frames > double(ticksPerBpmFrames) * 16 ? ticksPerBpmFrames * 16 : int32_t(frames);
}

uint64_t pitchedStep(const Song& song, uint64_t step) {
  if (!hasFactor(song.pitchFactor)) return step;
  double scaled = std::floor(double(step) * song.pitchFactor);
  // A period's step is a few thousand samples a frame at the most, far below 2^63 however
  // far the factor goes.
  return scaled < 1 ? 1 : scaled >= 0x1p62 ? uint64_t(1) << 62 : uint64_t(scaled);
}
