// A small program on the real SDL backend for the X server tests: it opens the display
// as the viewer does (asking the question), presents a pattern of known colours every
// frame, and reports on stdout what reaches the input state, until Escape.
//
//   display-probe [seconds]      (default 20: then it gives up with exit code 3)
#include <cstdio>
#include <cstdlib>

#include "display/display.h"
#include "platform/clock.h"
#include "platform/keys.h"

namespace {

// Eight bars of 100 columns each, top half; the bottom half is a grey ramp.
const uint32_t barColors[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x777777, 0x001122, 0x123456, 0xFEDCBA};

uint32_t frame[800 * 600];
Display display;

void drawPattern() {
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      uint32_t grey = uint32_t(x * 255 / 799);
      frame[y * 800 + x] = y < 300 ? barColors[x / 100] : grey << 16 | grey << 8 | grey;
    }
}

}  // namespace

int main(int argc, char** argv) {
  double limit = argc > 1 ? std::atof(argv[1]) : 20.0;
  setCloseEndsProgram(display, 0);
  setDisplayOptions(display, 1, "GO FULL SCREEN?", 0, 1);
  if (!openDisplay(display, "QUORVEL", 800, 600)) {
    std::printf("open failed\n");
    return 1;
  }
  std::printf("open %s\n", display.options.windowed ? "window" : "fullscreen");
  std::fflush(stdout);
  drawPattern();
  const int32_t keys[] = {vkHome, vkEnd, vkUp, vkDown, vkF1, vkF1 + 2, vkF10, vkF11};
  int32_t lastX = -1, lastY = -1, lastButton = 0;
  double start = clockSeconds();
  while (clockSeconds() - start < limit) {
    if (keyState(display, vkEscape) == 0x8001) {
      std::printf("escape\n");
      closeDisplay(display);
      return 0;
    }
    for (int32_t key : keys) {
      uint16_t state = keyState(display, key);
      if (state) std::printf("key %d %04x\n", key, state);
    }
    if (mouseX(display) != lastX || mouseY(display) != lastY) std::printf("mouse %d %d\n", lastX = mouseX(display), lastY = mouseY(display));
    if (leftButton(display) != lastButton) std::printf("button %d\n", lastButton = leftButton(display));
    std::fflush(stdout);
    presentFrame(display, frame);
  }
  std::printf("timeout\n");
  closeDisplay(display);
  return 3;
}
