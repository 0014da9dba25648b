// The headless backend's own state, shared by its files. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/control.h"

struct HeadlessState {
  uint32_t framesPerSecond = 60;
  int64_t framesShown = 0;  // frames shown so far
  int answer = 0;
  PixelFormat format = {32, 0xFF0000, 0xFF00, 0xFF};
  bool videoAvailable = true;
  uint32_t fullScreenBits = 7;  // all of 32, 24 and 16 accepted
  bool videoOpen = false;
  bool windowExists = false;
  bool borderless = false;
  int32_t fullScreen = 0;
  int32_t width = 0;
  int32_t height = 0;
  WindowProcedure procedure = nullptr;
  void* procedureContext = nullptr;
  int32_t frameScale = 0;  // as asked; the headless window is always the frame's size
  int questionsAsked = 0;
  std::string lastPrompt;
  std::string lastTitle;
  bool systemPointerShown = true;
  bool screenSaverEnabled = true;
  std::vector<uint8_t> surface;  // the draw surface, pitch bytes a row
  bool rowsKept = false;         // headlessSetRowsKept: the surface says it holds the frame shown
  bool surfaceShown = false;     // the surface has been shown since it was made
  int32_t pitch = 0;
  bool locked = false;
  int surfacesAlive = 0;
  HeadlessInputHook inputHook = nullptr;
  void* inputContext = nullptr;
  HeadlessFrameHook frameHook = nullptr;
  void* frameContext = nullptr;
  int64_t pumps = 0;  // pumpMessages calls: passes of the frame loop; the clock reads this
};

extern HeadlessState headless;
