// The row colours and the shaded and solid glyphs, on a small font built here.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/font.h"

namespace {

constexpr Color sentinel = 0xA5A5A5;
constexpr Color border = 0x404040;
constexpr uint8_t inkIndex = 7;
constexpr uint8_t paperIndex = 9;  // a nonzero index whose colour is 0: not ink
constexpr uint8_t fullBlock = 219;
constexpr uint8_t patterned = 'A';

// Ink of the patterned glyph: a diagonal stripe that shows rows and columns apart.
bool patternInk(int32_t row, int32_t column) { return (row * 2 + column) % 5 == 0; }

std::unique_ptr<TextRenderer> makeText() {
  auto text = std::make_unique<TextRenderer>();
  uint8_t palette[fontPaletteFileSize] = {};
  palette[3 * inkIndex] = 0x12;
  palette[3 * inkIndex + 1] = 0x34;
  palette[3 * inkIndex + 2] = 0x56;
  std::vector<uint8_t> bitmap(fontStripSize, paperIndex);
  for (int32_t r = 0; r < glyphHeight; ++r)
    for (int32_t k = 0; k < glyphWidth; ++k) {
      bitmap[r * fontStripWidth + glyphOffset(fullBlock) + k] = inkIndex;
      if (patternInk(r, k)) bitmap[r * fontStripWidth + glyphOffset(patterned) + k] = inkIndex;
    }
  prepareFont(*text, palette, bitmap.data());
  text->window = {42, 765, 185, 579};
  buildRowColors(*text);
  return text;
}

std::unique_ptr<Framebuffer> filledFrame(Color color) {
  auto frame = std::make_unique<Framebuffer>();
  std::fill(std::begin(frame->pixels), std::end(frame->pixels), color);
  return frame;
}

Color at(const Framebuffer& frame, int32_t x, int32_t y) { return frame.pixels[y * frameWidth + x]; }

TEST(Font, PaletteAndStripComeFromTheAssetBytes) {
  auto text = makeText();
  EXPECT_EQ(text->palette.colors[inkIndex], 0x123456u);
  EXPECT_EQ(text->palette.colors[paperIndex], 0u);
  EXPECT_EQ(text->strip.indices[11 * fontStripWidth + glyphOffset(fullBlock) + 8], inkIndex);
  EXPECT_EQ(glyphOffset(31), 0);
  EXPECT_EQ(glyphOffset(255), 2007);
}

TEST(RowColors, FadeInBelowTheTopAndOutAboveTheBottom) {
  auto text = makeText();
  struct Case {
    int32_t row;
    Color color;
  };
  for (Case c : {Case{0, 0}, Case{185, 0}, Case{186, 0x050505}, Case{195, 0x2F3032},  // level 50: red 46.5 up, green 48.5 down
                 Case{210, 0x74797D}, Case{215, 0x8C9196},                          // level 150: red 139.5 up, green 145.5 down
                 Case{234, 0xE4EEF5}, Case{554, 0xE4EEF5}, Case{555, 0xDBE4EB}, Case{578, 0x050505},
                 Case{579, 0x050505}, Case{600, 0x050505}})
    EXPECT_EQ(text->rowColors.colors[c.row], c.color) << "row " << c.row;
  for (int32_t row = 234; row <= 554; ++row) ASSERT_EQ(text->rowColors.colors[row], 0xE4EEF5u) << row;
}

// Ink colour of a fully drawn glyph pixel on row y: the row's colour.
TEST(ShadedGlyph, NearTheTopOnlyBlackPixelsTakeInk) {
  auto text = makeText();
  for (int32_t y : {214, 215}) {
    auto frame = filledFrame(0);
    for (int32_t row = 185; row <= 579; ++row)
      for (int32_t x = 762; x <= 765; ++x) frame->pixels[row * frameWidth + x] = border;
    frame->pixels[(y + 3) * frameWidth + 759] = sentinel;  // a speck of decoration inside the glyph
    drawGlyphShaded(*frame, *text, 758, y, glyphOffset(fullBlock));
    bool overBlackOnly = y == 214;
    for (int32_t row = y - 1; row <= y + glyphHeight; ++row)
      for (int32_t x = 757; x <= 770; ++x) {
        bool inGlyph = row >= y && row < y + glyphHeight && x >= 758 && x <= 765;
        Color before = x >= 762 && x <= 765 ? border : 0;
        if (row == y + 3 && x == 759) before = sentinel;
        Color expected = before;
        if (inGlyph && (!overBlackOnly || before == 0)) expected = text->rowColors.colors[row];
        ASSERT_EQ(at(*frame, x, row), expected) << "glyph at y " << y << ", pixel " << x << "," << row;
      }
  }
}

TEST(ShadedGlyph, ClipsToTheWindowPixelByPixel) {
  auto text = makeText();
  struct Case {
    int32_t x, y;
    int32_t firstColumn, lastColumn, firstRow, lastRow;  // the screen pixels expected to change
  };
  // Lower down, over a non-black frame, every drawn pixel shows.
  for (Case c : {Case{760, 300, 760, 765, 300, 311}, Case{36, 300, 42, 44, 300, 311}, Case{42, 575, 42, 50, 575, 579},
                 Case{400, 570, 400, 408, 570, 579}, Case{-9, 300, 0, -1, 0, -1}, Case{766, 300, 0, -1, 0, -1},
                 Case{100, 580, 0, -1, 0, -1}}) {
    auto frame = filledFrame(sentinel);
    drawGlyphShaded(*frame, *text, c.x, c.y, glyphOffset(fullBlock));
    for (int32_t y = 0; y < frameHeight; ++y)
      for (int32_t x = 0; x < frameWidth; ++x) {
        bool drawn = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
        ASSERT_EQ(at(*frame, x, y), drawn ? text->rowColors.colors[y] : sentinel)
            << "glyph at " << c.x << "," << c.y << ", pixel " << x << "," << y;
      }
  }
}

TEST(ShadedGlyph, TopRowsClippedAndRow185StaysBlack) {
  auto text = makeText();
  auto frame = filledFrame(0);
  drawGlyphShaded(*frame, *text, 100, 175, glyphOffset(fullBlock));
  for (int32_t x = 100; x <= 108; ++x) {
    EXPECT_EQ(at(*frame, x, 185), 0u);
    EXPECT_EQ(at(*frame, x, 186), 0x050505u);
    EXPECT_EQ(at(*frame, x, 187), 0u);
  }
  int32_t changed = 0;
  for (Color c : frame->pixels) changed += c != 0;
  EXPECT_EQ(changed, 9);
}

TEST(ShadedGlyph, InkFollowsTheStripRowByRow) {
  auto text = makeText();
  auto frame = filledFrame(sentinel);
  drawGlyphShaded(*frame, *text, 300, 400, glyphOffset(patterned));
  for (int32_t r = -1; r <= glyphHeight; ++r)
    for (int32_t k = -1; k <= glyphWidth; ++k) {
      bool ink = r >= 0 && r < glyphHeight && k >= 0 && k < glyphWidth && patternInk(r, k);
      ASSERT_EQ(at(*frame, 300 + k, 400 + r), ink ? text->rowColors.colors[400 + r] : sentinel) << k << "," << r;
    }
}

TEST(TextLine, ControlCharactersAreBlankButAdvance) {
  auto text = makeText();
  auto frame = filledFrame(sentinel);
  const char line[] = "\x01 \xDB\x1F";
  EXPECT_EQ(drawTextLine(*frame, *text, 42, 300, std::string_view(line, 4)), 4);
  for (int32_t x = 40; x <= 80; ++x) {
    bool drawn = x >= 60 && x <= 68;  // the block is the third cell
    ASSERT_EQ(at(*frame, x, 305), drawn ? text->rowColors.colors[305] : sentinel) << x;
  }
  EXPECT_EQ(drawTextLine(*frame, *text, 42, 300, ""), 0);
}

TEST(TextLine, ALineLongerThanTheWindowIsClippedAndCountedWhole) {
  auto text = makeText();
  auto frame = filledFrame(sentinel);
  std::string line(100, char(fullBlock));
  EXPECT_EQ(drawTextLine(*frame, *text, 42, 300, line), 100);
  for (int32_t x = 0; x < frameWidth; ++x)
    ASSERT_EQ(at(*frame, x, 300), x >= 42 && x <= 765 ? text->rowColors.colors[300] : sentinel) << x;
  frame = filledFrame(sentinel);
  EXPECT_EQ(drawTextLine(*frame, *text, 2147483600, 300, line), 100);  // far off to the right: nothing
  for (Color c : frame->pixels) ASSERT_EQ(c, sentinel);
}

// A line draws exactly what its glyphs drawn one by one, 9 columns apart, would draw:
// over a speckled frame, in both modes, with cells cut at every edge of the window, and
// with windows that reach past the frame.
TEST(TextLine, MatchesItsGlyphsDrawnOneByOne) {
  auto text = makeText();
  std::string line;
  uint32_t seed = 7;
  for (int32_t i = 0; i < 95; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const char pick[] = {char(fullBlock), char(patterned), ' ', '\x05', char(fullBlock)};
    line += pick[seed >> 29 & 3 ? (seed >> 24) % 5 : 0];
  }
  struct Case {
    TextWindow window;
    int32_t x, y;
    size_t length;
  };
  const TextWindow issue = {42, 765, 185, 579};
  const TextWindow wide = {0, 799, 0, 599};
  const TextWindow past = {-10, 900, -5, 700};
  for (Case c : {Case{issue, 42, 186, 80}, Case{issue, 42, 175, 80}, Case{issue, 36, 214, 95}, Case{issue, 30, 215, 95},
                 Case{issue, -300, 300, 95}, Case{issue, 700, 578, 95}, Case{issue, 760, 400, 3}, Case{issue, 44, 300, 1},
                 Case{issue, 766, 300, 5}, Case{issue, 33, 300, 1}, Case{wide, -4, -3, 95}, Case{wide, 0, 590, 95},
                 Case{past, -7, 20, 95}, Case{past, 5, -8, 95}, Case{past, 1, 594, 95}}) {
    text->window = c.window;
    auto lineFrame = filledFrame(0);
    for (int32_t i = 0; i < framePixels; i += 7) lineFrame->pixels[i] = sentinel;
    auto glyphFrame = std::make_unique<Framebuffer>(*lineFrame);
    std::string_view part(line.data(), c.length);
    EXPECT_EQ(drawTextLine(*lineFrame, *text, c.x, c.y, part), int32_t(c.length));
    for (size_t i = 0; i < part.size(); ++i)
      drawGlyphShaded(*glyphFrame, *text, c.x + int32_t(i) * glyphWidth, c.y, glyphOffset(uint8_t(part[i])));
    for (int32_t i = 0; i < framePixels; ++i)
      ASSERT_EQ(lineFrame->pixels[i], glyphFrame->pixels[i])
          << "line at " << c.x << "," << c.y << ", pixel " << i % frameWidth << "," << i / frameWidth;
  }
}

TEST(SolidGlyph, ClippedToColumns42To758Only) {
  auto text = makeText();
  struct Case {
    int32_t x, y;
    int32_t firstColumn, lastColumn, firstRow, lastRow;
  };
  for (Case c : {Case{752, 587, 752, 758, 587, 598}, Case{36, 587, 42, 44, 587, 598}, Case{300, 10, 300, 308, 10, 21},
                 Case{-1, 587, 0, -1, 0, -1}, Case{759, 587, 0, -1, 0, -1},
                 // Rows outside the frame are skipped.
                 Case{300, 595, 300, 308, 595, 599}, Case{300, -4, 300, 308, 0, 7}}) {
    auto frame = filledFrame(sentinel);
    drawGlyphSolid(*frame, *text, c.x, c.y, glyphOffset(fullBlock), 0x00FF00);
    for (int32_t y = 0; y < frameHeight; ++y)
      for (int32_t x = 0; x < frameWidth; ++x) {
        bool drawn = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
        ASSERT_EQ(at(*frame, x, y), drawn ? 0x00FF00u : sentinel)
            << "glyph at " << c.x << "," << c.y << ", pixel " << x << "," << y;
      }
  }
}

TEST(SolidGlyph, PaperAndOffsetsOutsideTheStripDrawNothing) {
  auto text = makeText();
  auto frame = filledFrame(sentinel);
  drawGlyphSolid(*frame, *text, 300, 100, glyphOffset(' '), 0x00FF00);
  drawGlyphSolid(*frame, *text, 300, 100, fontStripWidth - glyphWidth + 1, 0x00FF00);
  drawGlyphSolid(*frame, *text, 300, 100, -1, 0x00FF00);
  drawGlyphShaded(*frame, *text, 300, 300, 1 << 30);
  for (Color c : frame->pixels) ASSERT_EQ(c, sentinel);
}

}  // namespace
