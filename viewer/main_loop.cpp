// The program's spine: the start-up steps in their order, the frame loop, and shutdown.
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "music/player.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/embedded.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "render/triangle.h"
#include "viewer/text_view.h"
#include "viewer/viewer.h"

namespace {

constexpr TextWindow issueTextWindow = {42, 765, 185, 579};

// The pointer codes are carried as 196 digits 0..3 in reading order.
void readPointerCodes(uint8_t codes[cursorSize * cursorSize]) {
  std::memset(codes, 0, cursorSize * cursorSize);
  EmbeddedData data = findEmbeddedData("pointer.txt");
  int32_t n = 0;
  for (uint32_t i = 0; i < data.size && n < cursorSize * cursorSize; ++i)
    if (data.bytes[i] >= '0' && data.bytes[i] <= '3') codes[n++] = uint8_t(data.bytes[i] - '0');
}

void decodeEmbeddedPicture(const char* name, Picture& picture) {
  EmbeddedData data = findEmbeddedData(name);
  if (data.bytes && data.size == pictureFileSize)
    decodePicture(data.bytes, picture);
  else
    std::memset(picture.pixels, 0, sizeof picture.pixels);
}

void prepareEmbeddedFont(TextRenderer& text) {
  EmbeddedData palette = findEmbeddedData("font_palette.bin");
  EmbeddedData bitmap = findEmbeddedData("font_bitmap.bin");
  static const uint8_t blank[fontStripSize] = {};
  prepareFont(text, palette.size == fontPaletteFileSize ? palette.bytes : blank,
              bitmap.size == fontStripSize ? bitmap.bytes : blank);
}

void takeModule(Viewer& viewer) {
  EmbeddedData module = findEmbeddedData("issue.xm");
  viewer.moduleBytes = module.bytes;
  viewer.state.moduleSize = int32_t(module.size);
}

// A scale asked for that the screen has no room for: the reader is told what is shown.
void sayScaleShown(const Viewer& viewer) {
  const StartOptions& start = viewer.start;
  FrameScaleShown shown = displayScale(viewer.display);
  if (!start.say || start.scale < 1 || shown.scale < 1 || shown.scale >= start.scale) return;
  char line[200];
  if (viewer.display.surfaces.fullScreen)
    std::snprintf(line, sizeof line, "--scale %d needs %d x %d and the screen is %d x %d: full screen at %dx",
                  int(start.scale), int(start.scale * frameWidth), int(start.scale * frameHeight),
                  int(shown.roomWidth), int(shown.roomHeight), int(shown.scale));
  else
    std::snprintf(line, sizeof line,
                  "--scale %d makes a %d x %d window, larger than the %d x %d the screen has room for: the window "
                  "is at %dx (Ctrl+Plus and Ctrl+Minus change it)",
                  int(start.scale), int(start.scale * frameWidth), int(start.scale * frameHeight),
                  int(shown.roomWidth), int(shown.roomHeight), int(shown.scale));
  start.say(line);
}

int startMusic(const Viewer& viewer) {
  return musicStartMode(viewer.moduleBytes, uint32_t(viewer.state.moduleSize), sourceMemory, viewer.start.musicMode);
}

}  // namespace

void reloadIssue(Viewer& viewer) {
  ViewerState& state = viewer.state;
  forgetFrameBase(viewer);
  takeModule(viewer);
  uint8_t pointerCodes[cursorSize * cursorSize];
  readPointerCodes(pointerCodes);
  prepareCursor(viewer.cursor, pointerCodes);
  decodeEmbeddedPicture("interface.bmp", viewer.interfacePicture);
  decodeEmbeddedPicture("splash.bmp", viewer.splashPicture);
  prepareEmbeddedFont(viewer.text);
  // The ticker goes on from where it is while the new text is that long.
  TickerState ticker = state.ticker;
  composeTicker(viewer);
  if (ticker.tickerPos <= viewer.ticker.length) state.ticker = ticker;
  // The page stays; so does its scroll position when the page still reaches it, else it
  // shows its end.
  ViewState view = state.view;
  fillPageTable(viewer);
  loadPage(viewer, state.currentPage >= 1 ? state.currentPage : 1);
  int32_t lastTop = endTopLine(state.view);
  state.view.firstLine = view.firstLine <= lastTop ? view.firstLine : lastTop;
  state.view.pixelOffset = view.firstLine <= lastTop ? view.pixelOffset : pageTopOffset;
  state.view.velocity = 0;
  state.view.glide = 0;
  state.view.glideRest = 0;
}

void openIssue(Viewer& viewer) {
  ViewerState& state = viewer.state;
  // The module playing may be the old issue's bytes: it stops before they can go.
  if (!state.musicOff) musicStop();
  reloadIssue(viewer);
  state.ticker = TickerState{0, 0, 0xFFFFFF, 0xFFFFFF};
  loadPage(viewer, 1);
  if (!state.musicOff) startMusic(viewer);
}

double elapsedSeconds(const Viewer& viewer) { return clockSeconds() - viewer.state.startTime; }

