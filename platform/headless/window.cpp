// The headless backend's display: a window that nobody sees, a draw surface in whatever
// pixel format the caller chose, and input fed by a script. Main thread only.
#include <cstring>

#include "platform/headless/state.h"
#include "platform/window.h"

// Stands in for a real display by keeping the window, draw surface and script settings in one
// global state object. Scripted input goes straight through deliver to the window procedure, on
// the caller's stack and with no queue. Calls build on each other: openVideo, then createWindow,
// then createDrawSurface, each refusing when the step before it has not been done. A pass of the
// frame loop starts with pumpMessages, which advances the pass count the clock reads and runs the
// input hook, and showDrawSurface hands the finished pixels to the frame hook.
HeadlessState headless;

namespace {

// Messages are dropped unless a window with a procedure exists, so input scripted before
// createWindow or after destroyWindow has no effect.
void deliver(int32_t kind, uint32_t wParam = 0, uint32_t lParam = 0) {
  if (headless.windowExists && headless.procedure) headless.procedure(headless.procedureContext, WindowMessage{kind, wParam, lParam});
}

// Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2, 24 bits give 3.
int32_t bytesPerPixel(int32_t bitCount) { return (bitCount + 7) / 8; }

}  // namespace

// Controls.

void headlessSetFramesPerSecond(uint32_t fps) { headless.framesPerSecond = fps ? fps : 60; }
void headlessSetAnswer(int yes) { headless.answer = yes; }
void headlessSetFormat(const PixelFormat& format) { headless.format = format; }
void headlessSetVideoAvailable(bool available) { headless.videoAvailable = available; }
void headlessSetFullScreenBits(uint32_t acceptedMask) { headless.fullScreenBits = acceptedMask; }
void headlessReset() { headless = HeadlessState{}; }
void headlessSetRowsKept(bool kept) { headless.rowsKept = kept; }

void headlessSetInputHook(HeadlessInputHook hook, void* context) {
  headless.inputHook = hook;
  headless.inputContext = context;
}
void headlessSetFrameHook(HeadlessFrameHook hook, void* context) {
  headless.frameHook = hook;
  headless.frameContext = context;
}

// Clamps to the frame before packing x into the low and y into the high 16 bits: at width 800, x =
// 900 becomes 799. While the size is still 0 only the lower bound applies.
void headlessMouseMove(int32_t x, int32_t y) {
  x = x < 0 ? 0 : x;
  y = y < 0 ? 0 : y;
  if (headless.width > 0 && x >= headless.width) x = headless.width - 1;
  if (headless.height > 0 && y >= headless.height) y = headless.height - 1;
  deliver(messageMouseMove, 0, uint32_t(x & 0xFFFF) | uint32_t(y & 0xFFFF) << 16);
}
void headlessButton(bool left, bool down) {
  deliver(left ? (down ? messageLeftDown : messageLeftUp) : (down ? messageRightDown : messageRightUp));
}
void headlessKey(int32_t virtualKey, bool down) { deliver(down ? messageKeyDown : messageKeyUp, uint32_t(virtualKey)); }
// A negative count wraps in the unsigned parameter, -1 becoming 0xFFFFFFFF; converting back to
// int32_t restores the sign.
void headlessWheel(int32_t notches) { deliver(messageWheel, uint32_t(notches)); }
void headlessActivate(bool active) { deliver(messageActivateApp, active ? 1 : 0); }
void headlessClose() { deliver(messageClose); }

int64_t headlessFramesShown() { return headless.framesShown; }
bool headlessWindowExists() { return headless.windowExists; }
bool headlessWindowBorderless() { return headless.borderless; }
int32_t headlessFullScreenBits() { return headless.fullScreen; }
int headlessQuestionsAsked() { return headless.questionsAsked; }
// The pointer reaches into the stored string, so the next question or a reset can invalidate it.
const char* headlessLastPrompt() { return headless.lastPrompt.c_str(); }
const char* headlessLastTitle() { return headless.lastTitle.c_str(); }
bool headlessSystemPointerShown() { return headless.systemPointerShown; }
bool headlessScreenSaverEnabled() { return headless.screenSaverEnabled; }
int headlessSurfacesAlive() { return headless.surfacesAlive; }

// The platform operations.

int openVideo() {
  if (!headless.videoAvailable) return 0;
  headless.videoOpen = true;
  return 1;
}

void closeVideo() { headless.videoOpen = false; }

void setFrameScale(int32_t scale) { headless.frameScale = scale; }

