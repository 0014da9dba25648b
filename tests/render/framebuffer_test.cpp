// Pictures, the ticker bar and the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/framebuffer.h"

namespace {

constexpr Color sentinel = 0xA5A5A5;

// The pointer, row by row.
constexpr uint8_t pointerCodes[cursorSize * cursorSize] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  //
    2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 0,  //
    2, 3, 3, 1, 1, 1, 1, 1, 1, 1, 2, 2, 0, 0,  //
    2, 3, 3, 3, 1, 1, 1, 1, 1, 2, 2, 0, 0, 0,  //
    2, 3, 3, 3, 3, 1, 1, 1, 2, 2, 0, 0, 0, 0,  //
    2, 3, 3, 3, 3, 3, 1, 2, 2, 0, 0, 0, 0, 0,  //
    2, 3, 3, 3, 3, 3, 2, 2, 0, 0, 0, 0, 0, 0,  //
    2, 3, 3, 3, 3, 2, 2, 0, 0, 0, 0, 0, 0, 0,  //
    2, 3, 3, 3, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 3, 3, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 3, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Frames live on the heap so that the address sanitizer sees any write past them.
std::unique_ptr<Framebuffer> filledFrame(Color color) {
  auto frame = std::make_unique<Framebuffer>();
  std::fill(std::begin(frame->pixels), std::end(frame->pixels), color);
  return frame;
}

Color at(const Framebuffer& frame, int32_t x, int32_t y) { return frame.pixels[y * frameWidth + x]; }

TEST(Cursor, CodesBecomeColours) {
  CursorSprite cursor;
  prepareCursor(cursor, pointerCodes);
  EXPECT_EQ(cursor.entries[0], 0x111111u);
  EXPECT_EQ(cursor.entries[cursorSize + 1], 0x777777u);
  EXPECT_EQ(cursor.entries[cursorSize + 2], 0xFFFFFFu);
  EXPECT_EQ(cursor.entries[cursorSize + 13], 0u);
}

TEST(Cursor, DrawsOnlyOpaqueEntriesInsideColumnsAndRowsFromOne) {
  CursorSprite cursor;
  prepareCursor(cursor, pointerCodes);
  struct Case {
    int32_t x, y;
  };
  for (Case c : {Case{0, 0}, Case{790, 590}, Case{-5, -7}, Case{-13, 300}, Case{799, 599}, Case{400, -13},
                 Case{-100, -100}, Case{800, 600}, Case{300, 200}}) {
    auto frame = filledFrame(sentinel);
    drawCursor(*frame, cursor, c.x, c.y);
    int32_t drawn = 0;
    for (int32_t y = 0; y < frameHeight; ++y)
      for (int32_t x = 0; x < frameWidth; ++x) {
        int32_t col = x - c.x;
        int32_t row = y - c.y;
        bool covered = x >= 1 && y >= 1 && col >= 0 && col < cursorSize && row >= 0 && row < cursorSize &&
                       cursor.entries[row * cursorSize + col] != 0;
        Color expected = covered ? cursor.entries[row * cursorSize + col] : sentinel;
        drawn += covered;
        ASSERT_EQ(at(*frame, x, y), expected) << "pointer at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
    if (c.x == 300) {
      EXPECT_EQ(drawn, 105);  // 14 + 13 + ... + 1
    }
  }
}

TEST(Cursor, CornersAndEdges) {
  CursorSprite cursor;
  prepareCursor(cursor, pointerCodes);
  auto frame = filledFrame(sentinel);
  drawCursor(*frame, cursor, 0, 0);
  EXPECT_EQ(at(*frame, 0, 0), sentinel);   // top row and left column fall on row 0 and column 0
  EXPECT_EQ(at(*frame, 5, 0), sentinel);
  EXPECT_EQ(at(*frame, 0, 5), sentinel);
  EXPECT_EQ(at(*frame, 1, 1), 0x777777u);  // the rest is drawn
  EXPECT_EQ(at(*frame, 2, 1), 0xFFFFFFu);
  EXPECT_EQ(at(*frame, 13, 1), sentinel);  // code 0 leaves the pixel

  frame = filledFrame(sentinel);
  drawCursor(*frame, cursor, 790, 590);
  EXPECT_EQ(at(*frame, 799, 590), 0x111111u);
  EXPECT_EQ(at(*frame, 790, 599), 0x111111u);
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(at(*frame, x, 591), sentinel) << x;  // no wrap into the next row
}

TEST(Picture, DecodesBottomUpBlueGreenRedFiles) {
  std::vector<uint8_t> file(pictureFileSize);
  for (uint32_t i = 0; i < pictureFileSize; ++i) file[i] = uint8_t(i * 7 + i / 2400);
  auto picture = std::make_unique<Picture>();
  decodePicture(file.data(), *picture);
  const Color* pixels = picture->pixels;
  EXPECT_EQ(pixels[599 * frameWidth] & 0xFF, file[54]);                      // blue of the bottom-left pixel
  EXPECT_EQ(pixels[799] >> 16, file[pictureFileSize - 1]);                    // red of the top-right pixel
  for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {123, 456}, {400, 1}}) {
    uint32_t j = 54 + ((599 - y) * frameWidth + x) * 3;
    Color expected = Color(file[j + 2]) << 16 | Color(file[j + 1]) << 8 | file[j];
    EXPECT_EQ(pixels[y * frameWidth + x], expected) << x << "," << y;
  }
}

