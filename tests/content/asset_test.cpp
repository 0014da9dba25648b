// The font and interface picture as the program carries them: what the text
// drawing, the menu's hit tests and the text window rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/embedded.h"

namespace {

constexpr int cellWidth = 9;
constexpr int cellHeight = 12;
constexpr int stripWidth = 2048;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

EmbeddedData asset(const char* name) {
  EmbeddedData data = findEmbeddedData(name);
  EXPECT_NE(data.bytes, nullptr) << name;
  return data;
}

// Pixel (x, y) of an 800 x 600 bottom-up 24-bit bitmap, y from the top.
Rgb picturePixel(const EmbeddedData& bmp, int x, int y) {
  const uint8_t* p = bmp.bytes + 54 + ((599 - y) * 800 + x) * 3;
  return {p[2], p[1], p[0]};
}

bool isBlack(Rgb c) { return c == Rgb{0, 0, 0}; }

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bitmap = asset("font_bitmap.bin");
    palette = asset("font_palette.bin");
    ASSERT_EQ(bitmap.size, uint32_t(stripWidth * cellHeight));
    ASSERT_EQ(palette.size, 768u);
  }
  bool ink(int code, int row, int column) const {
    return bitmap.bytes[row * stripWidth + (code - 32) * cellWidth + column] != 0;
  }
  int inkCount(int code) const {
    int n = 0;
    for (int r = 0; r < cellHeight; ++r)
      for (int k = 0; k < cellWidth; ++k) n += ink(code, r, k);
    return n;
  }
  EmbeddedData bitmap{}, palette{};
};

TEST_F(FontTest, OnlyBlackAndWhiteIndicesAreUsed) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(palette.bytes[i], 0) << i;
    EXPECT_EQ(palette.bytes[3 * 255 + i], 255) << i;
  }
  for (uint32_t i = 0; i < bitmap.size; ++i) {
    uint8_t index = bitmap.bytes[i];
    ASSERT_TRUE(index == 0 || index == 255) << "byte " << i << " holds " << int(index);
  }
  for (int row = 0; row < cellHeight; ++row)
    for (int x = 2016; x < stripWidth; ++x) ASSERT_EQ(bitmap.bytes[row * stripWidth + x], 0) << x;
}

TEST_F(FontTest, BlankAndFullCells) {
  EXPECT_EQ(inkCount(32), 0);
  EXPECT_EQ(inkCount(255), 0);
  EXPECT_EQ(inkCount(0xDB), cellWidth * cellHeight);
}

TEST_F(FontTest, HalfBlocksAreExactAndComplementary) {
  for (int r = 0; r < cellHeight; ++r) {
    for (int k = 0; k < cellWidth; ++k) {
      EXPECT_EQ(ink(0xDF, r, k), r <= 5) << r << "," << k;
      EXPECT_EQ(ink(0xDC, r, k), r >= 6) << r << "," << k;
      EXPECT_NE(ink(0xDD, r, k), ink(0xDE, r, k)) << r << "," << k;
      EXPECT_EQ(ink(0xDD, r, k), ink(0xDD, 0, k)) << r << "," << k;  // whole columns
    }
  }
  EXPECT_TRUE(ink(0xDD, 0, 0));
  EXPECT_TRUE(ink(0xDE, 0, cellWidth - 1));
}

TEST_F(FontTest, ShadesHaveTheirInkRatioAndTileWithoutASeam) {
  struct Case {
    int code;
    double ratio;
  };
  for (Case c : {Case{0xB0, 0.25}, Case{0xB1, 0.50}, Case{0xB2, 0.75}}) {
    SCOPED_TRACE(c.code);
    EXPECT_NEAR(inkCount(c.code) / double(cellWidth * cellHeight), c.ratio, 0.03);
    // Equal neighbours across the cell's right edge (column 8 against the next cell's
    // column 0) are no more frequent than across any column boundary inside it: no
    // stripe shows where cells meet. Likewise for the bottom edge against the top row.
    int worstInside = 0;
    for (int k = 0; k + 1 < cellWidth; ++k) {
      int equal = 0;
      for (int r = 0; r < cellHeight; ++r) equal += ink(c.code, r, k) == ink(c.code, r, k + 1);
      worstInside = std::max(worstInside, equal);
    }
    int acrossEdge = 0;
    for (int r = 0; r < cellHeight; ++r) acrossEdge += ink(c.code, r, cellWidth - 1) == ink(c.code, r, 0);
    EXPECT_LE(acrossEdge, worstInside);
    int worstRows = 0;
    for (int r = 0; r + 1 < cellHeight; ++r) {
      int equal = 0;
      for (int k = 0; k < cellWidth; ++k) equal += ink(c.code, r, k) == ink(c.code, r + 1, k);
      worstRows = std::max(worstRows, equal);
    }
    int acrossBottom = 0;
    for (int k = 0; k < cellWidth; ++k) acrossBottom += ink(c.code, cellHeight - 1, k) == ink(c.code, 0, k);
    EXPECT_LE(acrossBottom, worstRows);
  }
}

