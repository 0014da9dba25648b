// The mixer, frame by frame: bounds, loops, interpolation and ramps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "music/mixer.h"

namespace {

constexpr size_t areaFloats = blockFrames * 2;  // one block of left, right floats

// A sample over values laid out as the loader lays them out: one lead value, the
// samples, the guard and zeros.
struct TestSample {
  std::vector<int16_t> storage;
  Sample sample{};
  TestSample(std::vector<int16_t> values, uint8_t loopType = 0, uint32_t loopStart = 0, uint32_t loopLength = 0) {
    uint32_t length = uint32_t(values.size());
    storage.assign(values.size() + sampleTrailValues + sampleLeadValues, 0);
    for (size_t i = 0; i < values.size(); ++i) storage[i + sampleLeadValues] = values[i];
    sample.length = length;
    sample.loopType = loopType;
    sample.loopStart = loopType ? loopStart : 0;
    sample.loopLength = loopType ? loopLength : length;
    sample.data = storage.data() + sampleLeadValues;
    if (loopType == sampleLoopForward && length) sample.data[length] = sample.data[loopStart];
    if (loopType == sampleLoopPingPong && length) sample.data[length] = sample.data[length - 1];
  }
};

std::vector<int16_t> ramp(int32_t count, int16_t scale) {
  std::vector<int16_t> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) values[size_t(i)] = int16_t(i * scale);
  return values;
}

// A voice at steady full-right-and-left gains 255 / 255, no ramp.
Voice steadyVoice(const Sample& sample, uint64_t step = stepOne) {
  Voice voice{};
  voice.sample = &sample;
  voice.step = step;
  voice.targetLeft = voice.targetRight = 255;
  voice.seenLeft = voice.seenRight = 255;
  voice.currentLeft = voice.currentRight = 255;
  return voice;
}

std::vector<float> mix(Voice& voice, int32_t count, int32_t first = 0) {
  std::vector<float> area(areaFloats, 0.0f);
  mixVoice(voice, area.data(), first, count);
  return area;
}


// The tracker mode's voices: targets 256 times finer than 255 and ramps of their own span.
TEST(Mixer, RampOfItsOwnSpanOnTheFinerScale) {
  TestSample s(std::vector<int16_t>(64, 1000), 1, 0, 64);
  Voice voice{};
  voice.sample = &s.sample;
  voice.step = stepOne;
  voice.gainShift = trackerGainShift;
  voice.rampSpan = 16;
  voice.targetLeft = 32640;  // half of 255 << 8
  voice.targetRight = 16320;
  std::vector<float> area = mix(voice, 32);
  for (int j = 0; j < 16; ++j) {
    EXPECT_NEAR(area[size_t(2 * j)], 1000.0f * 0.5f * float(j) / 16.0f, 0.01f) << j;
    EXPECT_NEAR(area[size_t(2 * j + 1)], 1000.0f * 0.25f * float(j) / 16.0f, 0.01f) << j;
  }
  for (int j = 16; j < 32; ++j) {
    EXPECT_FLOAT_EQ(area[size_t(2 * j)], 500.0f) << j;
    EXPECT_FLOAT_EQ(area[size_t(2 * j + 1)], 250.0f) << j;
  }
  EXPECT_EQ(voice.rampFrames, 0);
  EXPECT_EQ(voice.currentLeft, 32640);
}

TEST(Mixer, SilentSampleEndsAtOnce) {
  Voice voice = steadyVoice(silentSample);
  std::vector<float> area = mix(voice, 1024);
  EXPECT_EQ(voice.sample, nullptr);
  for (float value : area) EXPECT_EQ(value, 0.0f);
}

TEST(Mixer, UnloopedSampleAddsItsLengthThenEnds) {
  TestSample s(std::vector<int16_t>(1000, 100));
  Voice voice = steadyVoice(s.sample);
  std::vector<float> area = mix(voice, 1024);
  for (int frame = 0; frame < 999; ++frame) ASSERT_FLOAT_EQ(area[2 * frame], 100.0f) << frame;
  // The last frame interpolates toward the zero guard only by its fraction (0 here).
  EXPECT_FLOAT_EQ(area[2 * 999], 100.0f);
  for (int frame = 1000; frame < 1024; ++frame) ASSERT_EQ(area[2 * frame], 0.0f) << frame;
  EXPECT_EQ(voice.sample, nullptr);
  EXPECT_EQ(voice.position, 0u);
}

