// Whole renders against committed checksums: 20 s of each module golden_modules.cpp builds
// in code, of the module and of Debian's heroes modules when they are installed, on
// every mixing path this processor can run. The checksums were taken once from the player's
// output; any change of a single bit in any sample fails, whatever the compiler, its flags
// or the processor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "music/mixer.h"
#include "music/offline.h"
#include "platform/embedded.h"
#include "tests/music/golden_modules.h"

namespace {

constexpr int32_t renderSeconds = 20;
constexpr const char* heroesFolder = "/usr/share/games/heroes/mod";

// FNV-1a, 64 bits, over the samples as little-endian bytes.
struct Checksum {
  uint64_t value = 0xcbf29ce484222325u;
  void add(uint8_t byte) {
    value ^= byte;
    value *= 0x100000001b3u;
  }
  void add(const int16_t* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      uint16_t s = uint16_t(samples[i]);
      add(uint8_t(s));
      add(uint8_t(s >> 8));
    }
  }
};

struct Expected {
  const char* name;
  int32_t divisor;  // outputDivisor of the render (16 = unity)
  uint64_t checksum;
};

// Taken from the player's output; see the file comment.
const Expected expected[] = {
    {"loops", 16, 0x36e1e5c138eabdf0u},
    {"ramps", 16, 0xf90f13465612367fu},
    {"pitch", 16, 0x57aa4b9e73763462u},
    {"loud", 16, 0xd5bc4ec100f9169bu},
    {"everything", 16, 0x82141ca73b690281u},
    {"loud", 48, 0x0d42a67bef3f393au},
    {"issue.xm", 16, 0x6c1d8517313d57e0u},
    {"issue.xm", 48, 0x629f51f074ce2742u},
    {"issue.xm", 2147483647 - 48, 0x9b88586bf527a325u},
    {"heroes01.xm", 16, 0x9d593b5817aa000au},
    {"heroes02.xm", 16, 0x32405709966f2b54u},
    {"heroes03.xm", 16, 0x2d20e2a8a9ba2bb6u},
    {"heroes04.xm", 16, 0x0024ba6d2b93236fu},
    {"heroes05.xm", 16, 0x70a11c3993e090d8u},
    {"heroes06.xm", 16, 0x1a361c45d36afdedu},
    {"heroes07.xm", 16, 0x4c749f4c3a4681dcu},
    {"heroes08.xm", 16, 0xf4a2c97ae615e204u},
    {"heroes09.xm", 16, 0x113f63b3e9322565u},
    {"heroes10.xm", 16, 0xfbe1dcc379c08301u},
    {"endscroll.xm", 16, 0x12fcabc158407d5du},
    {"intro.xm", 16, 0x4311a8a57ba3c8b6u},
    {"menu.xm", 16, 0x1e1cb0dbcb7c287cu},
};

// 20 s of the module through the offline player in the viewer's mode (the blocks the live
// ring would hold), at the divisor; false when it does not load.
bool renderChecksum(const void* reference, uint32_t size, int32_t kind, int32_t divisor, uint64_t* checksum) {
  Player* player = offlineCreate();
  if (!player || offlineLoad(*player, reference, size, kind, playViewer) != moduleLoaded) {
    offlineRelease(player);
    return false;
  }
  player->outputDivisor.store(divisor);
  Checksum sum;
  int32_t blocks = (renderSeconds * int32_t(outputRate) + blockFrames - 1) / blockFrames;
  for (int32_t b = 0; b < blocks; ++b) sum.add(offlineRenderBlock(*player), 2 * blockFrames);
  offlineRelease(player);
  *checksum = sum.value;
  return true;
}

// The checksum of one entry of the table; false (and a skip) when its module is missing.
bool checksumOf(const Expected& e, uint64_t* checksum) {
  for (int32_t k = 0; k < goldenModuleKindCount; ++k)
    if (std::string(goldenModuleKinds[k].name) == e.name) {
      std::vector<uint8_t> bytes = writeXmModule(goldenModule(goldenModuleKinds[k]));
      return renderChecksum(bytes.data(), uint32_t(bytes.size()), sourceMemory, e.divisor, checksum);
    }
  if (std::string(e.name) == "issue.xm") {
    EmbeddedData module = findEmbeddedData("issue.xm");
    return module.bytes && renderChecksum(module.bytes, module.size, sourceMemory, e.divisor, checksum);
  }
  std::string path = std::string(heroesFolder) + "/" + e.name;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  return renderChecksum(path.c_str(), 0, sourceFile, e.divisor, checksum);
}

void checkAll(const char* path) {
  int32_t rendered = 0;
  for (const Expected& e : expected) {
    uint64_t sum = 0;
    if (!checksumOf(e, &sum)) {
      std::printf("%s: not here, not checked\n", e.name);
      continue;
    }
    ++rendered;
    EXPECT_EQ(sum, e.checksum) << path << ": " << e.name << " at divisor " << e.divisor << " gives 0x" << std::hex << sum;
  }
  EXPECT_GE(rendered, 9) << "the modules built here and the issue's are always there";
}

// The path chosen at start, then every path this build has and this processor runs.
TEST(GoldenRenders, ChosenPath) { checkAll(mixerPathInUse()); }

TEST(GoldenRenders, EveryPath) {
  for (int32_t path = 0; path < mixerPathCount; ++path) {
    if (!mixerUsePath(path)) continue;
    checkAll(mixerPathInUse());
  }
  mixerUseBestPath();
}

}  // namespace
