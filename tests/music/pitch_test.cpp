// Envelopes, vibrato, tremolo, the period models and updateVoice.
#include <gtest/gtest.h>

#include <vector>

#include "music/envelope.h"
#include "music/handoff.h"
#include "music/pitch.h"
#include "music/sequencer.h"

namespace {

// Sustain, loopStart and loopEnd are indexes of points, not ticks: with points at ticks 0, 2 and
// 4, a sustain of 1 holds at tick 2. They matter only when type carries the matching flag. The
// points must fit the instrument's volumeEnvelope array.
Instrument envelopeInstrument(std::vector<EnvelopePoint> points, uint8_t type, uint8_t sustain = 0, uint8_t loopStart = 0,
                              uint8_t loopEnd = 0) {
  Instrument in{};
  for (size_t i = 0; i < points.size(); ++i) in.volumeEnvelope[i] = points[i];
  in.volumePoints = uint8_t(points.size());
  in.volumeType = type;
  in.volumeSustain = sustain;
  in.volumeLoopStart = loopStart;
  in.volumeLoopEnd = loopEnd;
  return in;
}

// Each output is taken after its step, so entry 0 is the value at the first point. The position
// stays in the channel, so a second call carries on where the first stopped.
std::vector<int32_t> envelopeOutputs(Channel& c, const Instrument& in, int32_t ticks) {
  std::vector<int32_t> out;
  for (int32_t t = 0; t < ticks; ++t) {
    stepEnvelope(c, in, volumeEnvelopeKind);
    out.push_back(c.volEnvOut);
  }
  return out;
}

Channel freshChannel() {
  Channel c{};
  resetInstrument(c, silentSample);
  return c;
}

TEST(Envelope, LinearFallBetweenTwoPoints) {
  Instrument in = envelopeInstrument({{0, 64}, {10, 0}}, envelopeOn);
  Channel c = freshChannel();
  // The fall is 6.4 a tick with the fraction dropped: tick 1 gives 57.6, so 57, and tick 9 gives
  // 6.4, so 6. Thirteen steps run two ticks past the last point to show that its value holds.
  EXPECT_EQ(envelopeOutputs(c, in, 13), (std::vector<int32_t>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0}));
  EXPECT_EQ(c.volEnvDone, 1);
  EXPECT_NE(c.updateFlags & updateVolume, 0);
}

TEST(Envelope, SustainHoldsUntilKeyOffAndGoesOnThatTick) {
  Instrument in = envelopeInstrument({{0, 64}, {2, 32}, {4, 0}}, envelopeOn | envelopeSustain, 1);
  Channel c = freshChannel();
  // Point 1 lies at tick 2, so 32 first appears there as an ordinary point and then repeats for as
  // long as the key is down.
  EXPECT_EQ(envelopeOutputs(c, in, 6), (std::vector<int32_t>{64, 48, 32, 32, 32, 32}));
  c.keyOff = 1;
  // The first tick after the release still outputs the point's own 32, but the position moves
  // again, so 16 follows without another held tick.
  EXPECT_EQ(envelopeOutputs(c, in, 3), (std::vector<int32_t>{32, 16, 0}));
}

// The end point's own value 20 is replaced by the start's 40, which makes the loop two ticks long:
// 40, 30, 40, 30. The 20 at tick 1 belongs to the first rise from 0 to 40.
TEST(Envelope, LoopEndOutputsTheLoopStartValue) {
  Instrument in = envelopeInstrument({{0, 0}, {2, 40}, {4, 20}}, envelopeOn | envelopeLoop, 0, 1, 2);
  Channel c = freshChannel();
  // Tick 4 reaches the loop end and outputs point 1's value; the loop then runs again.
  EXPECT_EQ(envelopeOutputs(c, in, 9), (std::vector<int32_t>{0, 20, 40, 30, 40, 30, 40, 30, 40}));
}

// With start and end on the same point, a jump back would freeze the envelope at 40 like a
// sustain. Instead it runs on through 30 to the last point and stays at 20.
TEST(Envelope, LoopOfOnePointDoesNotHold) {
  Instrument in = envelopeInstrument({{0, 0}, {2, 40}, {4, 20}}, envelopeOn | envelopeLoop, 0, 1, 1);
  Channel c = freshChannel();
  EXPECT_EQ(envelopeOutputs(c, in, 6), (std::vector<int32_t>{0, 20, 40, 30, 20, 20}));
}

TEST(Envelope, PointsAtTheSameTickDoNotStallIt) {
  // Two points at tick 2: the second is reached on the next tick instead of never, and
  // the point after it still lands on its own tick.
  Instrument in = envelopeInstrument({{0, 0}, {2, 40}, {2, 10}, {4, 30}}, envelopeOn);
  Channel c = freshChannel();
  // Tick 3 outputs the second point's 10 as it stands; interpolating from there towards tick 4
  // would have given 20.
  EXPECT_EQ(envelopeOutputs(c, in, 7), (std::vector<int32_t>{0, 20, 40, 10, 30, 30, 30}));
}

