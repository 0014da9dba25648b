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
// The glide: 1/256 pixel units, a sixteenth lost a frame, still below a quarter pixel.
constexpr int32_t glideUnit = 256;
constexpr int32_t glideDecay = 16;
constexpr int32_t glideStill = glideUnit / 4;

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

int32_t textTravel(const ViewState& view) { return view.firstLine * lineStep - view.pixelOffset; }

int32_t textTravelEnd(const ViewState& view) {
  // The arrows stop moving the text with its top line at lineCount - 34 and the offset one
  // step of the full speed below 0.
  int32_t end = (view.lineCount - downScrollMargin) * lineStep + maxSpeed;
  return end > -pageTopOffset ? end : -pageTopOffset;
}

int32_t dragText(ViewState& view, int32_t pixels) {
  const int32_t from = textTravel(view);
  const int32_t top = -pageTopOffset;
  const int32_t bottom = textTravelEnd(view);
  int64_t to = int64_t(from) + pixels;
  if (pixels > 0) {
    int32_t limit = from > bottom ? from : bottom;
    if (to > limit) to = limit;
  } else {
    int32_t limit = from < top ? from : top;
    if (to < limit) to = limit;
  }
  if (to == from) return 0;
  // The offset kept at 1..12 below the top line, as the arrows leave it, and at the page's
  // top the top line 0 with the offset as far down as the text is.
  const int32_t travel = int32_t(to);
  view.firstLine = travel < 0 ? 0 : travel / lineStep + 1;
  view.pixelOffset = view.firstLine * lineStep - travel;
  return travel - from;
}

void glideText(ViewState& view) {
  if (view.glide == 0) return;
  view.glideRest += view.glide;
  int32_t pixels = view.glideRest / glideUnit;
  view.glideRest -= pixels * glideUnit;
  if (dragText(view, pixels) != pixels) view.glide = 0;  // an end: the text stops there
  view.glide -= view.glide / glideDecay;
  if (view.glide > -glideStill && view.glide < glideStill) view.glide = 0;
  if (view.glide == 0) view.glideRest = 0;
}
