// The instruments' volume and panning envelopes, one tick at a time. Called by the
// sequencer (and effect L) on the thread that renders.
#pragma once
#include "music/channel.h"

enum EnvelopeKind { volumeEnvelopeKind, panningEnvelopeKind };

// One tick of the chosen envelope; called only while that envelope is on.
void stepEnvelope(Channel& channel, const Instrument& instrument, EnvelopeKind which);
// Effect L: moves the volume envelope (when on) to the given tick.
void setVolumeEnvelopePosition(Channel& channel, const Instrument& instrument, int32_t tick);
