// The text view: the visible lines of the current page, and the scrolling steps that
// handleKeys (navigation.cpp) runs for the keys and the arrow buttons.
#include "viewer/text_view.h"

#include "render/font.h"

namespace {

constexpr int32_t lineStep = glyphHeight;
constexpr int32_t visibleRows = 36;  // enough rows to cover the window at any offset
constexpr int32_t maxSpeed = 7;      // pixels per frame
// firstLine may grow while below lineCount - 34; End puts it one further.
constexpr int32_t downScrollMargin = 34;
constexpr int32_t endMargin = 33;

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

int32_t endTopLine(const ViewState& view) { return view.lineCount > endMargin ? view.lineCount - endMargin : 0; }

void jumpToTop(ViewState& view) { view.firstLine = 0; }

void jumpToEnd(ViewState& view) { view.firstLine = endTopLine(view); }

void jumpLines(ViewState& view, int32_t lines) {
  int32_t last = endTopLine(view);
  int64_t line = int64_t(view.firstLine) + lines;
  view.firstLine = int32_t(line < 0 ? 0 : line > last ? last : line);
}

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
  if (view.pixelOffset <= lineStep && view.velocity > 0) view.pixelOffset += view.velocity;
  if (view.pixelOffset > lineStep && view.firstLine > 0) {
    --view.firstLine;
    view.pixelOffset -= lineStep;
  }
}

void drainSpeed(ViewState& view) {
  if (view.velocity < 0) ++view.velocity;
  if (view.velocity > 0) --view.velocity;
}
