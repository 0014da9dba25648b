// The instruments' volume envelope tick by tick: linear steps between points, sustain until
// key-off, loops, points on the same tick, and effect L's jump to a position.
#include <gtest/gtest.h>

#include <vector>

#include "music/envelope.h"

namespace {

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
  EXPECT_EQ(envelopeOutputs(c, in, 13), (std::vector<int32_t>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0}));
  EXPECT_EQ(c.volEnvDone, 1);
  EXPECT_NE(c.updateFlags & updateVolume, 0);
}

TEST(Envelope, SustainHoldsUntilKeyOffAndGoesOnThatTick) {
  Instrument in = envelopeInstrument({{0, 64}, {2, 32}, {4, 0}}, envelopeOn | envelopeSustain, 1);
  Channel c = freshChannel();
  EXPECT_EQ(envelopeOutputs(c, in, 6), (std::vector<int32_t>{64, 48, 32, 32, 32, 32}));
  c.keyOff = 1;
  EXPECT_EQ(envelopeOutputs(c, in, 3), (std::vector<int32_t>{32, 16, 0}));
}

TEST(Envelope, LoopEndOutputsTheLoopStartValue) {
  Instrument in = envelopeInstrument({{0, 0}, {2, 40}, {4, 20}}, envelopeOn | envelopeLoop, 0, 1, 2);
  Channel c = freshChannel();
  // Tick 4 reaches the loop end and outputs point 1's value; the loop then runs again.
  EXPECT_EQ(envelopeOutputs(c, in, 9), (std::vector<int32_t>{0, 20, 40, 30, 40, 30, 40, 30, 40}));
}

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
  EXPECT_EQ(envelopeOutputs(c, in, 7), (std::vector<int32_t>{0, 20, 40, 10, 30, 30, 30}));
}

TEST(Envelope, PositionEffect) {
  Instrument in = envelopeInstrument({{0, 64}, {10, 0}, {20, 32}}, envelopeOn);
  Channel c = freshChannel();
  setVolumeEnvelopePosition(c, in, 5);
  EXPECT_EQ(c.volEnvOut, 32);
  EXPECT_EQ(c.volEnvPoint, 1);
  EXPECT_EQ(c.volEnvTick, 5);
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

}  // namespace
