// The effects' waveforms: vibrato's period offset and advance, tremolo's volume offset and
// its clamps.
#include <gtest/gtest.h>

#include "music/pitch.h"

namespace {

TEST(Vibrato, SquareWaveOfDepth15) {
  Channel c{};
  c.waveControl = 2;
  c.vibDepth = 15;
  c.vibPos = 0;
  applyVibrato(c);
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
  EXPECT_EQ(c.periodOffset, -64);
  c.waveControl = 1;  // the ramp: |q| x 8
  c.vibPos = -32;
  applyVibrato(c);
  EXPECT_EQ(c.periodOffset, 64);
  c.vibPos = 30;
  c.vibSpeed = 5;
  advanceVibrato(c);
  EXPECT_EQ(c.vibPos, -29);
}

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
  c.waveControl = 0x10;  // ramp
  c.channelVolume = 32;
  c.tremPos = -32;
  c.tremDepth = 4;
  applyTremolo(c);
  EXPECT_EQ(c.volumeOffset, -(4 * 255 >> 6));
  c.tremPos = 31;
  c.tremSpeed = 3;
  applyTremolo(c);
  EXPECT_EQ(c.volumeOffset, 4 * 248 >> 6);
  EXPECT_EQ(c.tremPos, -30);
}

}  // namespace
