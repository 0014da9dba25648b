// updateVoice, the hand-off from a channel to its voice: volume, panning and its envelope,
// the trigger's move to the twin voice, the rewind, and the instrument's auto-vibrato it
// applies first.
#include <gtest/gtest.h>

#include <vector>

#include "music/handoff.h"
#include "music/pitch.h"

namespace {

// One channel on voice 3, with full volumes and a linear-table period of 4608, which is 8363 Hz.
// Each voice needs its own index, because the trigger test tells the voices apart by it.
struct VoiceRig {
  Song song{};
  Channel channel{};
  Voice voices[voiceCount]{};
  Instrument instrument{};
  VoiceRig() {
    song.flags = songLinearFlag;
    song.globalVolume = 64;
    for (int i = 0; i < voiceCount; ++i) voices[i].index = uint32_t(i);
    channel.voice = &voices[3];
    resetInstrument(channel, silentSample);
    channel.channelVolume = 64;
    channel.period = 4608;
  }
  // Replaces the flags instead of adding to them, so nothing raised by an earlier call carries
  // over and each test sees only the updates it asks for.
  void update(uint8_t flags, const Sample& sample = silentSample) {
    channel.updateFlags = flags;
    updateVoice(song, channel, voices, sample, instrument);
  }
};

TEST(UpdateVoice, FullVolumeAndCentrePanning) {
  VoiceRig rig;
  rig.channel.channelPanning = 128;
  rig.update(updateVolume | updatePanning | updatePitch);
  Voice& v = *rig.channel.voice;
  EXPECT_EQ(v.finalVolume, 128);
  // The two sides split 256 unevenly at centre: 128 x 128 / 256 is 64, while 128 x 127 / 256
  // rounds down to 63.
  EXPECT_EQ(v.targetRight, 64);
  EXPECT_EQ(v.targetLeft, 63);
  EXPECT_EQ(v.step, stepForFrequency(8363));
}

// An envelope value of 32 leaves the panning alone, and the reach shrinks towards the edges: at 0
// and 255 the envelope moves nothing. In the last case 48 is 16 above the middle and each step is
// worth 2 at panning 64, giving 96.
TEST(UpdateVoice, PanningEnvelopeReach) {
  struct Case {
    int32_t panning, envelope, expected;
  } cases[] = {{0, 64, 0}, {255, 0, 255}, {128, 64, 255}, {128, 0, 0}, {128, 32, 128}, {64, 48, 64 + 16 * 2}};
  for (const Case& k : cases) {
    VoiceRig rig;
    rig.channel.channelPanning = k.panning;
    rig.channel.panEnvOut = k.envelope;
    rig.update(updatePanning);
    EXPECT_EQ(rig.channel.voice->finalPanning, k.expected) << k.panning << " " << k.envelope;
  }
}

TEST(UpdateVoice, VolumeIsClampedAndStoredBack) {
  VoiceRig rig;
  rig.channel.channelVolume = 90;
  rig.update(updateVolume);
  EXPECT_EQ(rig.channel.channelVolume, 64);
  rig.channel.channelVolume = -5;
  rig.update(updateVolume);
  EXPECT_EQ(rig.channel.channelVolume, 0);
  EXPECT_EQ(rig.channel.voice->finalVolume, 0);
}

TEST(UpdateVoice, TriggerOnAPlayingVoiceMovesToTheTwin) {
  VoiceRig rig;
  Sample a{}, b{};
  rig.channel.channelPanning = 128;
  // Voice 3 has no sample yet, so this first trigger stays on it.
  rig.update(updateTrigger | updateVolume | updatePanning, a);
  // Kept because the next trigger points the channel at another voice, 32 further on (3 to 35).
  Voice* first = rig.channel.voice;
  EXPECT_EQ(first->index, 3u);
  EXPECT_EQ(first->sample, &a);
  first->position = 77;
  first->startOffset = 12;  // waits for the next trigger
  rig.update(updateTrigger | updateVolume, b);
  Voice* second = rig.channel.voice;
  EXPECT_EQ(second->index, 35u);
  EXPECT_EQ(second->sample, &b);
  EXPECT_EQ(second->position, 12u);  // the offset carried over to the twin
  EXPECT_EQ(second->startOffset, 0u);
  EXPECT_EQ(second->finalVolume, 128);
  EXPECT_EQ(second->currentLeft, 0);  // ramps up from silence
  EXPECT_EQ(first->sample, &a);       // the old note plays on, fading out
  EXPECT_EQ(first->targetLeft, 0);
  EXPECT_EQ(first->targetRight, 0);
  EXPECT_EQ(first->position, 77u);
  // A trigger on an idle voice keeps the channel where it is.
  second->sample = nullptr;
  rig.update(updateTrigger, a);
  EXPECT_EQ(rig.channel.voice, second);
}

TEST(UpdateVoice, RewindKeepsTheSamplePlayingFromTheStart) {
  VoiceRig rig;
  Sample a{};
  rig.update(updateTrigger, a);
  rig.channel.voice->position = 500;
  // A rewind without updateVolume must leave a ramp in progress as it is.
  rig.channel.voice->rampFrames = 40;
  rig.update(updateRewind);
  EXPECT_EQ(rig.channel.voice->position, 0u);
  EXPECT_EQ(rig.channel.voice->sample, &a);
  EXPECT_EQ(rig.channel.voice->rampFrames, 40);
}

TEST(AutoVibrato, SweepReachesFullDepthOnTheFifthTick) {
  VoiceRig rig;
  rig.instrument.vibratoType = 1;  // square: +64 for the first half
  rig.instrument.vibratoDepth = 8;
  rig.instrument.vibratoSweep = 4;
  rig.instrument.vibratoRate = 1;
  std::vector<int32_t> offsets;
  for (int t = 0; t < 6; ++t) {
    // Cleared before each tick so that every entry holds that tick's offset alone.
    rig.channel.periodOffset = 0;
    rig.update(0);
    offsets.push_back(rig.channel.periodOffset);
    // The call passed no flags, so the pitch bit seen here was raised by updateVoice itself.
    EXPECT_NE(rig.channel.updateFlags & updatePitch, 0);
  }
  // d = 8 x 64 x sweep / 4, then >> 6: sweep counts 0, 1, 2, 3, 4, 4.
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 2, 4, 6, 8, 8}));
  // One step of the rate per call; positions 0 to 5 all lie in the square's positive half, so only
  // the sweep shapes the offsets.
  EXPECT_EQ(rig.channel.autoVibPos, 6);
}

// The cycle has 256 positions. The cases sit where the waves turn: the peaks of type 0, the flip
// of type 1 between 127 and 128, and the jumps of the falling ramp (2) after 127 and of the rising
// one (3) after 128. The sweep stays 0, which gives full depth on the first tick.
TEST(AutoVibrato, Waveforms) {
  struct Case {
    uint8_t type;
    int32_t position, expected;
  } cases[] = {{0, 64, 64}, {0, 192, -64}, {1, 127, 64}, {1, 128, -64}, {2, 0, 0},    {2, 127, -64},
               {2, 128, 64}, {2, 255, 0},  {3, 0, 0},    {3, 128, 64},  {3, 129, -64}, {3, 255, -1}};
  for (const Case& k : cases) {
    VoiceRig rig;
    rig.instrument.vibratoType = k.type;
    rig.instrument.vibratoDepth = 64;  // d >> 6 is then the wave itself
    rig.channel.autoVibPos = k.position;
    rig.channel.periodOffset = 0;
    rig.update(0);
    EXPECT_EQ(rig.channel.periodOffset, k.expected) << int(k.type) << " " << k.position;
  }
}

}  // namespace
