// The viewer's program-lifetime record and the operations of its frame loop. Everything
// here runs on the main thread; the record is passed explicitly to every operation.
#pragma once
#include <cstdint>
#include <string_view>

#include "display/display.h"
#include "issue/limits.h"
#include "music/song.h"
#include "render/font.h"
#include "render/framebuffer.h"

constexpr int32_t pageColumns = pageCount + 1;  // page 0 (never used) and pages 1..10

// Cell (line i, page p) is cells[i * pageColumns + p]: stored line by line. Cells share
// the bytes of the embedded page text; nothing is copied.
struct PageTable {
  std::string_view cells[pageLineSlots * pageColumns];
};

struct ViewLines {
  std::string_view lines[pageLineSlots];
};

struct ViewState {
  int32_t firstLine;    // index in ViewLines of the line drawn in row 0
  int32_t pixelOffset;  // -7..19, vertical shift added to every row
  int32_t velocity;     // -7..7 pixels per frame; negative moves the text up
  int32_t lineCount;    // index of the page's end marker
  // After a flick on a touch screen the text glides on at this speed, slowing down each
  // frame (1/256 frame pixel a frame; positive moves the text up; 0: still) ...
  int32_t glide = 0;
  int32_t glideRest = 0;  // ... with what it has moved short of a whole pixel
};

constexpr int32_t menuEntries = 11;  // pages 1..10, then the music switch
struct MenuGeometry {
  int32_t left;
  int32_t width;
  int32_t entryHeight;
  int32_t tops[menuEntries];
  // The entries' names as the interface picture shows them beside their keys ("F1"), for
  // whatever names the menu in words (the browser page's buttons for screen readers).
  std::string_view names[menuEntries];
};

struct TickerLine {
  char text[tickerCapacity];
  int32_t length;  // 1297 for this issue
};

struct TickerState {
  int32_t tickerPos;       // 1-based position of the first character drawn; 0: none
  int32_t tickerX;         // screen x of the first character drawn, 0 down to -8
  Color tickerColor;       // colour of the next glyph
  Color tickerStartColor;  // colour in effect at the first character drawn
};

struct ViewerState {
  double startTime;  // seconds; origin of the start-up phases
  bool splashDone;
  int32_t splashStep;     // dissolve stride, 1..150
  int32_t menuSelection;  // this frame's request: 0 none, 1..10 a page, 11 the music switch
  int32_t scrollButton;   // this frame's request: +1 down, -1 up
  bool quitRequested;     // the close box was clicked this frame
  bool musicOff;
  int32_t musicLockout;  // frames before the music switch may act again
  int32_t moduleSize;    // bytes of the issue's module
  int32_t frameMouseX;
  int32_t frameMouseY;
  int32_t frameLeftButton;
  int32_t currentPage;   // the page loadPage made current last, 1..10
  ViewState view;
  TickerState ticker;
};

// A look for a changed issue, once a frame before anything is drawn: poll says whether the
// embedded data now holds the issue changed (--watch: the frame loop takes it up where the
// reader is) or another issue (one the reader opened in the browser's page: it starts at
// its first page).
enum IssueChange : int32_t { issueSame, issueChanged, issueAnother };
struct IssueReload {
  IssueChange (*poll)(void* context);  // null: the issue never changes
  void* context;
};

// How the program was asked to start (its command line). The defaults start the viewer as
// a reader first meets it: the full-screen question, the cover, the music.
enum DisplayChoice : int32_t { displayAsk, displayWindow, displayFullScreen };
struct StartOptions {
  int32_t displayChoice = displayAsk;
  int32_t scale = 0;   // the window at this whole multiple of the frame; 0: the largest that fits
  bool intro = true;   // false: page 1 at once, with the interface and the ticker
  bool music = true;   // false: the music starts switched off (F11 switches it on)
  PlaybackMode musicMode = playViewer;  // the rules the module plays by (the issue's manifest)
  const char* title = "QUORVEL";        // the window's caption (the issue's manifest)
  // true: every frame is drawn whole, its base never reused (for checking that frames drawn
  // over a kept base come out the same)
  bool redrawWhole = false;
  // Where the program tells the reader what it cannot do (no sound device); null: silent.
  void (*say)(const char* line) = nullptr;
};

// The frame before anything is drawn over the page's text (the interface picture and the
// text), kept while the view stays where it is, so that a frame at rest draws only what
// moves over it (frame_base.cpp).
constexpr int32_t drawnOverCapacity = 16;
struct FrameBase {
  Framebuffer frame;
  bool kept;       // frame holds the base of the view below
  bool drawnOnce;  // the last whole redraw was of the view below
  int32_t firstLine, pixelOffset, lineCount;
  // What has been drawn over the base since it was last whole or put back: the highlights'
  // rectangles (drawnOverLost: more than they can hold) and the pointer at pointerX, pointerY.
  FrameRectangle drawnOver[drawnOverCapacity];
  int32_t drawnOverCount;
  bool drawnOverLost;
  bool pointerDrawn;
  int32_t pointerX, pointerY;
  // The rows of this pass's frame that may differ from the last frame's, for presentFrame.
  uint8_t rowsChanged[frameHeight];
};

