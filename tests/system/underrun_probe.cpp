// Plays the module through the real SDL sound device for a while and reports how
// often the device reached a block the player had not refilled in time.
//   underrun-probe SECONDS     prints "underruns N" and exits 0 when N is 0
#include <cstdio>
#include <cstdlib>

#include "music/player.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/embedded.h"

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  EmbeddedData module = findEmbeddedData("issue.xm");
  if (!musicStart(module.bytes, module.size, sourceMemory)) {
    std::printf("no sound device\n");
    return 2;
  }
  double start = clockSeconds();
  while (clockSeconds() - start < seconds) sleepMs(100);
  uint32_t underruns = audioUnderruns();
  uint32_t time = musicTime();
  musicStop();
  std::printf("played %u ms, underruns %u\n", time, underruns);
  return underruns == 0 ? 0 : 1;
}
