// Renders a module file to a WAV file through the real player on the headless device, for
// listening to and measuring the player's output: render_module IN.xm OUT.wav [seconds].
#include <cstdio>
#include <cstdlib>

#include "music/player.h"
#include "platform/clock.h"
#include "platform/headless/audio_control.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_module IN.xm OUT.wav [seconds]\n");
    return 2;
  }
  double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
  uint64_t wanted = uint64_t(seconds * 44100.0) * 4;
  headlessAudioSetMode(headlessAudioAuto);
  headlessAudioReserve(wanted + 65536);
  if (!musicStart(argv[1], 0, sourceFile)) {
    std::fprintf(stderr, "render_module: %s does not load\n", argv[1]);
    return 1;
  }
  std::printf("title \"%s\"\n", musicTitle());
  while (headlessAudioRecordedBytes() < wanted) sleepMs(1);
  musicStop();
  if (!headlessAudioWriteWav(argv[2])) {
    std::fprintf(stderr, "render_module: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