// Everything the viewer keeps for the whole run. Large: keep it in static storage.
struct Viewer {
  ViewerState state;
  Display display;  // the window or full screen, and the input that reaches the viewer
  Framebuffer frame;
  FrameBase base;
  TextRenderer text;
  CursorSprite cursor;
  Picture interfacePicture;
  Picture splashPicture;
  PageTable pages;
  ViewLines viewLines;
  TickerLine ticker;
  const uint8_t* moduleBytes;
  IssueReload reload;  // set before runViewer
  StartOptions start;  // set before runViewer
};

// Start-up phases, in seconds since ViewerState::startTime (the frame loop and the splash
// compare with them strictly, reading the clock anew for each test).
constexpr double splashStart = 1.0;        // the splash begins
constexpr double interfaceStart = 12.0;    // the interface picture and page text are drawn
constexpr double dissolveOutStart = 18.0;  // the splash may dissolve out ...
constexpr double dissolveOutEnd = 32.0;    // ... until here
constexpr double splashSkip = -20.0;       // a click sets startTime to now + this: 20 s have passed

// Seconds since startTime, read from the clock now.
double elapsedSeconds(const Viewer& viewer);

// Start-up, frame loop and shutdown; returns the exit code (0, or -1 when the display
// cannot be opened).
int runViewer(Viewer& viewer);
// The same in its three parts, for a host that drives the passes itself (a browser calls
// one pass per animation frame): the start-up steps (0, or -1 when the display cannot be
// opened), one pass of the frame loop (false when its exit test ends the loop, before
// anything of the pass is drawn), and shutdown (the exit code, 0).
int startViewer(Viewer& viewer);
bool viewerPass(Viewer& viewer);
int stopViewer(Viewer& viewer);

// Takes up a changed issue from the embedded data: pictures, pages, ticker, font and
// pointer anew, the current page kept and, where the page still has it, its scroll
// position. The music plays on; the changed module plays from the next music switch.
void reloadIssue(Viewer& viewer);
// Takes up another issue from the embedded data as reloadIssue does, but at the top of its
// page 1, its ticker from the start, and its module playing from its start unless the music
// is off (by the rules of viewer.start.musicMode).
void openIssue(Viewer& viewer);

// Pages.
void fillPageTable(Viewer& viewer);
void loadPage(Viewer& viewer, int32_t page);

// Text view.
void drawVisibleLines(Viewer& viewer);

// Navigation: the controls' highlights and requests, and the keys.
constexpr BlendColor highlightColor = 0x6E1E3CF0;
// The menu's entries in the interface picture, where handleMenu tests the pointer and
// lights the entry under it. The tops of entries 1..11 keep the 11- and 12-pixel spacing
// of the picture's lines. The names are read off the picture (interface.bmp).
constexpr MenuGeometry issueMenu = {582, 200, 10, {8, 20, 32, 43, 54, 66, 77, 89, 100, 112, 123},
                                    {"EDITORIAL", "GROUP STATISTICS", "MONTHLY CHART", "MONTHLY OVERVIEW",
                                     "YEARLY STATISTICS", "YEARLY OVERVIEW", "ALL-TIME STATISTICS",
                                     "ALL-TIME OVERVIEW", "GROUP OF THE MONTH", "GROUP OF THE YEAR",
                                     "MUSIC ON/OFF"}};
void handleMenu(Viewer& viewer);
void handleButtons(Viewer& viewer);
void handleKeys(Viewer& viewer);
// Once the live interface is up (a click no longer skips the cover), a drag on the
// picture's top band outside the controls moves the window.
void offerWindowDrag(Viewer& viewer);

// The frame's base. reuseFrameBase puts the kept base back where the frames since drew over
// it and is true, or is false when none is kept for the view as it is; offerFrameBase,
// after the picture and the text are drawn whole, keeps them once the view has stayed
// where it is; forgetFrameBase drops it (the pictures, the font or the page changed).
// Whatever draws over the base once the cover is done says where: noteDrawnOver (a
// highlight's rectangle, half-open) and notePointerDrawn; the ticker's rows are always put
// back. The rows so touched (markWholeFrame: all of them) are the frame's rowsChanged, for
// presentFrame, cleared by clearRowsChanged once it has the frame.
bool reuseFrameBase(Viewer& viewer);
void offerFrameBase(Viewer& viewer);
void forgetFrameBase(Viewer& viewer);
void noteDrawnOver(Viewer& viewer, FrameRectangle area);
void notePointerDrawn(Viewer& viewer, int32_t x, int32_t y);
void markWholeFrame(Viewer& viewer);
void clearRowsChanged(Viewer& viewer);

// Ticker.
void composeTicker(Viewer& viewer);
void drawTicker(Viewer& viewer);
void drawTickerText(Viewer& viewer, int32_t x, int32_t y, std::string_view text);

// Splash.
void updateSplash(Viewer& viewer);
void dissolveCopy(Viewer& viewer);
