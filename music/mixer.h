// The mixer: resamples every active voice with linear interpolation, follows its loop or
// ends it, ramps volume changes over 128 frames and adds the result into a float block.
// Called by renderBlock on the thread that renders.
#pragma once
#include <cstdint>

#include "music/voice.h"

constexpr int32_t blockFrames = 1024;  // output frames of one ring block

// Adds count (1..1024) frames of every active voice into area (interleaved left, right
// floats of one block) at frames first .. first + count - 1.
void mixVoices(Voice* voices, float* area, int32_t first, int32_t count);
// One voice of mixVoices.
void mixVoice(Voice& voice, float* area, int32_t first, int32_t count);
// Tests only: turns the widest lanes of this processor off (false) or back on, so that the
// narrower passes every other processor takes are checked here too. Not while mixing.
void mixerUseWideLanes(bool use);
