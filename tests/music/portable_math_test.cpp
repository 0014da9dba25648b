// The player's own 2^x and sin x: every value the pitch models round must come out as it
// does with the C library here, so that moving to them changed no note and a build on
// another system's library plays the same.
#include <gtest/gtest.h>

#include <cmath>

#include "music/portable_math.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double linearBase = 13.375 * 625.27106;

double ulpsApart(double a, double b) { return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b)); }

TEST(PortableMath, LinearFrequenciesRoundAsTheLibrarysDo) {
  // Every period sum from well below the 100 Hz floor to past the 32-bit ceiling.
  for (int64_t k = -8000; k <= 16000; ++k) {
    double x = double(k) / 768.0;
    ASSERT_EQ(std::nearbyint(portableExp2(x) * linearBase), std::nearbyint(std::exp2(x) * linearBase)) << k;
    ASSERT_LE(ulpsApart(portableExp2(x), std::exp2(x)), 1.0) << k;
  }
}

TEST(PortableMath, TrackerModeStepsRoundAsTheLibrarysDo) {
  // The tracker mode keeps the frequency exact and rounds the 32.32 step instead.
  auto step = [](double power) {
    double frequency = power * 8363.0;
    if (!(frequency >= 100.0) || frequency > 2147483647.0) frequency = 100.0;
    return std::llround(frequency / 44100.0 * 4294967296.0);
  };
  for (int64_t k = -8000; k <= 16000; ++k) {
    double x = double(k) / 768.0;
    ASSERT_EQ(step(portableExp2(x)), step(std::exp2(x))) << k;
  }
}

TEST(PortableMath, AmigaNotePeriodsRoundAsTheLibrarysDo) {
  for (int32_t n = -400; n <= 400; ++n) {
    double x = double(132 - n) / 12.0;
    ASSERT_EQ(std::nearbyint(13.375 * portableExp2(x)), std::nearbyint(13.375 * std::exp2(x))) << n;
  }
}

TEST(PortableMath, WaveformSinesRoundAsTheLibrarysDo) {
  for (int32_t p = -1024; p <= 1024; ++p) {
    double autoVibrato = double(p) * pi / 128.0, vibrato = double(p) * pi / 32.0;
    ASSERT_EQ(std::nearbyint(64.0 * portableSin(autoVibrato)), std::nearbyint(64.0 * std::sin(autoVibrato))) << p;
    ASSERT_EQ(std::nearbyint(256.0 * std::fabs(portableSin(vibrato))), std::nearbyint(256.0 * std::fabs(std::sin(vibrato))))
        << p;
    ASSERT_LE(ulpsApart(portableSin(vibrato), std::sin(vibrato)), 1.0) << p;
  }
}

TEST(PortableMath, ExactPowersAndTheEdges) {
  EXPECT_EQ(portableExp2(0.0), 1.0);
  EXPECT_EQ(portableExp2(10.0), 1024.0);
  EXPECT_EQ(portableExp2(-3.0), 0.125);
  EXPECT_EQ(portableExp2(1023.0), std::ldexp(1.0, 1023));
  EXPECT_TRUE(std::isinf(portableExp2(5000.0)));
  EXPECT_EQ(portableExp2(-5000.0), 0.0);
  EXPECT_TRUE(std::isnan(portableExp2(NAN)));
  EXPECT_EQ(portableSin(0.0), 0.0);
  EXPECT_TRUE(std::isnan(portableSin(INFINITY)));
}

}  // namespace
