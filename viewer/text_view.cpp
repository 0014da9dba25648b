// The text view: the visible lines of the current page, and handleKeys, the live
// interface's keyboard step with its scrolling. Called by the frame loop.
#include "platform/keys.h"
#include "render/font.h"
#include "viewer/navigation.h"
#include "viewer/viewer.h"

namespace {

constexpr int32_t lineStep = 12;     // the height of a glyph
constexpr int32_t visibleRows = 36;  // enough rows to cover the window at any offset
constexpr int32_t maxSpeed = 7;      // pixels per frame
// firstLine may grow while below lineCount - 34; End puts it one further.
constexpr int32_t downScrollMargin = 34;
constexpr int32_t endMargin = 33;

bool pressed(Display& display, int32_t virtualKey) { return keyState(display, virtualKey) != 0; }

void scrollDown(ViewState& view) {
  if (view.firstLine < view.lineCount - downScrollMargin && view.velocity > -maxSpeed) --view.velocity;
  if (view.pixelOffset >= 0 && view.velocity < 0) view.pixelOffset += view.velocity;
  if (view.pixelOffset < 0 && view.firstLine < view.lineCount - downScrollMargin) {
    ++view.firstLine;
    view.pixelOffset += lineStep;
  }
}

void scrollUp(ViewState& view) {
  // No test for room: at the top the speed still builds up.
  if (view.velocity < maxSpeed) ++view.velocity;
  if (view.pixelOffset <= 12 && view.velocity > 0) view.pixelOffset += view.velocity;
  if (view.pixelOffset > 12 && view.firstLine > 0) {
    --view.firstLine;
    view.pixelOffset -= lineStep;
  }
}

}  // namespace

void drawVisibleLines(Viewer& viewer) {
  const ViewState& view = viewer.state.view;
  const TextWindow& window = viewer.text.window;
  for (int32_t r = 0; r < visibleRows; ++r) {
    int32_t i = view.firstLine + r;
    if (i < view.lineCount)
      drawTextLine(viewer.frame, viewer.text, window.left, window.top + view.pixelOffset - lineStep + lineStep * r,
                   viewer.viewLines.lines[i]);
  }
}

void handleKeys(Viewer& viewer) {
  ViewerState& state = viewer.state;
  ViewState& view = state.view;
  if (pressed(viewer.display, vkHome)) view.firstLine = 0;
  if (pressed(viewer.display, vkEnd)) {
    view.firstLine = view.lineCount - endMargin;
    if (view.firstLine < 0) view.firstLine = 0;
  }
  requestPagesFromKeys(viewer);
  handleMusicSwitch(viewer);
  handlePageRequest(viewer);

  bool scrolled = false;
  if (pressed(viewer.display, vkDown) || state.scrollButton == 1) {
    scrollDown(view);
    scrolled = true;
  }
  if (pressed(viewer.display, vkUp) || state.scrollButton == -1) {
    scrollUp(view);
    scrolled = true;
  }
  if (!scrolled) {
    // The speed drains back to 0; the text does not move.
    if (view.velocity < 0) ++view.velocity;
    if (view.velocity > 0) --view.velocity;
  }
}