TEST(Mixer, ForwardLoopWrapsToLoopStart) {
  TestSample s(ramp(200, 10), 1, 100, 50);
  Voice voice = steadyVoice(s.sample);
  voice.position = 140;
  std::vector<float> area = mix(voice, 20);
  EXPECT_FLOAT_EQ(area[2 * 9], 1490.0f);   // position 149
  EXPECT_FLOAT_EQ(area[2 * 10], 1000.0f);  // then position 100
  EXPECT_FLOAT_EQ(area[2 * 19], 1090.0f);
  EXPECT_EQ(voice.position, 110u);
}

TEST(Mixer, PingPongMirrorsAtBothEnds) {
  TestSample s(ramp(200, 10), 2, 100, 50);
  Voice voice = steadyVoice(s.sample, stepOne / 4 * 3);
  voice.position = 149;
  voice.positionFrac = 0x80000000u;
  mix(voice, 1);
  // 150.25 is mirrored to 149.75 - 2^-32, playing backward.
  EXPECT_EQ(voice.position, 149u);
  EXPECT_EQ(voice.positionFrac, 0xC0000000u - 1);
  EXPECT_EQ(voice.backward, 1u);

  Voice back = steadyVoice(s.sample, stepOne / 4 * 3);
  back.backward = 1;
  back.position = 100;
  back.positionFrac = 0x80000000u;
  mix(back, 1);
  // 100.5 - 0.75 = 99.75, mirrored to 100.25 - 2^-32, playing forward.
  EXPECT_EQ(back.position, 100u);
  EXPECT_EQ(back.positionFrac, 0x40000000u - 1);
  EXPECT_EQ(back.backward, 0u);
}

TEST(Mixer, InterpolatesBetweenNeighboursInEitherDirection) {
  std::vector<int16_t> values(20, 0);
  values[10] = 1000;
  values[11] = 2000;
  TestSample s(values, 2, 0, 20);
  for (uint32_t backward : {0u, 1u}) {
    Voice voice = steadyVoice(s.sample);
    voice.position = 10;
    voice.positionFrac = 0x80000000u;
    voice.backward = backward;
    std::vector<float> area = mix(voice, 1);
    EXPECT_FLOAT_EQ(area[0], 1500.0f) << backward;
    EXPECT_FLOAT_EQ(area[1], 1500.0f) << backward;
  }
}

TEST(Mixer, RampFromSilenceTo128) {
  TestSample s(std::vector<int16_t>(4000, 1000), 1, 0, 4000);
  Voice voice{};
  voice.sample = &s.sample;
  voice.step = stepOne;
  voice.targetLeft = voice.targetRight = 128;
  std::vector<float> area = mix(voice, 200);
  for (int j = 0; j < 128; ++j) {
    ASSERT_NEAR(area[2 * j], 1000.0f * float(j) / 255.0f, 0.01f) << j;
    ASSERT_NEAR(area[2 * j + 1], 1000.0f * float(j) / 255.0f, 0.01f) << j;
  }
  for (int j = 128; j < 200; ++j) ASSERT_FLOAT_EQ(area[2 * j], 1000.0f * 128.0f / 255.0f) << j;
  EXPECT_EQ(voice.rampFrames, 0);
  EXPECT_EQ(voice.currentLeft, 128);
}

TEST(Mixer, TargetChangeMidRampStartsANewRampFromTheVolumeReached) {
  TestSample s(std::vector<int16_t>(4000, 1000), 1, 0, 4000);
  Voice voice{};
  voice.sample = &s.sample;
  voice.step = stepOne;
  voice.targetLeft = 128;  // left ramps up, right stays at 0
  std::vector<float> area(areaFloats, 0.0f);
  mixVoice(voice, area.data(), 0, 64);
  EXPECT_EQ(voice.currentLeft, 64);
  EXPECT_EQ(voice.rampFrames, 64);
  voice.targetLeft = 0;
  voice.targetRight = 0;
  mixVoice(voice, area.data(), 64, 200);
  EXPECT_FLOAT_EQ(area[2 * 64], 1000.0f * 64.0f / 255.0f);  // the new ramp starts where the old one stood
  EXPECT_NEAR(area[2 * (64 + 64)], 1000.0f * 32.0f / 255.0f, 0.01f);
  EXPECT_EQ(area[2 * (64 + 128)], 0.0f);
  for (int j = 0; j < 264; ++j) ASSERT_EQ(area[2 * j + 1], 0.0f) << j;  // right flat at 0
  EXPECT_EQ(voice.rampFrames, 0);
}

