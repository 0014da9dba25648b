// The hand-off from a channel to its voice: updateVoice ends every channel's tick and is
// the only place where the sequencer's decisions reach the mixer's voices. Called by the
// sequencer on the thread that renders.
#include "music/handoff.h"

#include <cmath>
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

// a / b to the nearest integer, halves away from zero, for a >= 0 and b > 0.
int64_t nearestQuotient(int64_t a, int64_t b) { return (a + b / 2) / b; }

// The tracker's panning: of 256 parts, panning f goes to the right and 256 - f to the left,
// so the centre (128) is even. FastTracker 2 gives each side the square root of its share
// (a sound keeps its power as it pans), the other trackers the share itself. Either way a
// side at the centre has finalVolume / trackerVolumeOne / 4, as loud as the viewer's there,
// on the voice's finer scale (255 << trackerGainShift).
void setTrackerTargets(Voice& voice, bool squareLaw) {
  constexpr double unit = double(255 << trackerGainShift);
  double volume = double(voice.finalVolume) / trackerVolumeOne / 4 * unit;
  double right = double(voice.finalPanning) / 128, left = double(256 - voice.finalPanning) / 128;
  if (squareLaw) {
    right = std::sqrt(right);
    left = std::sqrt(left);
  }
  voice.targetRight = int32_t(std::lround(volume * right));
  voice.targetLeft = int32_t(std::lround(volume * left));
}

// vol x volEnvOut x fadeoutVolume x globalVolume (at most 2^34) on the tracker's scale of
// finalVolume, to the nearest.
int32_t trackerVolumeOf(int64_t volume, int64_t envelope, int64_t fadeout, int64_t global) {
  constexpr int64_t full = int64_t(64) * 64 * 65536 * 64;
  return int32_t(nearestQuotient(volume * envelope * fadeout * global * trackerVolumeOne, full));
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
      if (song.mode == playTracker && (song.fastTracker || song.openMpt)) voice->rampSpan = fastTrackerRampSpan;
      channel.voice = &twin;
    }
    Voice& playing = *channel.voice;
    playing.sample = (channel.updateFlags & updateSilentTrigger) ? &silentSample : &sample;
    playing.positionFrac = 0;
    playing.backward = 0;
    playing.currentRight = 0;
    playing.currentLeft = 0;
    playing.rampFrames = 0;
    playing.position = playing.startOffset;
    playing.startOffset = 0;
  }
  Voice& voice = *channel.voice;
  // FastTracker 2 (and OpenMPT, in its modules) ramps a volume set outright over 5 ms and
  // the tick's other changes over the whole tick, so slides and envelopes sound smooth.
  if (song.mode == playTracker && (song.fastTracker || song.openMpt))
    voice.rampSpan = channel.updateFlags & (updateQuickVolume | updateTrigger) ? fastTrackerRampSpan : song.samplesPerTick;
  if (channel.channelVolume < 0) channel.channelVolume = 0;
  if (channel.channelVolume > 64) channel.channelVolume = 64;
  bool tracker = song.mode == playTracker;
  // The viewer hands a changed global volume to a channel on its next tick with a volume
  // change of its own; the tracker to every channel on the tick it changes.
  bool globalChanged = tracker && channel.globalVolumeSeen != song.globalVolume;
  channel.globalVolumeSeen = song.globalVolume;
  if ((channel.updateFlags & updateVolume) || globalChanged) {
    int32_t volume = channel.channelVolume + channel.volumeOffset;
    if (tracker) {
      voice.finalVolume = trackerVolumeOf(volume, channel.volEnvOut, channel.fadeoutVolume, song.globalVolume);
      setTrackerTargets(voice, song.squarePanLaw);
    } else {
      voice.finalVolume = finalVolumeOf(volume, channel.volEnvOut, channel.fadeoutVolume, song.globalVolume);
      setTargets(voice);
    }
  }
  if (channel.updateFlags & updatePanning) {
    int32_t c = channel.channelPanning;
    int64_t reach = 128 - std::abs(int64_t(c) - 128);
    // The viewer shortens the envelope's reach to whole 32nds first; the tracker scales the
    // envelope's offset by the reach itself.
    int64_t f = tracker ? c + ((int64_t(channel.panEnvOut - 32) * reach) >> 5) : c + int64_t(channel.panEnvOut - 32) * (reach >> 5);
    // The tracker's envelope reaches the far right (256, nothing on the left); its effects
    // stop at 255.
    int64_t farRight = tracker ? 256 : 255;
    if (f < 0) f = 0;
    if (f > farRight) f = farRight;
    voice.finalPanning = int32_t(f);
    if (tracker)
      setTrackerTargets(voice, song.squarePanLaw);
    else
      setTargets(voice);
  }
  if (channel.updateFlags & updateRewind) {
    voice.startOffset = 0;
    voice.position = 0;
    voice.positionFrac = 0;
  }
  if (channel.updateFlags & updatePitch) {
    if (tracker) {
      // Period 0 (a note below the notes before any other) holds the sample where it is.
      uint64_t step = trackerPeriodStep(song, channel.period, channel.periodOffset);
      voice.step = step != 0 ? pitchedStep(song, step) : 0;
    } else {
      int32_t frequency = periodFrequency(song, channel.period, channel.periodOffset);
      if (frequency != 0) voice.step = pitchedStep(song, stepForFrequency(frequency));
    }
  }
}
