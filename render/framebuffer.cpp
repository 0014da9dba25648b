// The frame's plain drawing operations: clearing, the decoded pictures, the ticker's bar and
// the pointer. Called by the viewer's frame loop on the main thread.
#include "render/framebuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The ticker bar's columns follow the text window's left and right edges (42 and 765).
constexpr int32_t barWindowLeft = 42;
constexpr int32_t barWindowRight = 765;

constexpr Color barFrameColor = 0xFFFFFF;
constexpr Color barFillColor = 0x001122;

// Pointer codes 0..3 as colours; 0 is transparent.
constexpr Color cursorColors[4] = {0, 0xFFFFFF, 0x111111, 0x777777};

// Fills columns left..right of row y, inclusive and inside the frame.
void fillRow(Framebuffer& frame, int32_t y, int32_t left, int32_t right, Color color) {
  Color* row = frame.pixels + y * frameWidth;
  std::fill(row + left, row + right + 1, color);
}

}  // namespace

void clearFramebuffer(Framebuffer& frame) { std::memset(frame.pixels, 0, sizeof frame.pixels); }

void decodePicture(const uint8_t* file, Picture& picture) {
  // The file stores rows bottom-up, each pixel as blue, green, red.
  const uint8_t* data = file + 54;
  for (int32_t y = 0; y < frameHeight; ++y) {
    const uint8_t* stored = data + (frameHeight - 1 - y) * frameWidth * 3;
    Color* row = picture.pixels + y * frameWidth;
    for (int32_t x = 0; x < frameWidth; ++x) {
      const uint8_t* p = stored + x * 3;
      row[x] = Color(p[2]) << 16 | Color(p[1]) << 8 | Color(p[0]);
    }
  }
}

void drawPicture(Framebuffer& frame, const Picture& picture, int32_t x, int32_t y) {
  if (x == 0 && y == 0) {
    std::memcpy(frame.pixels, picture.pixels, sizeof frame.pixels);
    return;
  }
  // Anywhere else only the part that lands inside the frame is copied.
  int64_t left = std::max<int64_t>(0, x);
  int64_t right = std::min<int64_t>(frameWidth, int64_t(x) + frameWidth);
  int64_t top = std::max<int64_t>(0, y);
  int64_t bottom = std::min<int64_t>(frameHeight, int64_t(y) + frameHeight);
  if (left >= right || top >= bottom) return;
  for (int64_t row = top; row < bottom; ++row) {
    const Color* source = picture.pixels + (row - y) * frameWidth + (left - x);
    std::memcpy(frame.pixels + row * frameWidth + left, source, size_t(right - left) * sizeof(Color));
  }
}

void drawPictureLattice(Framebuffer& frame, const Picture& picture, int32_t stride) {
  if (stride < 1) stride = 1;
  for (int32_t k = 0; k < framePixels; k += stride) frame.pixels[k] = picture.pixels[k];
}

void drawTickerBar(Framebuffer& frame) {
  // A white frame over columns left - 4 .. right - 3 of rows 584..599, and inside it a
  // dark fill over columns left - 2 .. right - 5 of rows 585..598; each pixel is written once.
  const int32_t frameLeft = barWindowLeft - 4, frameRight = barWindowRight - 3;
  const int32_t fillLeft = barWindowLeft - 2, fillRight = barWindowRight - 5;
  fillRow(frame, 584, frameLeft, frameRight, barFrameColor);
  for (int32_t y = 585; y <= 598; ++y) {
    fillRow(frame, y, frameLeft, fillLeft - 1, barFrameColor);
    fillRow(frame, y, fillLeft, fillRight, barFillColor);
    fillRow(frame, y, fillRight + 1, frameRight, barFrameColor);
  }
  fillRow(frame, 599, frameLeft, frameRight, barFrameColor);
}

void prepareCursor(CursorSprite& cursor, const uint8_t codes[cursorSize * cursorSize]) {
  for (int32_t i = 0; i < cursorSize * cursorSize; ++i)
    cursor.entries[i] = codes[i] < 4 ? cursorColors[codes[i]] : 0;
}

void drawCursor(Framebuffer& frame, const CursorSprite& cursor, int32_t x, int32_t y) {
  // Screen column 0 and row 0 are never drawn by the pointer.
  int64_t firstColumn = std::max<int64_t>(0, 1 - int64_t(x));
  int64_t lastColumn = std::min<int64_t>(cursorSize - 1, frameWidth - 1 - int64_t(x));
  int64_t firstRow = std::max<int64_t>(0, 1 - int64_t(y));
  int64_t lastRow = std::min<int64_t>(cursorSize - 1, frameHeight - 1 - int64_t(y));
  for (int64_t r = firstRow; r <= lastRow; ++r) {
    const Color* entries = cursor.entries + r * cursorSize;
    Color* row = frame.pixels + (y + r) * frameWidth;
    for (int64_t c = firstColumn; c <= lastColumn; ++c)
      if (entries[c] != 0) row[x + c] = entries[c];
  }
}
