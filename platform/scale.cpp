// Whole-number scaling of the frame, for the backends that show it larger.
#include "platform/scale.h"

#include <cstring>

// The smaller of the two whole quotients is the scale, so the enlarged frame fits both ways. A 640
// x 480 frame in a 1920 x 1080 area gives 3 across and 2 down: scale 2, placed at (320, 60). An
// odd spare pixel falls to the right or bottom.
FramePlacement placeFrame(int32_t frameWidth, int32_t frameHeight, int32_t areaWidth, int32_t areaHeight) {
  // Past this test both quotients are at least 1 and no divisor is zero.
  if (frameWidth <= 0 || frameHeight <= 0 || areaWidth < frameWidth || areaHeight < frameHeight) return {0, 0, 0};
  int32_t across = areaWidth / frameWidth;
  int32_t down = areaHeight / frameHeight;
  int32_t scale = across < down ? across : down;
  return {scale, (areaWidth - scale * frameWidth) / 2, (areaHeight - scale * frameHeight) / 2};
}

int32_t windowScaleFor(int32_t frameWidth, int32_t frameHeight, int32_t usableWidth, int32_t usableHeight) {
  if (frameWidth <= 0 || frameHeight <= 0) return 1;
  // 90 % of the usable area, in whole pixels.
  int64_t roomWidth = int64_t(usableWidth) * 9 / 10;
  // Widened to 64 bits before the multiplication, as nine times a large size could overflow 32.
  int64_t roomHeight = int64_t(usableHeight) * 9 / 10;
  int64_t across = roomWidth / frameWidth;
  int64_t down = roomHeight / frameHeight;
  int64_t scale = across < down ? across : down;
  return scale < 1 ? 1 : int32_t(scale);
}

namespace {

// One frame row at line enlarged into its block of scale rows.
void enlargeRow(uint8_t* line, int32_t pitch, int32_t width, int32_t bytesPerPixel, int32_t scale) {
  const size_t rowBytes = size_t(width) * size_t(bytesPerPixel) * size_t(scale);
  // From the right end leftwards: pixel i goes to i * scale .. i * scale + scale - 1,
  // never onto a pixel not yet moved.
  if (bytesPerPixel == 4) {
    for (int32_t i = width - 1; i >= 0; --i) {
      // Copied out first, because the block of pixel 0 begins on pixel 0 itself.
      uint32_t pixel;
      std::memcpy(&pixel, line + size_t(i) * 4, 4);
      uint8_t* to = line + size_t(i) * size_t(scale) * 4;
      for (int32_t k = 0; k < scale; ++k) std::memcpy(to + size_t(k) * 4, &pixel, 4);
    }
  } else if (bytesPerPixel == 2) {
    for (int32_t i = width - 1; i >= 0; --i) {
      uint16_t pixel;
      std::memcpy(&pixel, line + size_t(i) * 2, 2);
      uint8_t* to = line + size_t(i) * size_t(scale) * 2;
      for (int32_t k = 0; k < scale; ++k) std::memcpy(to + size_t(k) * 2, &pixel, 2);
    }
  } else {
    for (int32_t i = width - 1; i >= 0; --i) {
      // Takes the remaining pixel sizes, such as 3 bytes; bytesPerPixel must not exceed the 4 held
      // here.
      uint8_t pixel[4];
      std::memcpy(pixel, line + size_t(i) * size_t(bytesPerPixel), size_t(bytesPerPixel));
      uint8_t* to = line + size_t(i) * size_t(scale) * size_t(bytesPerPixel);
      for (int32_t k = 0; k < scale; ++k)
        std::memcpy(to + size_t(k) * size_t(bytesPerPixel), pixel, size_t(bytesPerPixel));
    }
  }
  // Only rowBytes are copied, so padding between rows keeps its contents. The pitch must be at
  // least rowBytes, or the copies would overlap.
  for (int32_t k = 1; k < scale; ++k) std::memcpy(line + size_t(k) * size_t(pitch), line, rowBytes);
}

}  // namespace

void enlargeRows(uint8_t* firstByte, int32_t pitch, int32_t width, int32_t height, int32_t bytesPerPixel,
                 int32_t scale) {
  if (scale <= 1) return;
  // Each frame row owns scale surface rows, so the order of rows doesn't matter; the buffer must
  // hold height * scale rows.
  for (int32_t row = 0; row < height; ++row)
    enlargeRow(firstByte + size_t(row) * size_t(scale) * size_t(pitch), pitch, width, bytesPerPixel, scale);
}

int32_t copyChangedRows(const uint8_t* stage, int32_t stagePitch, uint8_t* firstByte, int32_t pitch, int32_t rowBytes,
                        int32_t height, uint8_t* changed) {
  int32_t count = 0;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* from = stage + size_t(row) * size_t(stagePitch);
    uint8_t* to = firstByte + size_t(row) * size_t(pitch);
    // Padding beyond rowBytes is neither compared nor copied.
    if (std::memcmp(from, to, size_t(rowBytes)) == 0) {
      changed[row] = 0;
    } else {
      std::memcpy(to, from, size_t(rowBytes));
      changed[row] = 1;
      ++count;
    }
  }
  return count;
}

int32_t frameCoordinate(int32_t areaPosition, int32_t origin, int32_t scale, int32_t frameSize) {
  // placeFrame can report scale 0, which would divide by zero below.
  if (scale < 1) scale = 1;
  int32_t offset = areaPosition - origin;
  // Floor division, so the column just left of the frame maps to -1, then to 0.
  int32_t value = offset >= 0 ? offset / scale : -((-offset + scale - 1) / scale);
  // With origin 10 and scale 3, position 15 gives pixel 1, while position 6 gives -2 and is held
  // at 0.
  if (value < 0) return 0;
  if (value >= frameSize) return frameSize - 1;
  return value;
}
