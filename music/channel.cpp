// Channel state shared by the sequencer and the effects: the tick's instrument and sample of
// a channel, and the instrument reset. On the thread that renders.
#include "music/channel.h"

namespace {

constexpr int32_t fullFadeout = 65536;

// Played where the song has no instrument at the channel's index: empty, so the channel
// stays silent.
const Instrument emptyInstrument = {};

}  // namespace

const Instrument& channelInstrument(const Song& song, const Channel& channel) {
  if (channel.instrumentIndex >= song.instrumentCount || !song.instruments) return emptyInstrument;
  return song.instruments[channel.instrumentIndex];
}

const Instrument& settingsInstrument(const Song& song, const Channel& channel) {
  if (song.mode != playTracker) return channelInstrument(song, channel);
  if (channel.settingsIndex >= song.instrumentCount || !song.instruments) return emptyInstrument;
  return song.instruments[channel.settingsIndex];
}

Sample* keyedSample(const Instrument& instrument, const Channel& channel) {
  uint8_t k = instrument.keymap[channel.keyNote % noteCount];
  return k < samplesPerInstrument ? instrument.samples[k] : nullptr;
}

const Sample& channelSample(const Instrument& instrument, const Channel& channel) {
  const Sample* sample = keyedSample(instrument, channel);
  return sample ? *sample : silentSample;
}

namespace {

// Both envelopes from their first point, at their neutral outputs (full volume, the
// middle of the panning), and running again.
void restartEnvelopes(Channel& c) {
  c.volEnvOut = 64;
  c.panEnvOut = 32;
  c.volEnvTick = 0;
  c.volEnvPoint = 0;
  c.volEnvSlope = 0;
  c.panEnvTick = 0;
  c.panEnvPoint = 0;
  c.panEnvSlope = 0;
  c.volEnvDone = 0;
  c.panEnvDone = 0;
}

}  // namespace

void resetInstrument(Channel& c, const Sample& sample) {
  c.channelVolume = sample.volume;
  c.channelPanning = sample.panning;
  restartEnvelopes(c);
  c.fadeoutVolume = fullFadeout;
  c.autoVibSweep = 0;
  c.autoVibPos = 0;
  c.keyOff = 0;
  c.tremorCount = 0;
  c.retrigCount = 0;
  if ((c.waveControl >> 4) < 4) c.tremPos = 0;
  if ((c.waveControl & 0x0F) < 4) c.vibPos = 0;
  c.updateFlags |= updateVolume | updatePanning | updateQuickVolume;
}

void releaseNote(Channel& c) {
  // Counted up to 255 and held there, so that a long run of key-offs never reads as held.
  if (c.keyOff < 255) c.keyOff += 1;
}

void trackerKeyOff(Channel& c, const Instrument& instrument) {
  releaseNote(c);
  if (!(instrument.volumeType & envelopeOn)) {
    c.channelVolume = 0;
    c.updateFlags |= updateQuickVolume;
  }
  c.updateFlags |= updateVolume;
}

void trackerDelayedKeyOff(Channel& c, const Instrument& instrument) {
  restartEnvelopes(c);
  if (!(instrument.volumeType & envelopeOn)) {
    c.channelVolume = 0;
    c.updateFlags |= updateQuickVolume;
  }
  c.updateFlags |= updateVolume | updatePanning;
}