TEST(Picture, DrawSetsEveryPixelAndNothingBeyond) {
  auto picture = std::make_unique<Picture>();
  for (int32_t i = 0; i < framePixels; ++i) picture->pixels[i] = Color(i) & 0xFFFFFF;
  struct Guarded {
    Color before[64];
    Framebuffer frame;
    Color after[64];
  };
  auto guarded = std::make_unique<Guarded>();
  std::fill(std::begin(guarded->before), std::end(guarded->before), sentinel);
  std::fill(std::begin(guarded->after), std::end(guarded->after), sentinel);
  drawPicture(guarded->frame, *picture, 0, 0);
  for (int32_t i = 0; i < framePixels; ++i) ASSERT_EQ(guarded->frame.pixels[i], picture->pixels[i]) << i;
  for (Color c : guarded->before) ASSERT_EQ(c, sentinel);
  for (Color c : guarded->after) ASSERT_EQ(c, sentinel);
}

TEST(Picture, DrawAwayFromTheCornerCopiesOnlyWhatLandsInTheFrame) {
  auto picture = std::make_unique<Picture>();
  for (int32_t i = 0; i < framePixels; ++i) picture->pixels[i] = Color(i) & 0xFFFFFF;
  auto frame = filledFrame(sentinel);
  drawPicture(*frame, *picture, 10, -5);
  EXPECT_EQ(at(*frame, 9, 0), sentinel);
  EXPECT_EQ(at(*frame, 10, 0), picture->pixels[5 * frameWidth]);
  EXPECT_EQ(at(*frame, 799, 594), picture->pixels[599 * frameWidth + 789]);
  EXPECT_EQ(at(*frame, 799, 595), sentinel);
  frame = filledFrame(sentinel);
  drawPicture(*frame, *picture, -900, 0);
  EXPECT_EQ(at(*frame, 0, 0), sentinel);
}

TEST(Frame, ClearAndTickerBar) {
  auto frame = filledFrame(sentinel);
  clearFramebuffer(*frame);
  for (Color c : frame->pixels) ASSERT_EQ(c, 0u);

  frame = filledFrame(sentinel);
  drawTickerBar(*frame);
  for (int32_t y = 0; y < frameHeight; ++y)
    for (int32_t x = 0; x < frameWidth; ++x) {
      Color expected = sentinel;
      if (y >= 584 && x >= 38 && x <= 762) expected = 0xFFFFFF;
      if (y >= 585 && y <= 598 && x >= 40 && x <= 760) expected = 0x001122;
      ASSERT_EQ(at(*frame, x, y), expected) << x << "," << y;
    }
}

}  // namespace
