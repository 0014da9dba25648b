// Blended triangles and the highlight rectangles, as pixel lists.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <utility>

#include "render/triangle.h"

namespace {

constexpr BlendColor highlight = 0x6E1E3CF0;
constexpr Color once = 0x0C1967;   // the highlight over black
constexpr Color twice = 0x1328A1;  // blended again over that

using Pixels = std::set<std::pair<int32_t, int32_t>>;

std::unique_ptr<Framebuffer> filledFrame(Color color) {
  auto frame = std::make_unique<Framebuffer>();
  std::fill(std::begin(frame->pixels), std::end(frame->pixels), color);
  return frame;
}

Color at(const Framebuffer& frame, int32_t x, int32_t y) { return frame.pixels[y * frameWidth + x]; }

// Over a black frame: every pixel of the rectangle once, the listed ones twice, nothing else.
void expectRectangle(const Framebuffer& frame, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     const Pixels& doubled) {
  for (int32_t y = 0; y < frameHeight; ++y)
    for (int32_t x = 0; x < frameWidth; ++x) {
      bool inside = x >= left && x <= right && y >= top && y <= bottom;
      Color expected = !inside ? 0 : doubled.count({x, y}) ? twice : once;
      ASSERT_EQ(at(frame, x, y), expected) << "pixel " << x << "," << y;
    }
}

// The pixels that differ from black.
Pixels covered(const Framebuffer& frame) {
  Pixels result;
  for (int32_t i = 0; i < framePixels; ++i)
    if (frame.pixels[i] != 0) result.insert({i % frameWidth, i / frameWidth});
  return result;
}

TEST(Blend, HighlightOverBlackWhiteAndItself) {
  auto frame = filledFrame(0xFFFFFF);
  fillBlendedTriangle(*frame, 10, 10, 20, 10, 20, 20, highlight);
  EXPECT_EQ(at(*frame, 18, 12), 0x9EABF8u);
  frame = filledFrame(0);
  fillBlendedTriangle(*frame, 10, 10, 20, 10, 20, 20, highlight);
  EXPECT_EQ(at(*frame, 18, 12), once);
  fillBlendedTriangle(*frame, 10, 10, 20, 10, 20, 20, highlight);
  EXPECT_EQ(at(*frame, 18, 12), twice);
  // A weight of 0 leaves the pixel.
  frame = filledFrame(0x123456);
  fillBlendedTriangle(*frame, 10, 10, 20, 10, 20, 20, 0x00FFFFFF);
  EXPECT_EQ(at(*frame, 18, 12), 0x123456u);
}

TEST(Highlight, MenuEntryDiagonalIsBlendedTwice) {
  auto frame = filledFrame(0);
  fillBlendedRectangle(*frame, 582, 8, 782, 18, highlight);
  expectRectangle(*frame, 582, 8, 782, 18,
                  {{602, 9}, {622, 10}, {642, 11}, {662, 12}, {682, 13}, {702, 14}, {722, 15}, {742, 16}, {762, 17}});
}

TEST(Highlight, CloseBoxDiagonalRoundsHalfToEven) {
  auto frame = filledFrame(0);
  fillBlendedRectangle(*frame, 0, 0, 12, 8, highlight);
  expectRectangle(*frame, 0, 0, 12, 8, {{2, 1}, {3, 2}, {4, 3}, {6, 4}, {8, 5}, {9, 6}, {10, 7}});
}

TEST(Highlight, ArrowButtonCoversItsRectangle) {
  auto frame = filledFrame(0);
  fillBlendedRectangle(*frame, 712, 182, 729, 198, highlight);
  int32_t doubled = 0;
  for (int32_t y = 182; y <= 198; ++y)
    for (int32_t x = 712; x <= 729; ++x) {
      ASSERT_TRUE(at(*frame, x, y) == once || at(*frame, x, y) == twice) << x << "," << y;
      doubled += at(*frame, x, y) == twice;
    }
  EXPECT_EQ(doubled, 15);  // one on each row from top + 1 to bottom - 1
  EXPECT_EQ(covered(*frame).size(), 18u * 17u);
}

TEST(Triangle, DegenerateShapes) {
  auto frame = filledFrame(0);
  fillBlendedTriangle(*frame, 0, 5, 100, 5, 50, 5, highlight);  // one row: the span from x2 to x1 after sorting
  Pixels row5;
  for (int32_t x = 0; x <= 50; ++x) row5.insert({x, 5});
  EXPECT_EQ(covered(*frame), row5);

  frame = filledFrame(0);
  fillBlendedTriangle(*frame, 300, 300, 300, 300, 300, 300, highlight);
  fillBlendedTriangle(*frame, 300, 100, 300, 200, 300, 150, highlight);  // zero width
  EXPECT_TRUE(covered(*frame).empty());
}

TEST(Triangle, ApexRowsStayUntouched) {
  auto frame = filledFrame(0);
  fillBlendedTriangle(*frame, 100, 100, 80, 120, 120, 120, highlight);
  Pixels pixels = covered(*frame);
  for (int32_t x = 0; x < frameWidth; ++x) EXPECT_FALSE(pixels.count({x, 100})) << x;
  EXPECT_TRUE(pixels.count({99, 101}) && pixels.count({101, 101}));
  for (int32_t x = 80; x <= 120; ++x) EXPECT_TRUE(pixels.count({x, 120})) << x;
}

TEST(Triangle, ClampedAtTheRightEdge) {
  auto frame = filledFrame(0);
  fillBlendedTriangle(*frame, 700, 10, 1000, 10, 1000, 30, highlight);
  fillBlendedTriangle(*frame, 600, 599, 1200, 599, 1200, 560, highlight);  // ends on the frame's last pixel
  EXPECT_EQ(at(*frame, 799, 10), once);
  EXPECT_EQ(at(*frame, 0, 11), 0u);
  EXPECT_EQ(at(*frame, 799, 599), once);
  // Vertices at the ends of the coordinate range are clamped, not overflowed.
  fillBlendedTriangle(*frame, INT_MIN, 300, INT_MAX, 300, 0, 310, highlight);
  EXPECT_EQ(at(*frame, 0, 300), once);
  EXPECT_EQ(at(*frame, 799, 300), once);
}

// Rows outside the frame are skipped but their edges still step, so the visible part matches
// the same triangle drawn lower or higher.
TEST(Triangle, RowsOffTheFrameKeepTheEdgesInPlace) {
  struct Case {
    int32_t x1, y1, x2, y2, x3, y3;  // reaching past row 0 or 599
    int32_t shift;                    // moves it wholly inside
  };
  for (Case c : {Case{3, -40, 91, -10, 37, 50, 60}, Case{10, -7, 300, -7, 151, 23, 40},
                 Case{500, 560, 437, 640, 711, 612, -100}, Case{0, 590, 99, 590, 33, 700, -200}}) {
    auto clipped = filledFrame(0);
    auto whole = filledFrame(0);
    fillBlendedTriangle(*clipped, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, highlight);
    fillBlendedTriangle(*whole, c.x1, c.y1 + c.shift, c.x2, c.y2 + c.shift, c.x3, c.y3 + c.shift, highlight);
    int32_t shown = 0;
    for (int32_t y = 0; y < frameHeight; ++y) {
      int32_t wholeRow = y + c.shift;
      for (int32_t x = 0; x < frameWidth; ++x) {
        Color expected = wholeRow >= 0 && wholeRow < frameHeight ? at(*whole, x, wholeRow) : 0;
        ASSERT_EQ(at(*clipped, x, y), expected) << "triangle from y " << c.y1 << ", pixel " << x << "," << y;
        shown += expected != 0;
      }
    }
    EXPECT_GT(shown, 0);
  }
}

}  // namespace
