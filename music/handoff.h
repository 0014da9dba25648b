// The hand-off from a channel to its voice, through the channel's updateFlags. Called by
// the sequencer on the thread that renders.
#pragma once

#include "music/channel.h"

// The last step of every channel on every tick: auto-vibrato, trigger (with the move to the
// twin voice), volume, panning, rewind and pitch.
void updateVoice(const Song& song, Channel& channel, Voice* voices, const Sample& sample, const Instrument& instrument);