TEST(Envelope, PositionEffect) {
  Instrument in = envelopeInstrument({{0, 64}, {10, 0}, {20, 32}}, envelopeOn);
  Channel c = freshChannel();
  // Tick 5 is halfway from 64 down to 0, hence 32. The point index names the point ahead, not the
  // one already passed.
  setVolumeEnvelopePosition(c, in, 5);
  EXPECT_EQ(c.volEnvOut, 32);
  EXPECT_EQ(c.volEnvPoint, 1);
  EXPECT_EQ(c.volEnvTick, 5);
  // The next step outputs tick 6, 64 x 4 / 10 = 25.6 cut to 25, so setting a position does not
  // make the following step repeat it.
  EXPECT_EQ(envelopeOutputs(c, in, 1)[0], 25);  // moving on from there
  setVolumeEnvelopePosition(c, in, 200);  // beyond the last point
  EXPECT_EQ(c.volEnvOut, 32);
  EXPECT_NE(c.volEnvDone, 0);
  Instrument off = in;
  off.volumeType = 0;
  Channel d = freshChannel();
  setVolumeEnvelopePosition(d, off, 5);
  EXPECT_EQ(d.volEnvOut, 64);
}

// A note is 64 period units and an octave 768. Half the finetune is subtracted, rounded toward
// zero, so -1 changes nothing and -2 adds one; an arithmetic shift would already move the period
// at -1.
TEST(Periods, LinearModel) {
  EXPECT_EQ(linearPeriod(48, 0), 4608);
  EXPECT_EQ(linearPeriod(48, -1), 4608);
  EXPECT_EQ(linearPeriod(48, -2), 4609);
  Song song{};
  song.flags = songLinearFlag;
  EXPECT_EQ(periodFrequency(song, 4608, 0), 8363);
  EXPECT_EQ(periodFrequency(song, 4608 - 768, 0), 16726);
  EXPECT_EQ(periodFrequency(song, 4608, 768), 16726);  // a positive offset raises the pitch
  EXPECT_EQ(periodFrequency(song, 0, 0), 0);           // the step stays as it was
  // Both extremes end at 100: a huge period because the frequency falls below that floor, a hugely
  // negative one because the result would overflow.
  EXPECT_EQ(periodFrequency(song, 100000, 0), 100);
  EXPECT_EQ(periodFrequency(song, -100000, 0), 100);   // too large for 32 bits
}

TEST(Periods, AmigaModel) {
  EXPECT_EQ(amigaPeriod(48, 0), 1712);
  EXPECT_EQ(amigaPeriod(60, 0), 856);
  // Finetune interpolates in a straight line between semitone periods: 1664 is the midpoint of
  // 1712 and 1616, the period one semitone higher.
  EXPECT_EQ(amigaPeriod(48, 64), 1664);
  EXPECT_EQ(amigaPeriod(48, 127), 1616);
  EXPECT_EQ(amigaPeriod(48, -64), 1763);
  Song song{};
  // Without the linear flag, frequency is inversely proportional to the period. The offset is
  // added to the period before the division, so 1712 - 856 = 856 doubles the pitch, each result
  // being cut to a whole number.
  EXPECT_EQ(periodFrequency(song, 1712, 0), 8362);
  EXPECT_EQ(periodFrequency(song, 1712, -856), 16725);  // a negative offset raises it here
  EXPECT_EQ(periodFrequency(song, -5, 0), 100);
}

// Steps are 32.32 fixed point: the upper half counts whole sample frames per output frame at 44100
// Hz, the lower half the fraction.
TEST(Periods, StepOfAFrequency) {
  EXPECT_EQ(stepForFrequency(44100), stepOne);
  uint64_t step = stepForFrequency(8363);
  EXPECT_EQ(step >> 32, 0u);
  EXPECT_EQ(uint32_t(step), uint32_t((uint64_t(8363) << 32) / 44100));
  EXPECT_EQ(stepForFrequency(88200 + 1) >> 32, 2u);
}

TEST(Vibrato, SquareWaveOfDepth15) {
  Channel c{};
  c.waveControl = 2;
  c.vibDepth = 15;
  c.vibPos = 0;
  applyVibrato(c);
  // The sign of the position selects the half of the wave: zero and above give a negative offset,
  // below zero an equally large positive one.
  EXPECT_EQ(c.periodOffset, -116);
  c.vibPos = -1;
  applyVibrato(c);
  EXPECT_EQ(c.periodOffset, 116);
  EXPECT_NE(c.updateFlags & updatePitch, 0);
}

