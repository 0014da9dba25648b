// The SDL backend's clock and sleeps. Any thread.
#include <SDL.h>

#include "platform/clock.h"

bool counterFrequency(uint64_t* countsPerSecond) {
  *countsPerSecond = SDL_GetPerformanceFrequency();
  return *countsPerSecond != 0;
}

uint64_t counterValue() { return SDL_GetPerformanceCounter(); }

uint32_t tickCountMs() { return SDL_GetTicks(); }

void sleepMs(uint32_t milliseconds) { SDL_Delay(milliseconds); }
