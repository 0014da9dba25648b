// The browser backend's display: the question as an HTML dialog, an 800 x 600 canvas shown
// at the largest whole multiple that fits the page (full screen through the Fullscreen API
// on Yes), a draw surface in the frame's own format, and the message pump that waits
// for the next animation frame and turns the page's key, mouse, touch and visibility events
// into window messages (keys included). The page's side of each call is in page.js. Main
// thread only; the frame loop stays a loop, suspended (Asyncify) while the browser runs the
// page, or the browser calls each pass of it (apps/quorvel/browser_loop.cpp).
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window.h"

namespace {

struct WebDisplay {
  bool videoOpen;
  bool windowMade;
  WindowProcedure procedure;
  void* procedureContext;
  int32_t width;
  int32_t height;
  std::vector<uint32_t> surface;  // one row of the draw surface: 0x00RRGGBB words, as the frame is
  // What the page shows now. Each row of a frame is compared with it as it comes
  // (drawSurfaceRowConverted), and only the rows that differ are taken and handed over:
  // most of a frame stays as it was (the ticker and the pointer move), and the copy into
  // the canvas is what the page spends most of its time on.
  std::vector<uint32_t> shown;
  bool shownWhole;  // shown holds a whole frame
  int32_t firstChanged, lastChanged;  // the rows of this frame that differ (-1: none)
  bool locked;
};

WebDisplay web;

// Page events as the page queues them: kind, then two numbers.
enum WebEventKind : int32_t {
  webKeyDown = 1,   // a: virtual-key code
  webKeyUp = 2,     // a: virtual-key code
  webMouseMove = 3, // a, b: frame pixels
  webButton = 4,    // a: 0 left, 2 right; b: 1 down, 0 up
  webVisible = 5,   // a: 1 shown, 0 hidden
  webWheel = 6,     // a: notches, positive towards the reader
  webTouchScroll = 7,  // a: frame pixels a finger moved the text, positive up
  webTouchGlide = 8,   // a: the speed it goes on at, 1/256 frame pixel a frame; 0: stop
};

void deliver(int32_t kind, uint32_t wParam = 0, uint32_t lParam = 0) {
  if (web.procedure) web.procedure(web.procedureContext, WindowMessage{kind, wParam, lParam});
}

}  // namespace

EM_JS(int, webHasCanvas, (), { return quorvelPage && quorvelPage.canvas ? 1 : 0; });
// Suspends the program until the question is answered: 1 Yes, 0 No. A page that drives the
// frame loop itself has asked before the program started.
EM_JS(int, webAsk, (const char* prompt, const char* title), {
  if (quorvelPage.answer !== null) return quorvelPage.answer;
  return Asyncify.handleSleep(function(wakeUp) { quorvelPage.ask(UTF8ToString(prompt), UTF8ToString(title), wakeUp); });
});
EM_JS(void, webOpenWindow, (const char* title, int32_t width, int32_t height), {
  quorvelPage.openWindow(UTF8ToString(title), width, height);
});
EM_JS(int, webFullScreen, (), { return quorvelPage.fullScreen() ? 1 : 0; });
EM_JS(void, webCloseWindow, (), { quorvelPage.closeWindow(); });
// Rows first .. first + count - 1 of the frame have changed (count 0: none).
EM_JS(void, webPresent, (const uint32_t* pixels, int32_t width, int32_t height, int32_t first, int32_t count), {
  quorvelPage.present(pixels, width, height, first, count);
});
// Suspends the program until the browser's next animation frame; where the browser calls
// each pass of the frame loop itself, the pass is already in that frame.
EM_JS(void, webWaitForFrame, (), {
  if (quorvelPage.driven) return;
  return Asyncify.handleSleep(function(wakeUp) { quorvelPage.waitForFrame(wakeUp); });
});
EM_JS(int, webNextEvent, (int32_t* event), { return quorvelPage.nextEvent(event) ? 1 : 0; });
EM_JS(void, webShowPointer, (int show), { quorvelPage.showPointer(show != 0); });
EM_JS(void, webSetScale, (int32_t scale), { quorvelPage.scaleWanted = scale; });

int openVideo() {
  if (!webHasCanvas()) return 0;
  web.videoOpen = true;
  return 1;
}

void closeVideo() { web.videoOpen = false; }

// The page shows the frame at the largest whole multiple that fits, up to this one.
void setFrameScale(int32_t scale) {
  if (webHasCanvas()) webSetScale(scale < 0 ? 0 : scale);
}

// The page fits the frame to the browser's window itself, and has nothing to drag.
FrameScaleShown frameScaleShown() { return FrameScaleShown{0, 0, 0}; }

void setWindowDragArea(const FrameRectangle&, const FrameRectangle*, int32_t) {}

int askYesNo(const char* prompt, const char* title) { return webAsk(prompt ? prompt : "", title ? title : ""); }