TEST(Vibrato, SineAndRampShapesAndTheAdvance) {
  Channel c{};
  c.vibDepth = 8;
  c.vibPos = 16;  // the sine's peak: 256
  applyVibrato(c);
  // 256 x 8 >> 5 = 64, negated because the position is not negative.
  EXPECT_EQ(c.periodOffset, -64);
  c.waveControl = 1;  // the ramp: |q| x 8
  c.vibPos = -32;
  applyVibrato(c);
  // At -32 the ramp gives 32 x 8 = 256, as high as the sine's peak, so the size is 64 again with
  // the other sign.
  EXPECT_EQ(c.periodOffset, 64);
  c.vibPos = 30;
  c.vibSpeed = 5;
  advanceVibrato(c);
  // Positions run from -32 to 31: 30 + 5 = 35 leaves the range and comes back 64 lower.
  EXPECT_EQ(c.vibPos, -29);
}

// Tremolo signs are the reverse of vibrato's: a positive position raises the volume. The offset is
// limited so that channel volume plus offset stays within 0 to 64.
TEST(Tremolo, AmplitudesAndClamps) {
  Channel c{};
  c.tremDepth = 8;
  c.channelVolume = 60;
  c.tremPos = 16;  // sine peak: 256 x 8 >> 6 = 32, limited to 64 - 60
  applyTremolo(c);
  EXPECT_EQ(c.volumeOffset, 4);
  c.tremPos = -16;
  c.channelVolume = 10;  // -32 limited to -10
  applyTremolo(c);
  EXPECT_EQ(c.volumeOffset, -10);
  // Tremolo's wave sits in the upper four bits of waveControl, vibrato's in the lower ones.
  c.waveControl = 0x10;  // ramp
  c.channelVolume = 32;
  c.tremPos = -32;
  c.tremDepth = 4;
  applyTremolo(c);
  // The ramp's 32 x 8 = 256 is capped at 255 here, and it shows: 4 x 255 >> 6 is 15, where 256
  // would give 16.
  EXPECT_EQ(c.volumeOffset, -(4 * 255 >> 6));
  c.tremPos = 31;
  c.tremSpeed = 3;
  applyTremolo(c);
  EXPECT_EQ(c.volumeOffset, 4 * 248 >> 6);
  // applyTremolo advances the position itself, after using it: the offset above comes from 31, and
  // 31 + 3 = 34 then wraps to -30.
  EXPECT_EQ(c.tremPos, -30);
}

// The channel points into the rig's own voices array, so a copied rig would still drive the voices
// of the first one.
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
  // The flags are assigned, not added, so whatever an earlier update left behind cannot influence
  // this one.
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
  // Panning 128 leaves 127 for the left side, so a volume of 128 splits into 64 and 63 once
  // fractions are dropped.
  EXPECT_EQ(v.targetRight, 64);
  EXPECT_EQ(v.targetLeft, 63);
  EXPECT_EQ(v.step, stepForFrequency(8363));
}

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
  rig.update(updateTrigger | updateVolume | updatePanning, a);
  Voice* first = rig.channel.voice;
  EXPECT_EQ(first->index, 3u);
  EXPECT_EQ(first->sample, &a);
  first->position = 77;
  first->startOffset = 12;  // waits for the next trigger
  // The voice still has a sample and so counts as playing; its twin sits 32 places further on, 3 +
  // 32 = 35.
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
  rig.channel.voice->rampFrames = 40;
  // The default silentSample is passed here, yet the voice keeps its own sample, and the ramp
  // under way is not restarted.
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
    // Cleared before each update so that every recorded entry is that tick's vibrato alone.
    rig.channel.periodOffset = 0;
    rig.update(0);
    offsets.push_back(rig.channel.periodOffset);
    EXPECT_NE(rig.channel.updateFlags & updatePitch, 0);
  }
  // d = 8 x 64 x sweep / 4, then >> 6: sweep counts 0, 1, 2, 3, 4, 4.
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 2, 4, 6, 8, 8}));
  EXPECT_EQ(rig.channel.autoVibPos, 6);
}

TEST(AutoVibrato, Waveforms) {
  struct Case {
    uint8_t type;
    int32_t position, expected;
  } cases[] = {{0, 64, 64}, {0, 192, -64}, {1, 127, 64}, {1, 128, -64}, {2, 0, 0},    {2, 127, -64},
               {2, 128, 64}, {2, 255, 0},  {3, 0, 0},    {3, 128, 64},  {3, 129, -64}, {3, 255, -1}};
  // With a sweep of zero the full depth applies at once. Type 2 falls from 0 to -64, jumps to 64
  // at position 128 and falls again; type 3 rises to 64 and jumps to -64 one position later, at
  // 129.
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
