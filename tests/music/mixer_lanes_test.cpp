// The mixer's passes on every path against the per-frame rule written out plainly: for every
// step (fast, slow, odd and even fractions), direction, start position, ramp or none, and
// pass length, mixVoice adds exactly the values the rule gives, frame for frame, and leaves
// the voice at exactly the position the rule reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "music/mixer.h"

namespace {

constexpr uint32_t sampleLength = 1 << 20;  // far more than a call reaches: no bound is met

struct Reference {
  std::vector<float> area;
  uint64_t position;  // 32.32
};

// Frame j: value = data[p] + (data[p + 1] - data[p]) * f with f the fraction, lowest bit
// cleared, over 2^32; gains current / 255 + j * ramp step, or target / 255; then the
// position, lowest bit cleared, plus or minus the step.
Reference referenceMix(const Voice& voice, const int16_t* data, int32_t first, int32_t count) {
  Reference r{std::vector<float>(2 * blockFrames, 0.0f), uint64_t(voice.position) << 32 | voice.positionFrac};
  bool ramp = voice.rampFrames > 0;
  float left = ramp ? float(voice.currentLeft) / 255.0f : float(voice.targetLeft) / 255.0f;
  float right = ramp ? float(voice.currentRight) / 255.0f : float(voice.targetRight) / 255.0f;
  for (int32_t j = 0; j < count; ++j) {
    uint64_t cleared = r.position & ~uint64_t(1);
    int32_t p = int32_t(uint32_t(cleared >> 32));
    float f = float(uint32_t(cleared)) * (1.0f / 4294967296.0f);
    float a = data[p];
    float value = a + (float(data[p + 1]) - a) * f;
    float gainLeft = ramp ? left + float(j) * voice.rampStepLeft : left;
    float gainRight = ramp ? right + float(j) * voice.rampStepRight : right;
    r.area[size_t(2 * (first + j))] += value * gainLeft;
    r.area[size_t(2 * (first + j) + 1)] += value * gainRight;
    r.position = voice.backward ? cleared - voice.step : cleared + voice.step;
  }
  return r;
}

void checkEveryPass() {
  std::mt19937 random(7);
  std::vector<int16_t> values(sampleLength + sampleTrailValues + sampleLeadValues);
  for (int16_t& v : values) v = int16_t(random());
  Sample sample{};
  sample.length = sampleLength;
  sample.loopStart = 0;
  sample.loopLength = sampleLength;
  sample.loopType = sampleLoopPingPong;  // so that a voice may play backwards
  sample.data = values.data() + sampleLeadValues;
  const uint64_t steps[] = {stepOne, stepOne + 1, stepOne / 3, (stepOne * 7) / 5 + 1, 3, stepOne * 41 + 12345, stepOne * 2,
                            stepOne - 2, (stepOne * 99) / 100 + 1};
  int32_t cases = 0;
  for (uint64_t step : steps)
    for (uint32_t backward : {0u, 1u})
      for (bool ramp : {false, true})
        for (int32_t count : {1, 2, 3, 4, 5, 7, 8, 12, 15, 16, 127, 128, 129, 1023, 1024}) {
          Voice voice{};
          voice.sample = &sample;
          voice.step = step;
          voice.backward = backward;
          voice.position = sampleLength / 2 + uint32_t(random() % 1000);
          voice.positionFrac = uint32_t(random());
          voice.targetLeft = voice.seenLeft = 200;
          voice.targetRight = voice.seenRight = 31;
          voice.currentLeft = ramp ? 17 : 200;
          voice.currentRight = ramp ? 90 : 31;
          if (ramp) {
            voice.rampFrames = 1024;  // a long ramp, so every frame of the call is inside it
            voice.rampStepLeft = float(200 - 17) / (255.0f * 128.0f);
            voice.rampStepRight = float(31 - 90) / (255.0f * 128.0f);
          }
          int32_t first = int32_t(random() % uint32_t(blockFrames - count + 1));
          Reference expected = referenceMix(voice, sample.data, first, count);
          std::vector<float> area(2 * blockFrames, 0.0f);
          mixVoice(voice, area.data(), first, count);
          SCOPED_TRACE(testing::Message() << "step " << step << " backward " << backward << " ramp " << ramp << " count " << count);
          for (size_t i = 0; i < area.size(); ++i) ASSERT_EQ(expected.area[i], area[i]) << "sample " << i;
          EXPECT_EQ(expected.position, uint64_t(voice.position) << 32 | voice.positionFrac);
          ++cases;
        }
  EXPECT_GT(cases, 0);
}

// Every path this build has and this processor runs: the portable one and the vector ones.
TEST(MixerLanes, EveryPathIsThePerFrameRule) {
  for (int32_t path = 0; path < mixerPathCount; ++path) {
    if (!mixerUsePath(path)) continue;
    SCOPED_TRACE(mixerPathInUse());
    checkEveryPass();
  }
  mixerUseBestPath();
}

}  // namespace
