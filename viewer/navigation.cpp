// The menu, the close box and the arrow buttons with their hover highlights, and
// handleKeys, the live interface's keyboard step: the page and music requests that the
// controls and the function keys make, and the keys that scroll the text view. Called by
// the frame loop while the interface is live.
#include "music/player.h"
#include "platform/keys.h"
#include "render/triangle.h"
#include "viewer/text_view.h"
#include "viewer/viewer.h"

namespace {

// Frames between two acts of the music switch, so a held key or click toggles slowly.
constexpr int32_t musicLockoutFrames = 40;

// Page Down and Page Up move by the text window's height in whole lines (395 / 12); a
// notch of the wheel by three lines.
constexpr int32_t pageLines = 32;
constexpr int32_t wheelLines = 3;
// The fastest glide after a flick: 64 pixels a frame, in 1/256 pixel.
constexpr int32_t maxGlide = 64 * 256;

// Hit areas are half-open: left <= x < right and top <= y < bottom.
struct Button {
  int32_t hitLeft, hitTop, hitRight, hitBottom;
  int32_t lightLeft, lightTop, lightRight, lightBottom;
};

// The close box's highlight reaches 2 columns past its hit area.
constexpr Button closeBox = {0, 0, 10, 10, 0, 0, 12, 8};
constexpr Button downArrow = {712, 182, 729, 198, 712, 182, 729, 198};
constexpr Button upArrow = {739, 182, 756, 198, 739, 182, 756, 198};

// The picture's masthead, above the text window's frame, moves the window as a title bar
// would; the close box (with its highlight) and the menu stay the viewer's.
constexpr FrameRectangle dragBand = {0, 0, 800, 170};
constexpr FrameRectangle dragHoles[] = {
    {0, 0, 12, 10},     // the close box
    {583, 8, 782, 134},  // the menu's eleven entries
};

// A key counts as pressed when down now or gone down since the previous query.
bool pressed(Display& display, int32_t virtualKey) { return keyState(display, virtualKey) != 0; }

// The key went down since the previous query: once a press, and again with each of the
// keyboard's own repeats, rather than every frame while held.
bool struck(Display& display, int32_t virtualKey) {
  return (keyState(display, virtualKey) & keyPressedSinceQuery) != 0;
}

// Paging, added to the viewer's own keys for readers who page as in any other reader: Page
// Down or Space, Page Up (each also on the keypad) and the wheel, which turns anywhere over
// the window.
bool handlePagingKeys(Viewer& viewer) {
  Display& display = viewer.display;
  ViewState& view = viewer.state.view;
  // Every key is queried in every frame, so that no press is left standing.
  bool down = struck(display, vkPageDown);
  down = struck(display, vkKeypadPageDown) || down;
  down = struck(display, vkSpace) || down;
  bool up = struck(display, vkPageUp);
  up = struck(display, vkKeypadPageUp) || up;
  int32_t lines = (down ? pageLines : 0) - (up ? pageLines : 0) + wheelTurned(display) * wheelLines;
  if (lines != 0) jumpLines(view, lines);
  return lines != 0;
}

// Touch, for readers on a touch screen: the text follows the finger pixel for pixel, and
// after a flick glides on until it slows to a stop or reaches an end, or until the reader
// takes over: a finger touching again, or any key, the arrow buttons or the wheel that
// moved the text this frame. Run after them, so that what they do is what it was.
void handleTouch(Viewer& viewer, bool steered) {
  ViewState& view = viewer.state.view;
  Display& display = viewer.display;
  int32_t speed = 0;
  if (touchGlideAsked(display, speed)) {
    view.glide = speed < -maxGlide ? -maxGlide : speed > maxGlide ? maxGlide : speed;
    view.glideRest = 0;
  }
  int32_t pixels = touchScrolled(display);
  if (steered || pixels != 0) view.glide = 0;
  if (pixels != 0) dragText(view, pixels);
  glideText(view);
}

// Highlights the button when the pointer is over it; true when it is clicked.
bool pressButton(Viewer& viewer, const Button& button) {
  const ViewerState& state = viewer.state;
  int32_t x = state.frameMouseX;
  int32_t y = state.frameMouseY;
  if (x < button.hitLeft || x >= button.hitRight || y < button.hitTop || y >= button.hitBottom) return false;
  fillBlendedRectangle(viewer.frame, button.lightLeft, button.lightTop, button.lightRight, button.lightBottom,
                       highlightColor);
  noteDrawnOver(viewer, {button.lightLeft, button.lightTop, button.lightRight + 1, button.lightBottom + 1});
  return state.frameLeftButton == 1;
}

// F1..F10 held: menuSelection = that page; a later key overrides an earlier one.
void requestPagesFromKeys(Viewer& viewer) {
  for (int32_t k = 1; k <= pageCount; ++k)
    if (pressed(viewer.display, vkF1 + k - 1)) viewer.state.menuSelection = k;
}

// F11 or menu entry 11: switches the music on or off, at most once every 40 frames.
void handleMusicSwitch(Viewer& viewer) {
  ViewerState& state = viewer.state;
  // F11 is queried in every frame, so its press is consumed like every other key's.
  bool musicKey = pressed(viewer.display, vkF11);
  if (!musicKey && state.menuSelection != menuEntries) return;
  // The result of musicStart is not used: a failed start still counts as switched on.
  if (state.musicOff && state.musicLockout <= 0) {
    state.musicOff = false;
    musicStartMode(viewer.moduleBytes, static_cast<uint32_t>(state.moduleSize), sourceMemory, viewer.start.musicMode);
    state.musicLockout = musicLockoutFrames;
  }
  if (!state.musicOff && state.musicLockout <= 0) {
    state.musicOff = true;
    musicStop();
    state.musicLockout = musicLockoutFrames;
  }
}

// A page request standing in menuSelection loads that page.
void handlePageRequest(Viewer& viewer) {
  int32_t page = viewer.state.menuSelection;
  if (page >= 1 && page <= pageCount) loadPage(viewer, page);
}

}  // namespace

