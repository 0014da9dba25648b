// The two period models (linear and Amiga), the frequency of a period and the playback
// step of a frequency.
#include <gtest/gtest.h>

#include "music/pitch.h"

namespace {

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
  EXPECT_EQ(periodFrequency(song, 100000, 0), 100);
  EXPECT_EQ(periodFrequency(song, -100000, 0), 100);   // too large for 32 bits
}

TEST(Periods, AmigaModel) {
  EXPECT_EQ(amigaPeriod(48, 0), 1712);
  EXPECT_EQ(amigaPeriod(60, 0), 856);
  EXPECT_EQ(amigaPeriod(48, 64), 1664);
  EXPECT_EQ(amigaPeriod(48, 127), 1616);
  EXPECT_EQ(amigaPeriod(48, -64), 1763);
  Song song{};
  EXPECT_EQ(periodFrequency(song, 1712, 0), 8362);
  EXPECT_EQ(periodFrequency(song, 1712, -856), 16725);  // a negative offset raises it here
  EXPECT_EQ(periodFrequency(song, -5, 0), 100);
}

TEST(Periods, StepOfAFrequency) {
  EXPECT_EQ(stepForFrequency(44100), stepOne);
  uint64_t step = stepForFrequency(8363);
  EXPECT_EQ(step >> 32, 0u);
  EXPECT_EQ(uint32_t(step), uint32_t((uint64_t(8363) << 32) / 44100));
  EXPECT_EQ(stepForFrequency(88200 + 1) >> 32, 2u);
}

}  // namespace
