// The headless backend's controls: what a test or the capture tool scripts in place of a
// real display, keyboard, mouse and clock. Main thread only.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The clock counts presented frames: it reads passes * (1 / fps) seconds.
void headlessSetFramesPerSecond(uint32_t fps);
void headlessSetAnswer(int yes);               // the question box's answer
void headlessSetFormat(const PixelFormat& format);  // the display's pixel format
void headlessSetVideoAvailable(bool available);     // false: openVideo fails
void headlessSetFullScreenBits(uint32_t acceptedMask);  // bit 0: 32, bit 1: 24, bit 2: 16
void headlessReset();  // back to the defaults: 60 fps, No, xrgb8888, video available
// true: the draw surface says it holds the frame last shown (as a real window's does), so
// presentFrame converts only the rows a frame marks as changed; false (the default): every
// row, every frame.
void headlessSetRowsKept(bool kept);

// Called at the start of every pumpMessages with the number of the frame whose input the
// pump prepares (pump k prepares frame k + 1; the messages of window creation frame 0).
// The hook feeds input through the calls below.
using HeadlessInputHook = void (*)(int64_t frame, void* context);
void headlessSetInputHook(HeadlessInputHook hook, void* context);
void headlessMouseMove(int32_t x, int32_t y);
void headlessButton(bool left, bool down);
void headlessKey(int32_t virtualKey, bool down);
void headlessWheel(int32_t notches);  // positive: towards the reader
void headlessActivate(bool active);
void headlessClose();

// Called after every showDrawSurface with the frame's number (0 for the first pass) and
// the surface as it was shown.
struct HeadlessFrame {
  int64_t frame;
  const uint8_t* firstByte;
  int32_t pitch;
  int32_t width;
  int32_t height;
  PixelFormat format;
};
using HeadlessFrameHook = void (*)(const HeadlessFrame& frame, void* context);
void headlessSetFrameHook(HeadlessFrameHook hook, void* context);

// Inspection for tests.
int64_t headlessFramesShown();
bool headlessWindowExists();
bool headlessWindowBorderless();
int32_t headlessFullScreenBits();  // 0 while windowed
int headlessQuestionsAsked();
const char* headlessLastPrompt();
const char* headlessLastTitle();
bool headlessSystemPointerShown();
bool headlessScreenSaverEnabled();
int headlessSurfacesAlive();
