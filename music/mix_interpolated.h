// The interpolations other than the mixer's own linear one, for players that ask for them
// (the command-line player's --interp): none (each value held until the next), cubic
// (Catmull-Rom through four values) and an 8-tap Kaiser-windowed sinc whose band narrows
// when a voice plays faster than the output rate. Plain C++ on every path; a value read
// past the sample's loop is the value the loop plays there, past its end silence. Called
// by the mixer on the thread that renders.
#pragma once
#include <cstdint>

#include "music/song.h"

enum Interpolation : int32_t { interpolationLinear = 0, interpolationNone, interpolationCubic, interpolationSinc };

// Plays n frames (n >= 1) of sample from the 32.32 position as the kernels do (each frame's
// position has its lowest bit cleared before delta is added), reading through the
// interpolation, and adds value x (left + j x stepLeft) and value x (right + j x stepRight)
// into out for frame j. backward: the voice plays a ping-pong loop backwards. Returns the
// position after the last frame.
uint64_t interpolatedFrames(const Sample& sample, uint32_t backward, int32_t interpolation, uint64_t position,
                            int64_t delta, int32_t n, float* out, float left, float right, float stepLeft,
                            float stepRight);
