// The Win32 backend's clock and sleeps: the performance counter, the tick count and
// Sleep. Any thread.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/clock.h"

bool counterFrequency(uint64_t* countsPerSecond) {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return false;
  *countsPerSecond = uint64_t(frequency.QuadPart);
  return true;
}

uint64_t counterValue() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return uint64_t(count.QuadPart);
}

uint32_t tickCountMs() { return GetTickCount(); }

void sleepMs(uint32_t milliseconds) { Sleep(milliseconds); }
