// The display library: options, opening and closing a window or an exclusive full-screen
// display, presenting frames in the display's pixel format, and the input state gathered
// from the window's messages: the mouse, the buttons and the keys. Its state is one
// record, Display, owned by the caller and handed to every function. Main thread only.
#pragma once
#include <cstdint>

#include "platform/keys.h"
#include "platform/window.h"

struct DisplayOptions {
  uint8_t ask = 0;              // 1: ask with a Yes/No box whether to go full screen
  const char* promptText = nullptr;
  int32_t windowed = 1;         // nonzero: a window; 0: exclusive full screen
  uint8_t borderless = 0;       // windowed: a popup window without caption or frame
  uint8_t closeEnds = 1;        // Escape or a close request ends the program
  int32_t flipWait = 1;         // full-screen flips wait for the retrace
  int32_t scale = 0;            // a window at this whole multiple of the frame; 0: the largest that fits
};

// Converts count consecutive Color pixels into count destination pixels.
using PixelConverter = void (*)(const uint32_t* source, uint8_t* destination, int32_t count);

// What openDisplay made, so that closeDisplay takes down exactly that.
struct DisplaySurfaces {
  int32_t width = 0;   // the frame's size, as given to openDisplay
  int32_t height = 0;
  bool videoOpen = false;
  bool windowMade = false;
  bool surfaceMade = false;
  bool fullScreen = false;
  bool dragAreaSet = false;  // setDisplayDragArea has given the window its drag band
  PixelConverter converter = nullptr;
  bool converterCopies = false;  // the display's format is the Framebuffer's own (xrgb8888)
};

struct ButtonState {
  int32_t down = 0;     // as the last message left it
  int32_t read = 0;     // as the frame reads it
  bool changed = false; // read holds a change made since the frame began
};

// Written only by the window procedure, inside the message pump, and by presentFrame as a
// new frame's messages begin (beginInputFrame).
struct InputState {
  int32_t mouseX = 0;  // frame pixels, never negative
  int32_t mouseY = 0;
  // A button as the frame reads it. A press and a release between two frames both count
  // (a tap, a quick click): the first change in a frame's messages is what that frame
  // reads, and whatever follows it waits for the next frame, which reads the button as it
  // is by then.
  ButtonState left;
  ButtonState right;
  int32_t active = 0;  // nonzero while the program is the active application
  int32_t wheelNotches = 0;  // turned since the previous wheelTurned query; positive towards the reader
  int32_t touchPixels = 0;   // a finger's scroll since the previous touchScrolled query
  bool glideAsked = false;   // a glide came since the previous touchGlideAsked query ...
  int32_t glideSpeed = 0;    // ... and this is the last one's speed
  bool closeAsked = false;  // the window was asked to close (or the program to end) with closeEnds 0
  bool endAsked = false;    // Escape or a close request came with closeEnds 1: presentFrame ends
  bool keyDown[keyCodeCount] = {};
  bool keyPressed[keyCodeCount] = {};  // went down since the previous keyState query
};

// The display library's one record: program lifetime, all zero (closed) at start.
// The rows of the frame that may differ from the one last shown, gathered from every frame
// handed to presentFrame until one is shown (a frame taller than this: every row beyond).
constexpr int32_t trackedFrameRows = 1024;
struct RowsToShow {
  uint8_t mayDiffer[trackedFrameRows] = {};
};

struct Display {
  DisplayOptions options;
  DisplaySurfaces surfaces;
  InputState input;
  RowsToShow rows;
};

void setDisplayOptions(Display& display, int32_t ask, const char* promptText, int32_t windowed, int32_t borderless);
void setCloseEndsProgram(Display& display, int32_t flag);
void setFlipWait(Display& display, int32_t flag);
// The window's size as a whole multiple of the frame's (0: the largest that fits the
// desktop). A full screen always shows the largest multiple that fits.
void setDisplayScale(Display& display, int32_t scale);

// The whole multiple the frame is shown at and the room that bounded it (scale 0: the
// display does not say).
FrameScaleShown displayScale(const Display& display);
// In a window: a press of the left button in band, outside the holes, moves the window as
// a title bar would. The first call gives the window its band; later calls change nothing.
void setDisplayDragArea(Display& display, const FrameRectangle& band, const FrameRectangle* holes, int32_t holeCount);

// 1 when the display is ready, 0 on any failure.
int openDisplay(Display& display, const char* title, int32_t width, int32_t height);
void closeDisplay(Display& display);
// Handles the window's messages, then converts and shows the frame while active.
// 0 when the draw surface cannot be locked. When the messages (these or any since the
// previous call) asked the program to end with closeEnds set, it closes the display and
// ends the process with exit code 0 once the backend's pump has returned, before drawing.
// rowsChanged, when given, marks (non-zero) every row of the frame that may differ from the
// frame handed over before; where the backend still holds the frame last shown, the rows
// left unmarked in every frame since are neither converted nor compared. Null: any row may.
int presentFrame(Display& display, const uint32_t* source, const uint8_t* rowsChanged = nullptr);

// The converter for a format, or null when the format has none.
PixelConverter pickConverter(int32_t bitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// The input state.
int32_t mouseX(const Display& display);
int32_t mouseY(const Display& display);
int32_t leftButton(const Display& display);
int32_t rightButton(const Display& display);
int32_t displayActive(const Display& display);
// Whether the window's close command (the window manager's close, or a signal that asks
// the program to end) has come while closeEnds is 0: the caller ends in its own order.
bool closeRequested(const Display& display);
// Notches of the mouse wheel turned since the previous query (positive towards the
// reader), wherever the pointer was over the window; the query clears them.
int32_t wheelTurned(Display& display);
// Frame pixels a finger has moved the text since the previous query (positive: up, towards
// the page's end); the query clears them.
int32_t touchScrolled(Display& display);
// Whether a finger has asked since the previous query for the text to glide on (as it
// lifts after a flick) or to stop (as it touches again): speed is the last such request's,
// in 1/256 frame pixel a frame, signed as touchScrolled's (0: stop). The query clears it.
bool touchGlideAsked(Display& display, int32_t& speed);
// Bit 15 (keyDownNow): the key is down now; bit 0 (keyPressedSinceQuery): it went down
// since the previous query of that key. The query clears bit 0. Codes outside 0..255
// give 0.
uint16_t keyState(Display& display, int32_t virtualKey);

// A new frame's messages begin: each button reads as it is now until it changes.
void beginInputFrame(Display& display);

// The window procedure: every message of the window, from the backend's pump, lands
// here and nowhere else. It keeps the input state and ends nothing itself: Escape or a
// close request with closeEnds set is noted (endAsked) and answered windowQuitRequest,
// for presentFrame to end the program when the pump is done; any other message gives 0.
constexpr int32_t windowQuitRequest = 1;
int32_t windowProcedure(Display& display, const WindowMessage& message);