TEST(Mixer, SegmentsAddUpAcrossCalls) {
  // Without a ramp, mixing 1024 frames in one call or in pieces gives the same frames.
  // (A ramp's reached volume is rounded at the end of every pass, so pieces may differ.)
  TestSample s(ramp(300, 37), 2, 20, 250);
  Voice a = steadyVoice(s.sample, stepOne + stepOne / 3);
  Voice b = a;
  std::vector<float> whole = mix(a, 1024);
  std::vector<float> pieces(areaFloats, 0.0f);
  for (int first = 0; first < 1024; first += 100) mixVoice(b, pieces.data(), first, std::min(100, 1024 - first));
  for (size_t i = 0; i < areaFloats; ++i) ASSERT_FLOAT_EQ(whole[i], pieces[i]) << i;
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.positionFrac, b.positionFrac);
}

// Voices whose step jumps over the whole loop many times per frame, or whose position
// lies past the sample (a start offset left for a shorter sample), stay inside the data.
TEST(Mixer, HugeStepsAndStrayPositionsStayInBounds) {
  for (uint8_t loopType : {0, 1, 2}) {
    for (uint64_t step : {uint64_t(1) << 20, stepOne * 3 + 12345, stepOne * 1000 + 999, stepOne * 48000}) {
      TestSample s(ramp(64, 100), loopType, 3, 5);
      Voice voice = steadyVoice(s.sample, step);
      std::vector<float> area = mix(voice, 1024);
      if (voice.sample) {
        int64_t position = int32_t(voice.position);
        EXPECT_GE(position, -1);
        EXPECT_LE(position, 64);
      }
      Voice stray = steadyVoice(s.sample, step);
      stray.position = 5000;
      mix(stray, 1024);
      if (stray.sample) {
        EXPECT_LT(stray.position, 8u);
      }
    }
  }
}

TEST(Mixer, LoopFromZeroWithUnevenStepNeverReadsBeforeTheLead) {
  // A step whose low byte is not zero leaves the frame count of a segment a hair short of
  // the bound; a wrap from there lands a hair before the loop's start.
  TestSample s(ramp(16, 100), 1, 0, 16);
  TestSample p(ramp(16, 100), 2, 0, 16);
  for (const Sample* sample : {&s.sample, &p.sample}) {
    Voice voice = steadyVoice(*sample, stepOne / 7 * 5 + 0xFF);
    for (int call = 0; call < 200; ++call) {
      mix(voice, 1024);
      ASSERT_NE(voice.sample, nullptr);
      ASSERT_GE(int32_t(voice.position), -1);
      ASSERT_LE(int32_t(voice.position), 16);
    }
  }
}

// Every path plays a sample up to its end, or up to a loop that ends there, just as the
// portable path does, and reads nothing past the guard value and zeros (the storage ends
// right after them, so the sanitizer builds catch any wider read; the slowest step brings
// the last wide loads of a pass to the last sample).
TEST(Mixer, EveryPathPlaysUpToTheEndOfItsStorage) {
  const uint64_t steps[] = {stepOne / 16 + 3, stepOne / 3 + 7, stepOne - 2,     stepOne,        stepOne + stepOne / 3,
                            2 * stepOne - 2,  2 * stepOne + 5, stepOne * 5 / 2, 6 * stepOne - 2, 6 * stepOne + 9};
  for (uint8_t loopType : {0, 1}) {
    for (uint32_t length : {37u, 203u, 1000u}) {
      std::vector<int16_t> values(length);
      for (uint32_t i = 0; i < length; ++i) values[i] = int16_t(i * 2654435761u >> 16);
      TestSample s(values, loopType, length / 3, length - length / 3);
      for (uint64_t step : steps) {
        std::vector<float> expected;
        for (int32_t path = 0; path < mixerPathCount; ++path) {
          if (!mixerUsePath(path)) continue;
          Voice voice = steadyVoice(s.sample, step);
          std::vector<float> area = mix(voice, 1024);
          if (expected.empty()) expected = area;
          for (size_t i = 0; i < area.size(); ++i)
            ASSERT_EQ(area[i], expected[i]) << mixerPathInUse() << " length " << length << " step " << step;
        }
      }
    }
  }
  mixerUseBestPath();
}

}  // namespace
