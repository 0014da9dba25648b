// The display library: options, opening and closing a window or an exclusive full-screen
// display, presenting frames in the display's pixel format, and the input state gathered
// from the window's messages. Main thread only.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct DisplayOptions {
  uint8_t ask = 0;              // 1: ask with a Yes/No box whether to go full screen
  const char* promptText = nullptr;
  int32_t windowed = 1;         // nonzero: a window; 0: exclusive full screen
  uint8_t borderless = 0;       // windowed: a popup window without caption or frame
  uint8_t closeEnds = 1;        // Escape or a close request ends the program
  int32_t flipWait = 1;         // full-screen flips wait for the retrace
};

// Converts count consecutive Color pixels into count destination pixels.
using PixelConverter = void (*)(const uint32_t* source, uint8_t* destination, int32_t count);

void setDisplayOptions(int32_t ask, const char* promptText, int32_t windowed, int32_t borderless);
void setCloseEndsProgram(int32_t flag);
void setFlipWait(int32_t flag);
const DisplayOptions& displayOptions();

// 1 when the display is ready, 0 on any failure.
int openDisplay(const char* title, int32_t width, int32_t height);
void closeDisplay();
// Handles the window's messages, then converts and shows the frame while active.
// 0 when the draw surface cannot be locked.
int presentFrame(const uint32_t* source);

// The converter for a format, or null when the format has none.
PixelConverter pickConverter(int32_t bitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// The input state.
int32_t mouseX();
int32_t mouseY();
int32_t leftButton();
int32_t rightButton();
int32_t displayActive();

// The window procedure, registered with the window.
int32_t windowProcedure(const WindowMessage& message);

// Back to the state at program start (options, input, display closed): tests only.
void resetDisplayForTests();