// The headless display says nothing of a scale: it shows every frame as it is.
FrameScaleShown frameScaleShown() { return FrameScaleShown{0, 0, 0}; }

void setWindowDragArea(const FrameRectangle&, const FrameRectangle*, int32_t) {}

int askYesNo(const char* prompt, const char* title) {
  ++headless.questionsAsked;
  headless.lastPrompt = prompt ? prompt : "";
  headless.lastTitle = title ? title : "";
  return headless.answer ? 1 : 0;
}

int createWindow(const char*, int32_t width, int32_t height, bool borderless, WindowProcedure procedure,
                 void* context) {
  if (!headless.videoOpen) return 0;
  // The state is filled in before the first deliver, which checks windowExists and the procedure;
  // the procedure therefore runs before createWindow returns.
  headless.windowExists = true;
  headless.borderless = borderless;
  headless.width = width;
  headless.height = height;
  headless.procedure = procedure;
  headless.procedureContext = context;
  // Like a real window coming up: it is activated, and the input of frame 0 arrives
  // with the messages of its creation.
  deliver(messageActivateApp, 1);
  if (headless.inputHook) headless.inputHook(headless.pumps, headless.inputContext);
  return 1;
}

int setFullScreenMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!headless.windowExists) return 0;
  // A depth other than 32, 24 or 16 maps to 0, which matches no mask and is refused. With a mask
  // of 4 only 16 bits succeeds.
  uint32_t bit = bitsPerPixel == 32 ? 1 : bitsPerPixel == 24 ? 2 : bitsPerPixel == 16 ? 4 : 0;
  if (!(headless.fullScreenBits & bit)) return 0;
  headless.fullScreen = bitsPerPixel;
  headless.width = width;
  headless.height = height;
  return 1;
}

void destroyWindow() {
  headless.windowExists = false;
  headless.fullScreen = 0;
  headless.procedure = nullptr;
  headless.procedureContext = nullptr;
}

int createDrawSurface(int32_t width, int32_t height) {
  if (!headless.windowExists || width <= 0 || height <= 0) return 0;
  // A pitch wider than the row, as real surfaces often have, so that converters that
  // write between rows show up.
  headless.pitch = width * bytesPerPixel(headless.format.bitCount) + 16;
  headless.surface.assign(size_t(headless.pitch) * size_t(height), 0xA5);
  headless.surfaceShown = false;
  headless.width = width;
  headless.height = height;
  ++headless.surfacesAlive;
  return 1;
}

int drawSurfaceFormat(PixelFormat* format) {
  if (headless.surface.empty()) return 0;
  *format = headless.format;
  return 1;
}

int lockDrawSurface(uint8_t** firstByte, int32_t* pitch) {
  // A second lock fails until unlockDrawSurface clears the flag.
  if (headless.surface.empty() || headless.locked) return 0;
  headless.locked = true;
  *firstByte = headless.surface.data();
  *pitch = headless.pitch;
  return 1;
}

void drawSurfaceRowConverted(int32_t, const uint8_t*) {}

// By default every row is converted every frame, so that what a frame shows never depends
// on the frames before it; headlessSetRowsKept asks for the real backends' way.
int drawSurfaceHoldsShownFrame() { return headless.locked && headless.rowsKept && headless.surfaceShown ? 1 : 0; }

void unlockDrawSurface() { headless.locked = false; }

void showDrawSurface() {
  if (headless.surface.empty()) return;
  ++headless.framesShown;
  headless.surfaceShown = true;
  if (headless.frameHook) {
    HeadlessFrame frame{headless.pumps - 1, headless.surface.data(), headless.pitch, headless.width, headless.height,
                        headless.format};
    headless.frameHook(frame, headless.frameContext);
  }
}

void repaintDrawSurface() {}

// The headless clock counts frames: nothing to wait for.
void waitForNextFrame() {}

void releaseDrawSurface() {
  // Makes a repeated release harmless to the count of live surfaces.
  if (headless.surface.empty()) return;
  headless.surface.clear();
  headless.surface.shrink_to_fit();
  --headless.surfacesAlive;
}

void pumpMessages() {
  // Counted before the hook runs, so the hook already sees the new pass's clock time.
  ++headless.pumps;
  if (headless.inputHook) headless.inputHook(headless.pumps, headless.inputContext);
}

void showSystemPointer(bool show) { headless.systemPointerShown = show; }
void setScreenSaverEnabled(bool enabled) { headless.screenSaverEnabled = enabled; }
