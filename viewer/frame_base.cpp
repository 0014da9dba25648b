// The frame's base kept between passes: the interface picture with the page's text drawn on
// it. At rest it stays the same from frame to frame, while only what is drawn over it moves
// (the ticker, the highlights, the pointer). A pass whose base is unchanged puts the base
// back where the frames since it was drawn drew over it, in place of drawing the picture and
// the text anew; every byte of the frame comes out as a whole redraw makes it. The rows it
// touches are marked for presentFrame, so that the rest are not even compared.
#include <algorithm>
#include <cstring>

#include "viewer/viewer.h"

namespace {

// The ticker's bar and text: rows 584..599, every frame (its glyphs clipped to the frame).
constexpr FrameRectangle tickerRows = {0, 584, frameWidth, frameHeight};

struct Clipped {
  int64_t left, top, right, bottom;
};

// One pixel more on every side than the area, in case a fill's edge reaches past it:
// putting back more of the base than was drawn over is always right.
Clipped clip(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {std::max<int64_t>(left - 1, 0), std::max<int64_t>(top - 1, 0), std::min<int64_t>(right + 1, frameWidth),
          std::min<int64_t>(bottom + 1, frameHeight)};
}

void markRows(FrameBase& base, const Clipped& area) {
  for (int64_t y = area.top; y < area.bottom; ++y) base.rowsChanged[y] = 1;
}

void putBack(Viewer& viewer, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const Clipped area = clip(left, top, right, bottom);
  if (area.left >= area.right) return;
  markRows(viewer.base, area);
  for (int64_t y = area.top; y < area.bottom; ++y) {
    const size_t at = size_t(y) * frameWidth + size_t(area.left);
    std::memcpy(viewer.frame.pixels + at, viewer.base.frame.pixels + at, size_t(area.right - area.left) * sizeof(Color));
  }
}

bool sameView(const FrameBase& base, const ViewState& view) {
  return base.firstLine == view.firstLine && base.pixelOffset == view.pixelOffset && base.lineCount == view.lineCount;
}

}  // namespace

bool reuseFrameBase(Viewer& viewer) {
  FrameBase& base = viewer.base;
  if (!base.kept || base.drawnOverLost || !sameView(base, viewer.state.view)) return false;
  putBack(viewer, tickerRows.left, tickerRows.top, tickerRows.right, tickerRows.bottom);
  for (int32_t i = 0; i < base.drawnOverCount; ++i) {
    const FrameRectangle& area = base.drawnOver[i];
    putBack(viewer, area.left, area.top, area.right, area.bottom);
  }
  base.drawnOverCount = 0;
  if (base.pointerDrawn)
    putBack(viewer, base.pointerX, base.pointerY, int64_t(base.pointerX) + cursorSize, int64_t(base.pointerY) + cursorSize);
  base.pointerDrawn = false;
  return true;
}

void offerFrameBase(Viewer& viewer) {
  FrameBase& base = viewer.base;
  const ViewState& view = viewer.state.view;
  // The frame is the base now: nothing is drawn over it yet.
  base.drawnOverCount = 0;
  base.drawnOverLost = false;
  base.pointerDrawn = false;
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

void noteDrawnOver(Viewer& viewer, FrameRectangle area) {
  FrameBase& base = viewer.base;
  markRows(base, clip(area.left, area.top, area.right, area.bottom));
  if (base.drawnOverCount == drawnOverCapacity) {
    base.drawnOverLost = true;  // the next frame draws whole
    return;
  }
  base.drawnOver[base.drawnOverCount++] = area;
}

void notePointerDrawn(Viewer& viewer, int32_t x, int32_t y) {
  FrameBase& base = viewer.base;
  markRows(base, clip(x, y, int64_t(x) + cursorSize, int64_t(y) + cursorSize));
  base.pointerDrawn = true;
  base.pointerX = x;
  base.pointerY = y;
}

void markWholeFrame(Viewer& viewer) { std::memset(viewer.base.rowsChanged, 1, sizeof viewer.base.rowsChanged); }

void clearRowsChanged(Viewer& viewer) { std::memset(viewer.base.rowsChanged, 0, sizeof viewer.base.rowsChanged); }