int startViewer(Viewer& viewer) {
  ViewerState& state = viewer.state;
  state = ViewerState{};
  state.splashStep = 100;
  forgetFrameBase(viewer);
  state.ticker = TickerState{0, 0, 0xFFFFFF, 0xFFFFFF};

  // The module's bytes and size, which the music starts from at the end.
  takeModule(viewer);
  // The pointer's colours, from its digit codes.
  uint8_t pointerCodes[cursorSize * cursorSize];
  readPointerCodes(pointerCodes);
  prepareCursor(viewer.cursor, pointerCodes);
  // The text window, and the scroll state at its start.
  viewer.text.window = issueTextWindow;
  state.view = ViewState{0, 0, 0, 1};
  // Everything a frame draws from, made before the display opens: the interface picture,
  // the pages and the menu, the row colours, the ticker, the cover and the font.
  decodeEmbeddedPicture("interface.bmp", viewer.interfacePicture);
  fillPageTable(viewer);
  buildRowColors(viewer.text);
  composeTicker(viewer);
  decodeEmbeddedPicture("splash.bmp", viewer.splashPicture);
  prepareEmbeddedFont(viewer.text);
  // The display's options: the reader chooses between full screen and a borderless
  // window (unless the command line has chosen), and only the viewer's own means end the
  // program.
  Display& display = viewer.display;
  display = Display{};
  setCloseEndsProgram(display, 0);
  const StartOptions& start = viewer.start;
  if (start.displayChoice == displayAsk)
    setDisplayOptions(display, 1, "GO FULL SCREEN?", 0, 1);
  else
    setDisplayOptions(display, 0, "GO FULL SCREEN?", start.displayChoice == displayWindow, 1);
  setDisplayScale(display, start.scale);
  // Without a display there is nothing to do.
  if (!openDisplay(display, start.title ? start.title : "QUORVEL", frameWidth, frameHeight)) return -1;
  sayScaleShown(viewer);
  // The viewer draws its own pointer.
  showSystemPointer(false);
  // The music, page 1, and last the start time, so that the cover's timing counts from a
  // viewer ready to draw.
  if (start.music) {
    // Without a sound device the issue reads on in silence; the reader is told once.
    if (!startMusic(viewer) && start.say) {
      // Why, where the sound system says: a sound server or a card missing, say.
      const char* why = audioTrouble();
      char line[400];
      std::snprintf(line, sizeof line, "no sound device could be opened%s%s; reading on without music",
                    why[0] ? ": " : "", why);
      start.say(line);
    }
  } else
    state.musicOff = true;
  loadPage(viewer, 1);
  state.startTime = clockSeconds();
  // Without the intro the cover is skipped as by a click before the first frame.
  if (!start.intro) {
    state.startTime = clockSeconds() + splashSkip;
    state.splashDone = true;
  }
  return 0;
}

bool viewerPass(Viewer& viewer) {
  ViewerState& state = viewer.state;
  Display& display = viewer.display;
  // Escape counts only when down now and pressed since the last poll.
  if (keyState(display, vkEscape) == (keyDownNow | keyPressedSinceQuery) || state.quitRequested) return false;
  // The last frame's requests are spent.
  state.menuSelection = 0;
  if (state.musicLockout >= 1) --state.musicLockout;
  state.scrollButton = 0;
  state.quitRequested = false;
  IssueChange change = viewer.reload.poll ? viewer.reload.poll(viewer.reload.context) : issueSame;
  if (change == issueChanged) reloadIssue(viewer);
  if (change == issueAnother) openIssue(viewer);
  // While nothing of the window can be seen (minimized, hidden, covered) the drawing
  // that moves nothing on is left out; every step that changes the state still runs,
  // so the frame is whole again as soon as it can be seen.
  const bool seen = displayActive(display) != 0;
  // Once the cover is done, a view that has not moved keeps the picture and the text of
  // the frames before: only what is drawn over them is put back and drawn anew.
  const bool reused = seen && state.splashDone && !viewer.start.redrawWhole && reuseFrameBase(viewer);
  if (!reused) markWholeFrame(viewer);
  // The background: the interface picture once it is due, black before.
  bool picture = false;
  if (seen && !reused) {
    picture = elapsedSeconds(viewer) > interfaceStart;
    if (picture)
      drawPicture(viewer.frame, viewer.interfacePicture, 0, 0);
    else
      clearFramebuffer(viewer.frame);
  }
  // The mouse, read once a frame, so that every part of the frame sees the same position
  // and button.
  state.frameMouseX = mouseX(display);
  state.frameMouseY = mouseY(display);
  state.frameLeftButton = leftButton(display);
  // The page's text.
  if (seen && !reused) {
    bool text = elapsedSeconds(viewer) > interfaceStart;
    if (text) drawVisibleLines(viewer);
    if (picture && text && state.splashDone)
      offerFrameBase(viewer);
    else
      forgetFrameBase(viewer);
  }
  // The cover, drawn over the text while it shows.
  if (elapsedSeconds(viewer) > splashStart && !state.splashDone) updateSplash(viewer);
  // Once the cover is done, the live interface: menu, buttons, ticker and keys.
  if (state.splashDone) {
    offerWindowDrag(viewer);
    handleMenu(viewer);
    handleButtons(viewer);
    if (seen) drawTickerBar(viewer.frame);
    drawTicker(viewer);
    handleKeys(viewer);
  }
  // The pointer on top of everything, then the frame to the screen.
  if (seen) {
    drawCursor(viewer.frame, viewer.cursor, state.frameMouseX, state.frameMouseY);
    notePointerDrawn(viewer, state.frameMouseX, state.frameMouseY);
  }
  presentFrame(display, viewer.frame.pixels, viewer.base.rowsChanged);
  clearRowsChanged(viewer);
  // The window's close command and the signals that ask a program to end (the backend
  // turns them into that command) make the close box's request: the next exit test
  // ends the loop, and shutdown runs in its order.
  if (closeRequested(display)) state.quitRequested = true;
  return true;
}

int stopViewer(Viewer& viewer) {
  musicStop();
  closeDisplay(viewer.display);
  return 0;
}

int runViewer(Viewer& viewer) {
  if (startViewer(viewer) != 0) return -1;
  while (viewerPass(viewer)) {
  }
  return stopViewer(viewer);
}
