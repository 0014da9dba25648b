// Translucent triangles for the viewer's hover highlights: a scan-line fill whose edges
// step in double precision, each row's span rounded to whole pixels and blended into the
// frame. Main thread only.
#include "render/triangle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The colour's channels already multiplied by its weight, and the weight left for the
// pixel below.
struct Blend {
  uint32_t redBlue;
  uint32_t green;
  uint32_t keep;  // 256 - weight
};

Blend makeBlend(BlendColor color) {
  uint32_t weight = color >> 24;
  return {(color & 0xFF00FF) * weight, (color & 0xFF00) * weight, 256 - weight};
}

// Red and blue mix side by side in one 32-bit value, green on its own; no product
// exceeds 16 bits, so the channels never overlap.
inline Color blendPixel(Color pixel, const Blend& blend) {
  uint32_t redBlue = (blend.redBlue + (pixel & 0xFF00FF) * blend.keep) & 0xFF00FF00;
  uint32_t green = (blend.green + (pixel & 0xFF00) * blend.keep) & 0xFF0000;
  return (redBlue | green) >> 8;
}

// One row's span between the two edge positions, rounded half to even and kept inside
// the row. A span whose ends meet draws nothing.
void drawSpan(Framebuffer& frame, int64_t row, double a, double b, const Blend& blend) {
  double left = std::nearbyint(std::min(a, b));
  double right = std::nearbyint(std::max(a, b));
  if (right > frameWidth) right = frameWidth;
  if (left < 0) left = 0;
  if (!(right - left > 0)) return;
  int32_t first = int32_t(left);
  int32_t last = std::min(int32_t(right), frameWidth - 1);
  Color* pixels = frame.pixels + row * frameWidth;
  for (int32_t x = first; x <= last; ++x) pixels[x] = blendPixel(pixels[x], blend);
}

// Rows from..to with the edges stepped once per row, drawn or not; rows outside the
// frame are skipped, and nothing after the last frame row can be drawn.
void fillRows(Framebuffer& frame, int64_t from, int64_t to, double& a, double& b, double stepA, double stepB,
              const Blend& blend) {
  for (int64_t row = from; row <= to; ++row) {
    if (row >= frameHeight) return;
    if (row >= 0) drawSpan(frame, row, a, b, blend);
    a -= stepA;
    b -= stepB;
  }
}

// The edge's step per row; a zero-height edge is never stepped into a drawn row.
double edgeStep(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  if (fromY == toY) return 0;
  return (double(fromX) - double(toX)) / (double(toY) - double(fromY));
}

}  // namespace

void fillBlendedTriangle(Framebuffer& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                         BlendColor color) {
  // Two passes of neighbour exchanges; vertices on one row change places too.
  for (int pass = 0; pass < 2; ++pass) {
    if (y1 >= y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    if (y2 >= y3) {
      std::swap(x2, x3);
      std::swap(y2, y3);
    }
  }
  if ((x1 < 0 && x2 < 0 && x3 < 0) || (x1 > frameWidth && x2 > frameWidth && x3 > frameWidth) ||
      (y1 > frameHeight && y2 > frameHeight && y3 > frameHeight))
    return;
  const Blend blend = makeBlend(color);
  if ((y1 < y2 && y2 < y3) || y2 == y3) {
    // A general triangle or a flat bottom: the upper half from vertex 1, then the lower
    // half from vertex 2 while the long edge goes on.
    double a = x1;
    double b = x1;
    fillRows(frame, y1, int64_t(y2) - 1, a, b, edgeStep(x1, y1, x2, y2), edgeStep(x1, y1, x3, y3), blend);
    double stepB = edgeStep(x1, y1, x3, y3);
    a = x2;
    fillRows(frame, y2, y3, a, b, edgeStep(x2, y2, x3, y3), stepB, blend);
  } else {
    // A flat top: both edges run down to vertex 3.
    double a = x1;
    double b = x2;
    fillRows(frame, y1, y3, a, b, edgeStep(x1, y1, x3, y3), edgeStep(x2, y2, x3, y3), blend);
  }
}

void fillBlendedRectangle(Framebuffer& frame, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          BlendColor color) {
  fillBlendedTriangle(frame, left, top, right, top, right, bottom, color);
  fillBlendedTriangle(frame, left, top, left, bottom, right, bottom, color);
}
