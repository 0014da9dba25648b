// The song model's shared pieces: the silent sample and the tick length.
#include "music/song.h"

namespace {

constexpr int32_t ticksPerBpmFrames = 110250;  // 44100 x 2.5: a tick lasts 2.5 / BPM seconds

}  // namespace

const Sample silentSample = {};

void setBpm(Song& song, int32_t bpm) { song.samplesPerTick = bpm == 0 ? ticksPerBpmFrames : ticksPerBpmFrames / bpm; }