void handleMenu(Viewer& viewer) {
  ViewerState& state = viewer.state;
  const MenuGeometry& menu = issueMenu;
  int32_t right = menu.left + menu.width;
  // Both ends of the x range are outside the menu.
  if (state.frameMouseX <= menu.left || state.frameMouseX >= right) return;
  int32_t hit = 0;
  for (int32_t n = 1; n <= menuEntries; ++n) {
    int32_t top = menu.tops[n - 1];
    int32_t bottom = top + menu.entryHeight;  // inclusive: 11 rows per entry
    if (state.frameMouseY >= top && state.frameMouseY <= bottom) {
      fillBlendedRectangle(viewer.frame, menu.left, top, right, bottom, highlightColor);
      noteDrawnOver(viewer, {menu.left, top, right + 1, bottom + 1});
      hit = n;
    }
  }
  if (state.frameLeftButton == 1) state.menuSelection = hit;
}

void offerWindowDrag(Viewer& viewer) {
  setDisplayDragArea(viewer.display, dragBand, dragHoles, int32_t(sizeof dragHoles / sizeof dragHoles[0]));
}

void handleButtons(Viewer& viewer) {
  ViewerState& state = viewer.state;
  if (pressButton(viewer, closeBox)) state.quitRequested = true;
  if (pressButton(viewer, downArrow)) state.scrollButton = 1;
  if (pressButton(viewer, upArrow)) state.scrollButton = -1;
}

// The frame's keys in one fixed order, each acting on the view the one before left, so that
// a frame with several keys down comes out the same every time: Home, End, the paging keys
// and the wheel, F1..F10, the music switch, the page request, then scrolling down, up, or
// the speed draining, and last a finger's scrolling (handleTouch).
void handleKeys(Viewer& viewer) {
  ViewerState& state = viewer.state;
  ViewState& view = state.view;
  Display& display = viewer.display;
  // The keypad's twins (added, so that Home, End and the arrows work on the keypad
  // whatever the Num Lock says) are queried each frame as well.
  bool home = pressed(display, vkHome);
  home = pressed(display, vkKeypadHome) || home;
  if (home) jumpToTop(view);
  bool end = pressed(display, vkEnd);
  end = pressed(display, vkKeypadEnd) || end;
  if (end) jumpToEnd(view);
  bool paged = handlePagingKeys(viewer);
  requestPagesFromKeys(viewer);
  handleMusicSwitch(viewer);
  handlePageRequest(viewer);

  bool scrolled = false;
  bool downKey = pressed(display, vkDown);
  downKey = pressed(display, vkKeypadDown) || downKey;
  bool upKey = pressed(display, vkUp);
  upKey = pressed(display, vkKeypadUp) || upKey;
  if (downKey || state.scrollButton == 1) {
    scrollDown(view);
    scrolled = true;
  }
  if (upKey || state.scrollButton == -1) {
    scrollUp(view);
    scrolled = true;
  }
  if (!scrolled) drainSpeed(view);
  handleTouch(viewer, home || end || paged || scrolled);
}
