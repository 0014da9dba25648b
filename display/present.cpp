// presentFrame: the message pump, then, while active, the frame converted row by row
// into the locked draw surface and shown.
#include <cstddef>

#include "display/display_state.h"
#include "platform/clock.h"
#include "platform/window.h"

int presentFrame(const uint32_t* source) {
  pumpMessages();
  if (input.active) {
    uint8_t* firstByte = nullptr;
    int32_t pitch = 0;
    if (!display.converter || !lockDrawSurface(&firstByte, &pitch)) return 0;
    for (int32_t row = 0; row < display.height; ++row)
      display.converter(source + size_t(row) * size_t(display.width), firstByte + size_t(row) * size_t(pitch),
                        display.width);
    unlockDrawSurface();
    showDrawSurface();
    sleepMs(0);
  }
  if (!display.fullScreen) sleepMs(1);
  return 1;
}
