// Window, question box and display surfaces: the operations the display library builds
// its window or full-screen display on. Everything here runs on the main thread; the
// window procedure is called from inside createWindow and pumpMessages. Every input
// reaches the program this one way: the backend turns its events into window messages,
// keys included, and hands them to the procedure.
#pragma once
#include <cstdint>

// Messages delivered to the window procedure, with Win32-like parameters.
enum WindowMessageKind : int32_t {
  messagePaint,
  messageActivateApp,  // wParam: nonzero while the program is the active application
  messageKeyDown,      // wParam: virtual-key code
  messageKeyUp,        // wParam: virtual-key code
  messageClose,        // the user asks to close the window
  messageMouseMove,    // lParam: x in the low 16 bits, y in bits 16..31, frame pixels
  messageLeftDown,
  messageLeftUp,
  messageRightDown,
  messageRightUp,
  messageWheel,        // wParam: notches turned, signed; positive towards the reader (text moves up)
  // A finger on a touch screen: the frame pixels it has moved the text since the last of
  // these (wParam, signed; positive when it moves the text up, towards the page's end) ...
  messageTouchScroll,
  // ... and, as it lifts, the speed the text goes on at (wParam, signed, 1/256 frame pixel a
  // frame, as messageTouchScroll's); 0 stops the text where it is (a finger touches again).
  messageTouchGlide,
};

struct WindowMessage {
  int32_t kind;
  uint32_t wParam;
  uint32_t lParam;
};

// context: what createWindow was given, handed back with every message.
using WindowProcedure = int32_t (*)(void* context, const WindowMessage& message);

// The display's pixel format, as a bit count and three channel masks.
struct PixelFormat {
  int32_t bitCount;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
};

// Starts the video system. Fails (0) when there is no display to show anything on.
int openVideo();
void closeVideo();

// The whole multiple of the frame that a window is made at (0: the largest that fits about
// 90 % of the desktop's usable area, at least 1). Before createWindow.
void setFrameScale(int32_t scale);

// The whole multiple the frame is shown at now (0 before there is a window) and the room
// that bounded it: the display's usable area for a window, the screen for a full screen.
// A window at a scale asked for that does not fit that area is made at the largest that
// does, and a full screen shows the frame at the scale asked for where the screen holds it.
struct FrameScaleShown {
  int32_t scale;
  int32_t roomWidth;
  int32_t roomHeight;
};
FrameScaleShown frameScaleShown();

// A rectangle of frame pixels, half-open: left <= x < right and top <= y < bottom.
struct FrameRectangle {
  int32_t left, top, right, bottom;
};
// In a window, a press of the left button inside band but outside every hole moves the
// window as its title bar would (the press is the window manager's, not the program's);
// the holes stay the program's. At most 8 holes; an empty band takes the area away.
void setWindowDragArea(const FrameRectangle& band, const FrameRectangle* holes, int32_t holeCount);

// A Yes/No question with a title. 1 for Yes, 0 for No or when no box can be shown.
// Return answers Yes and Escape answers No.
int askYesNo(const char* prompt, const char* title);

// A window whose client area is width x height times the whole multiple of setFrameScale,
// centred on the display's usable area and never outside it: framed with a caption, or
// borderless. Returns 1 on success. Ctrl+Plus and Ctrl+Minus then change the window's
// multiple by one within that area, Ctrl+0 gives it the multiple it would start at with
// scale 0; those keys are not delivered as key messages.
int createWindow(const char* title, int32_t width, int32_t height, bool borderless,
                 WindowProcedure procedure, void* context);
// An exclusive full-screen display of width x height at the given bits per pixel, on a
// window made by createWindow. Returns 1 on success.
int setFullScreenMode(int32_t width, int32_t height, int32_t bitsPerPixel);
void destroyWindow();

// The surface that frames are drawn into, width x height in the display's own format.
int createDrawSurface(int32_t width, int32_t height);
int drawSurfaceFormat(PixelFormat* format);  // 0 when there is no surface
// The frame's rows go to firstByte + row * pitch, converted, and drawSurfaceRowConverted
// is told of each as it is done, with where its bytes are. A pitch of 0 puts every row in
// the same place: the backend takes each from bytes before the next is converted (bytes
// may then be elsewhere: a row already in the display's format is not copied there).
int lockDrawSurface(uint8_t** firstByte, int32_t* pitch);
void drawSurfaceRowConverted(int32_t row, const uint8_t* bytes);
void unlockDrawSurface();
// While locked: 1 when the surface still holds the frame last shown, so that a row not
// converted this time shows as it was; 0 when every row must be converted (a new or
// cleared surface, or one the backend cannot read back).
int drawSurfaceHoldsShownFrame();
// Shows the draw surface at the largest whole multiple that fits the client area, centred
// on black (shrunk, aspect kept, only where the area is smaller than the frame), and
// paces presentation to the display's refresh rate.
void showDrawSurface();
// Shows the last frame again (the window was uncovered), without pacing.
void repaintDrawSurface();
// While nothing can be seen (minimized, hidden): waits until the display's next refresh,
// so the frame loop keeps its pace without spinning.
void waitForNextFrame();
void releaseDrawSurface();

// Delivers every pending message of the window to its procedure.
void pumpMessages();

void showSystemPointer(bool show);
void setScreenSaverEnabled(bool enabled);
