// The mixer: resamples every active voice with linear interpolation (or another that a player
// asks for), follows its loop or ends it, ramps volume changes over 128 frames and adds the
// result into a float block. Called by renderBlock on the thread that renders.
#pragma once
#include <cstdint>

#include "music/mix_interpolated.h"
#include "music/voice.h"

constexpr int32_t blockFrames = 1024;  // output frames of one ring block

// Adds count (1..1024) frames of every active voice into area (interleaved left, right
// floats of one block) at frames first .. first + count - 1, by the interpolation asked
// for (linear, the default, on the kernels of the path in use; the others in plain C++).
void mixVoices(Voice* voices, float* area, int32_t first, int32_t count,
               int32_t interpolation = interpolationLinear);
// One voice of mixVoices.
void mixVoice(Voice& voice, float* area, int32_t first, int32_t count, int32_t interpolation = interpolationLinear);
// The mixing paths: the portable one (plain C++) and the x86 ones. The widest one the
// processor runs is chosen once, at start; all give the same bits.
enum MixerPath : int32_t { mixerPortable, mixerSse2, mixerAvx2 };
constexpr int32_t mixerPathCount = 3;
// Whether this build has the path and this processor runs it.
bool mixerPathAvailable(int32_t path);
// Tests and benchmarks only, never while mixing: mixes (and converts) on the path from now
// on; false, and nothing changed, when the path is not available.
bool mixerUsePath(int32_t path);
// Back to the path chosen at start.
void mixerUseBestPath();
// The name of the path in use ("portable", "sse2", "avx2").
const char* mixerPathInUse();
