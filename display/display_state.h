// The display library's own state, shared by its files. Main thread only.
#pragma once
#include <cstdint>

#include "display/display.h"

struct DisplayState {
  int32_t width;
  int32_t height;
  bool videoOpen;
  bool windowMade;
  bool surfaceMade;
  bool fullScreen;
  PixelConverter converter;
};

struct InputState {
  int32_t mouseX;  // client pixels, never negative
  int32_t mouseY;
  int32_t leftDown;
  int32_t rightDown;
  int32_t active;  // nonzero while the program is the active application
};

extern DisplayOptions options;
extern DisplayState display;
extern InputState input;
