// Renders a module through the music player into a WAV file, on the headless sound device,
// so that the generated music can be measured and listened to without a sound card.
//
//   quorvel-compose-render IN.xm OUT.wav SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "music/player.h"
#include "platform/audio.h"
#include "platform/headless_audio.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quorvel-compose-render IN.xm OUT.wav SECONDS\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "quorvel-compose-render: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> module;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) module.insert(module.end(), buffer, buffer + n);
  std::fclose(f);

  double seconds = std::atof(argv[3]);
  uint64_t bytes = uint64_t(seconds * audioFramesPerSecond) * audioBytesPerFrame;
  headlessAudioReset();
  headlessAudioSetMode(headlessAudioAuto);
  headlessAudioReserve(bytes + 16 * audioBlockBytes * 2);
  if (!musicStart(module.data(), uint32_t(module.size()), 1)) {
    std::fprintf(stderr, "quorvel-compose-render: the player refused %s\n", argv[1]);
    return 1;
  }
  while (headlessAudioRecordedBytes() < bytes) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  musicStop();
  if (!headlessAudioWriteWav(argv[2])) {
    std::fprintf(stderr, "quorvel-compose-render: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("wrote %s: %.1f s\n", argv[2], double(headlessAudioRecordedBytes()) / (audioFramesPerSecond * audioBytesPerFrame));
  return 0;
}
