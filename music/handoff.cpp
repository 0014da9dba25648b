// The hand-off from a channel to its voice: updateVoice ends every channel's tick and is
// the only place where the sequencer's decisions reach the mixer's voices. Called by the
// sequencer on the thread that renders.
#include "music/handoff.h"

#include <cstdlib>

#include "music/pitch.h"

namespace {

// The fields of a voice that its twin takes over when a note moves to it.
void copyToTwin(const Voice& from, Voice& to) {
  to.finalVolume = from.finalVolume;
  to.finalPanning = from.finalPanning;
  to.startOffset = from.startOffset;
  to.targetRight = from.targetRight;
  to.targetLeft = from.targetLeft;
  to.position = from.position;
  to.step = from.step;
  to.seenRight = from.seenRight;
  to.seenLeft = from.seenLeft;
  to.rampStepRight = from.rampStepRight;
  to.rampStepLeft = from.rampStepLeft;
}

void setTargets(Voice& voice) {
  voice.targetRight = voice.finalVolume * voice.finalPanning / 255;
  voice.targetLeft = voice.finalVolume * (255 - voice.finalPanning) / 255;
}

// vol x volEnvOut x fadeoutVolume x globalVolume x 255 / 2^35, to the nearest, ties to even.
int32_t finalVolumeOf(int64_t volume, int64_t envelope, int64_t fadeout, int64_t global) {
  int64_t product = volume * envelope * fadeout * global * 255;
  int64_t quotient = product >> 35;  // floor
  int64_t remainder = product - (quotient << 35);
  constexpr int64_t half = int64_t(1) << 34;
  if (remainder > half || (remainder == half && (quotient & 1))) ++quotient;
  return int32_t(quotient);
}

}  // namespace

void updateVoice(const Song& song, Channel& channel, Voice* voices, const Sample& sample, const Instrument& instrument) {
  applyAutoVibrato(channel, instrument);
  if (channel.updateFlags & updateTrigger) {
    Voice* voice = channel.voice;
    if (voice->sample) {
      Voice& twin = voices[voice->index ^ 32];
      copyToTwin(*voice, twin);
      voice->finalVolume = 0;
      voice->targetRight = 0;
      voice->targetLeft = 0;
      channel.voice = &twin;
    }
    Voice& playing = *channel.voice;
    playing.sample = &sample;
    playing.positionFrac = 0;
    playing.backward = 0;
    playing.currentRight = 0;
    playing.currentLeft = 0;
    playing.rampFrames = 0;
    playing.position = playing.startOffset;
    playing.startOffset = 0;
  }
  Voice& voice = *channel.voice;
  if (channel.channelVolume < 0) channel.channelVolume = 0;
  if (channel.channelVolume > 64) channel.channelVolume = 64;
  if (channel.updateFlags & updateVolume) {
    voice.finalVolume = finalVolumeOf(channel.channelVolume + channel.volumeOffset, channel.volEnvOut, channel.fadeoutVolume,
                                      song.globalVolume);
    setTargets(voice);
  }
  if (channel.updateFlags & updatePanning) {
    int32_t c = channel.channelPanning;
    int64_t reach = (128 - std::abs(int64_t(c) - 128)) >> 5;
    int64_t f = c + int64_t(channel.panEnvOut - 32) * reach;
    if (f < 0) f = 0;
    if (f > 255) f = 255;
    voice.finalPanning = int32_t(f);
    setTargets(voice);
  }
  if (channel.updateFlags & updateRewind) {
    voice.startOffset = 0;
    voice.position = 0;
    voice.positionFrac = 0;
  }
  if (channel.updateFlags & updatePitch) {
    int32_t frequency = periodFrequency(song, channel.period, channel.periodOffset);
    if (frequency != 0) voice.step = stepForFrequency(frequency);
  }
}
