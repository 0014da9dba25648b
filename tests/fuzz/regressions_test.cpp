// Every file of the fuzz corpus (the seeds and the inputs that once broke the player, each
// listed with what it broke in corpus_regressions/NOTES) loads or is refused cleanly and,
// when loaded, plays for 64 blocks: offline, and through musicStart on the headless device.
// The sanitizer builds turn any out-of-bounds access into a failure here.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "music/mixer.h"
#include "music/offline.h"
#include "music/player.h"
#include "platform/headless/audio_control.h"
#include "tests/support/support.h"

#ifndef QUORVEL_FUZZ_DIR
#error "QUORVEL_FUZZ_DIR names the folder of seeds and regressions"
#endif

namespace {

constexpr int32_t playBlocks = 64;

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && name != "NOTES") files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return files;
}

TEST(FuzzCorpus, SeedsLoadAndPlay) {
  std::vector<std::string> seeds = filesIn(QUORVEL_FUZZ_DIR "/seeds");
  ASSERT_FALSE(seeds.empty());
  Player* player = offlineCreate();
  for (const std::string& path : seeds) {
    std::vector<uint8_t> bytes = readFileBytes(path);
    ASSERT_EQ(moduleLoaded, offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory)) << path;
    int32_t loud = 0;
    for (int32_t b = 0; b < playBlocks; ++b) {
      const int16_t* block = offlineRenderBlock(*player);
      for (int32_t i = 0; i < blockSamples; ++i) loud = std::max(loud, std::abs(int32_t(block[i])));
    }
    EXPECT_GT(loud, 100) << path << " plays";
  }
  offlineRelease(player);
}

TEST(FuzzCorpus, RegressionsLoadOrFailCleanly) {
  std::vector<std::string> files = filesIn(QUORVEL_FUZZ_DIR "/corpus_regressions");
  Player* player = offlineCreate();
  headlessAudioReset();
  headlessAudioSetMode(headlessAudioAuto);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> bytes = readFileBytes(path);
    bool loaded = offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory) == moduleLoaded;
    if (loaded)
      for (int32_t b = 0; b < playBlocks; ++b) offlineRenderBlock(*player);
    // The real player agrees on whether the file is a module it can play.
    EXPECT_EQ(loaded, musicStart(bytes.data(), uint32_t(bytes.size()), 1) != 0);
    musicStop();
  }
  offlineRelease(player);
}

// The fault behind huge-step-past-end.xm, frame by frame: a voice at 300 samples a frame
// on an unlooped sample that it crosses in 500 frames plays exactly those 500 and ends.
TEST(FuzzCorpus, HugeStepStopsAtTheSampleEnd) {
  constexpr uint32_t length = 300 * 500;
  std::vector<int16_t> values(length + sampleTrailValues + sampleLeadValues, 1000);
  Sample sample{};
  sample.length = length;
  sample.loopLength = length;
  sample.data = values.data() + sampleLeadValues;
  Voice voice{};
  voice.sample = &sample;
  voice.step = stepOne * 300;
  voice.targetLeft = voice.seenLeft = voice.currentLeft = 255;
  voice.targetRight = voice.seenRight = voice.currentRight = 255;
  std::vector<float> area(2 * blockFrames, 0.0f);
  mixVoice(voice, area.data(), 0, blockFrames);
  EXPECT_EQ(nullptr, voice.sample);
  int32_t sounding = 0;
  for (int32_t f = 0; f < blockFrames; ++f) sounding += area[size_t(2 * f)] != 0.0f;
  EXPECT_EQ(500, sounding);
}

}  // namespace