TEST_F(FontTest, BoxLinesMeetTheirNeighboursAtTheCellEdges) {
  // Arms (up, down, left, right): 0 none, 1 single (column 4, row 5), 2 double (one pixel
  // either side). Each arm must reach its edge on exactly those pixels.
  struct Case {
    int code;
    int arms[4];
  };
  const Case cases[] = {
      {0xB3, {1, 1, 0, 0}}, {0xC4, {0, 0, 1, 1}}, {0xC5, {1, 1, 1, 1}}, {0xDA, {0, 1, 0, 1}},
      {0xD9, {1, 0, 1, 0}}, {0xBA, {2, 2, 0, 0}}, {0xCD, {0, 0, 2, 2}}, {0xCE, {2, 2, 2, 2}},
      {0xC9, {0, 2, 0, 2}}, {0xBC, {2, 0, 2, 0}}, {0xB5, {1, 1, 2, 0}}, {0xB6, {2, 2, 1, 0}},
      {0xD1, {0, 1, 2, 2}}, {0xD7, {2, 2, 1, 1}}, {0xD8, {1, 1, 2, 2}}, {0xCA, {2, 0, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    for (int side = 0; side < 4; ++side) {
      bool vertical = side < 2;
      int edge = side == 0 ? 0 : side == 1 ? cellHeight - 1 : side == 2 ? 0 : cellWidth - 1;
      int length = vertical ? cellWidth : cellHeight;
      int centre = vertical ? 4 : 5;
      for (int i = 0; i < length; ++i) {
        bool lit = vertical ? ink(c.code, edge, i) : ink(c.code, i, edge);
        bool wanted = c.arms[side] == 1 ? i == centre : c.arms[side] == 2 ? (i == centre - 1 || i == centre + 1) : false;
        EXPECT_EQ(lit, wanted) << "side " << side << " pixel " << i;
      }
    }
  }
}

TEST_F(FontTest, LettersKeepTheirDescendersAndAccents) {
  auto rowHasInk = [&](int code, int row) {
    for (int k = 0; k < cellWidth; ++k)
      if (ink(code, row, k)) return true;
    return false;
  };
  for (int code : {'g', 'j', 'p', 'q', 'y'}) EXPECT_TRUE(rowHasInk(code, cellHeight - 1)) << char(code);
  for (int code : {0x90, 0x8E, 0x8F, 0xA5}) EXPECT_TRUE(rowHasInk(code, 0) || rowHasInk(code, 1)) << code;  // É Ä Å Ñ
  for (int code = 33; code < 255; ++code) {
    if (code >= 0xB0 && code <= 0xDF) continue;
    EXPECT_GT(inkCount(code), 0) << code;
    for (int r = 0; r < cellHeight; ++r) EXPECT_FALSE(ink(code, r, 8)) << code;  // column 8 is the gap
  }
}

class InterfacePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp = asset("interface.bmp");
    ASSERT_EQ(bmp.size, 1440054u);
  }
  Rgb at(int x, int y) const { return picturePixel(bmp, x, y); }
  EmbeddedData bmp{};
};

TEST_F(InterfacePictureTest, TextWindowInteriorIsBlack) {
  for (int y = 197; y <= 579; ++y)
    for (int x = 42; x <= 761; ++x) ASSERT_TRUE(isBlack(at(x, y))) << x << "," << y;
}

TEST_F(InterfacePictureTest, DecorationAndRightBorderHideTextNearTheTop) {
  // Text above row 215 is drawn only onto black pixels: the decoration (rows 185 to 196)
  // and the right border (columns 762 to 765) must have none.
  for (int y = 185; y <= 196; ++y)
    for (int x = 42; x <= 765; ++x) ASSERT_FALSE(isBlack(at(x, y))) << x << "," << y;
  for (int y = 185; y <= 579; ++y)
    for (int x = 762; x <= 765; ++x) ASSERT_FALSE(isBlack(at(x, y))) << x << "," << y;
}

TEST_F(InterfacePictureTest, MenuLabelsStayInsideTheirEntries) {
  // The generator letters the menu in two colours used nowhere else in the picture.
  const Rgb keyColor{255, 181, 67};
  const Rgb labelColor{213, 229, 253};
  const int tops[11] = {8, 20, 32, 43, 54, 66, 77, 89, 100, 112, 123};
  int keyPixels[11] = {}, labelPixels[11] = {};
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      Rgb c = at(x, y);
      if (!(c == keyColor) && !(c == labelColor)) continue;
      int entry = -1;
      for (int n = 0; n < 11; ++n)
        if (tops[n] <= y && y <= tops[n] + 10) entry = n;
      ASSERT_GE(entry, 0) << "menu lettering outside every entry at " << x << "," << y;
      ASSERT_TRUE(582 < x && x < 782) << "menu lettering beside the entries at " << x << "," << y;
      (c == keyColor ? keyPixels : labelPixels)[entry]++;
    }
  }
  for (int n = 0; n < 11; ++n) {
    EXPECT_GT(keyPixels[n], 0) << "entry " << n + 1;
    EXPECT_GT(labelPixels[n], 0) << "entry " << n + 1;
  }
}

TEST_F(InterfacePictureTest, ButtonsAreDrawnWhereTheirHitAreasAre) {
  struct Box {
    int x0, y0, x1, y1;
  };
  for (Box b : {Box{0, 0, 9, 9}, Box{712, 182, 728, 196}, Box{739, 182, 755, 196}})
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x) ASSERT_FALSE(isBlack(at(x, y))) << x << "," << y;
}

TEST(SplashPictureTest, IsAFullPicture) {
  EmbeddedData bmp = asset("splash.bmp");
  ASSERT_EQ(bmp.size, 1440054u);
  // Title art, not a blank: a good share of the pixels is lit.
  int lit = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) lit += !isBlack(picturePixel(bmp, x, y));
  EXPECT_GT(lit, 400000);
}

}  // namespace
