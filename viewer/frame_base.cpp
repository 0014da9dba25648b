// The frame's base kept between passes: the interface picture with the page's text drawn on
// it. At rest it stays the same from frame to frame, while only what is drawn over it moves
// (the ticker, the highlights, the pointer). A pass whose base is unchanged puts the base
// back where the last frame drew over it in place of drawing the picture and the text anew;
// every byte of the frame comes out as a whole redraw makes it.
#include <algorithm>
#include <cstring>

#include "viewer/viewer.h"

namespace {

// Every place the frame loop draws over the base once the cover is done: the ticker's
// bar and text (rows 584..599, with the ticker's glyphs clipped to the frame), the menu's
// entries and the three buttons' highlights (navigation), and the pointer.
constexpr FrameRectangle tickerRows = {0, 584, frameWidth, frameHeight};

void putBack(Viewer& viewer, int64_t areaLeft, int64_t areaTop, int64_t areaRight, int64_t areaBottom) {
  // One pixel more on every side than the area, in case a fill's edge reaches past it;
  // putting back more of the base than was drawn over is always right.
  int64_t left = std::max<int64_t>(areaLeft - 1, 0);
  int64_t top = std::max<int64_t>(areaTop - 1, 0);
  int64_t right = std::min<int64_t>(areaRight + 1, frameWidth);
  int64_t bottom = std::min<int64_t>(areaBottom + 1, frameHeight);
  if (left >= right) return;
  for (int64_t y = top; y < bottom; ++y) {
    const size_t at = size_t(y) * frameWidth + size_t(left);
    std::memcpy(viewer.frame.pixels + at, viewer.base.frame.pixels + at, size_t(right - left) * sizeof(Color));
  }
}

bool sameView(const FrameBase& base, const ViewState& view) {
  return base.firstLine == view.firstLine && base.pixelOffset == view.pixelOffset && base.lineCount == view.lineCount;
}

}  // namespace

bool reuseFrameBase(Viewer& viewer) {
  FrameBase& base = viewer.base;
  if (!base.kept || !sameView(base, viewer.state.view)) return false;
  putBack(viewer, tickerRows.left, tickerRows.top, tickerRows.right, tickerRows.bottom);
  FrameRectangle lit[highlightAreaCount];
  highlightAreas(lit);
  for (const FrameRectangle& area : lit) putBack(viewer, area.left, area.top, area.right, area.bottom);
  if (base.pointerDrawn)
    putBack(viewer, base.pointerX, base.pointerY, int64_t(base.pointerX) + cursorSize, int64_t(base.pointerY) + cursorSize);
  return true;
}

void offerFrameBase(Viewer& viewer) {
  FrameBase& base = viewer.base;
  const ViewState& view = viewer.state.view;
  // Only a base drawn twice in a row is kept, so that scrolling, which draws a new one every
  // frame, spends nothing on keeping it.
  if (base.drawnOnce && sameView(base, view)) {
    if (!base.kept) std::memcpy(base.frame.pixels, viewer.frame.pixels, sizeof base.frame.pixels);
    base.kept = true;
    return;
  }
  base.kept = false;
  base.drawnOnce = true;
  base.firstLine = view.firstLine;
  base.pixelOffset = view.pixelOffset;
  base.lineCount = view.lineCount;
}

void forgetFrameBase(Viewer& viewer) {
  viewer.base.kept = false;
  viewer.base.drawnOnce = false;
}

void notePointerDrawn(Viewer& viewer, int32_t x, int32_t y) {
  viewer.base.pointerDrawn = true;
  viewer.base.pointerX = x;
  viewer.base.pointerY = y;
}
