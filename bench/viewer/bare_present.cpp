// The floor the viewer's processor time at rest is measured against: a bare SDL loop that
// does nothing but show an 800 x 600 frame each display interval, the way the viewer does
// (a window's surface, a window of the frame's size or full screen on the desktop's mode,
// paced by a sleep), with the same sound device open and silent.
//   quorvel-bare-present [--fullscreen] [--scale N]
// Runs until it is killed or its window is closed. Not a test.
#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void silence(void*, Uint8* stream, int len) { std::memset(stream, 0, size_t(len)); }

double seconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

void sleepUntil(double when) {
  double left = when - seconds();
  if (left <= 0) return;
  struct timespec wait = {time_t(left), long((left - double(time_t(left))) * 1e9)};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool fullScreen = false;
  int scale = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fullscreen") == 0)
      fullScreen = true;
    else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
      scale = std::atoi(argv[++i]);
  }
  if (scale < 1) scale = 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = silence;
  SDL_AudioDeviceID audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (audio) SDL_PauseAudioDevice(audio, 0);
  Uint32 flags = fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  SDL_Window* window = SDL_CreateWindow("bare present", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800 * scale,
                                        600 * scale, flags);
  if (!window) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 40, 40, 80));
  SDL_DisplayMode mode;
  int refresh = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  double period = 1.0 / refresh;
  double next = seconds();
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) return 0;
    surface = SDL_GetWindowSurface(window);
    if (surface) SDL_UpdateWindowSurface(window);
    next += period;
    sleepUntil(next);
  }
}