int createWindow(const char* title, int32_t width, int32_t height, bool, WindowProcedure procedure, void* context) {
  if (!web.videoOpen || width <= 0 || height <= 0) return 0;
  web.procedure = procedure;
  web.procedureContext = context;
  web.width = width;
  web.height = height;
  webOpenWindow(title, width, height);
  web.windowMade = true;
  // The page is in front when it starts the program.
  deliver(messageActivateApp, 1);
  return 1;
}

// The page went full screen when Yes was clicked (only a click may ask for it); the canvas
// keeps its size at every depth, so the first depth tried is the one.
int setFullScreenMode(int32_t width, int32_t height, int32_t) {
  if (!web.windowMade || width != web.width || height != web.height) return 0;
  return webFullScreen();
}

void destroyWindow() {
  if (web.windowMade) webCloseWindow();
  web.windowMade = false;
  web.procedure = nullptr;
  web.procedureContext = nullptr;
}

int createDrawSurface(int32_t width, int32_t height) {
  if (!web.windowMade || width <= 0 || height <= 0) return 0;
  web.surface.assign(size_t(width), 0);
  web.shown.assign(size_t(width) * size_t(height), 0);
  web.shownWhole = false;
  return 1;
}

// The frame's own format, so that conversion is a copy: the page puts the channels in the
// canvas's order as it hands the frame over (page.js).
int drawSurfaceFormat(PixelFormat* format) {
  if (web.surface.empty()) return 0;
  *format = PixelFormat{32, 0xFF0000, 0xFF00, 0xFF};
  return 1;
}

int lockDrawSurface(uint8_t** firstByte, int32_t* pitch) {
  if (web.surface.empty() || web.locked) return 0;
  web.locked = true;
  web.firstChanged = web.lastChanged = -1;
  // The rows come one at a time (drawSurfaceRowConverted), in the frame's own format each
  // straight from the frame.
  *firstByte = reinterpret_cast<uint8_t*>(web.surface.data());
  *pitch = 0;
  return 1;
}

void drawSurfaceRowConverted(int32_t row, const uint8_t* bytes) {
  if (!web.locked || row < 0 || row >= web.height) return;
  const size_t width = size_t(web.width);
  uint32_t* was = web.shown.data() + size_t(row) * width;
  // The rows are words (the frame's, or the surface's row), so they are read as words.
  const uint32_t* now = reinterpret_cast<const uint32_t*>(bytes);
  uint32_t differs = web.shownWhole ? 0 : 1;  // no early exit, so that the compiler can compare in vectors
  for (size_t x = 0; x < width; ++x) differs |= now[x] ^ was[x];
  if (!differs) return;
  std::memcpy(was, bytes, width * sizeof(uint32_t));
  if (web.firstChanged < 0) web.firstChanged = row;
  web.lastChanged = row;
}

int drawSurfaceHoldsShownFrame() { return web.locked && web.shownWhole ? 1 : 0; }

void unlockDrawSurface() { web.locked = false; }

// The canvas is repainted by the browser; the pacing is the wait for the animation frame.
void showDrawSurface() {
  if (web.shown.empty()) return;
  int32_t first = web.firstChanged, last = web.lastChanged;
  if (!web.shownWhole) {
    first = 0;
    last = web.height - 1;
    web.shownWhole = true;
  }
  int32_t count = first < 0 ? 0 : last - first + 1;
  webPresent(web.shown.data(), web.width, web.height, first < 0 ? 0 : first, count);
}

void repaintDrawSurface() {}

// The message pump already waits for the next animation frame, which a hidden page does
// not get: the loop rests until the page is shown again.
void waitForNextFrame() {}

void releaseDrawSurface() {
  web.surface.clear();
  web.surface.shrink_to_fit();
  web.shown.clear();
  web.shown.shrink_to_fit();
  web.shownWhole = false;
  web.locked = false;
}

void pumpMessages() {
  if (!web.windowMade) return;
  webWaitForFrame();
  int32_t event[3];
  while (webNextEvent(event)) {
    switch (event[0]) {
      case webKeyDown: deliver(messageKeyDown, uint32_t(event[1])); break;
      case webKeyUp: deliver(messageKeyUp, uint32_t(event[1])); break;
      case webMouseMove: deliver(messageMouseMove, 0, uint32_t(event[1] & 0xFFFF) | uint32_t(event[2] & 0xFFFF) << 16); break;
      case webButton:
        if (event[1] == 0) deliver(event[2] ? messageLeftDown : messageLeftUp);
        if (event[1] == 2) deliver(event[2] ? messageRightDown : messageRightUp);
        break;
      case webVisible: deliver(messageActivateApp, uint32_t(event[1])); break;
      case webWheel: deliver(messageWheel, uint32_t(event[1])); break;
      case webTouchScroll: deliver(messageTouchScroll, uint32_t(event[1])); break;
      case webTouchGlide: deliver(messageTouchGlide, uint32_t(event[1])); break;
      default: break;
    }
  }
}

void showSystemPointer(bool show) { webShowPointer(show ? 1 : 0); }

// A page cannot hold the screen saver off without asking (the Wake Lock API); nothing to do.
void setScreenSaverEnabled(bool) {}
