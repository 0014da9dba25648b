// The bitmap font: its palette and strip, the text window's row colours, and the glyph and
// line drawing used by the text view and the ticker. Main thread only.
#include "render/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The first glyph row that is drawn over whatever the frame holds: above it, text goes
// only onto black pixels and so passes behind the picture's decoration.
constexpr int32_t shadedOverlapRows = 30;
// Ticker glyphs stop this many columns short of the window's right edge.
constexpr int32_t solidRightMargin = 6;

// Draws one glyph row's columns first..last (already clipped) in one colour at frame row
// row from column x; when onlyOverBlack, only onto pixels that are 0.
template <bool onlyOverBlack>
inline void drawInkRow(Color* row, int64_t x, const uint8_t* src, const FontPalette& palette, int32_t first,
                       int32_t last, Color color) {
  for (int32_t k = first; k <= last; ++k) {
    Color& dst = row[x + k];
    bool ink = palette.colors[src[k]] != 0;
    if constexpr (onlyOverBlack) ink = ink && dst == 0;
    if (ink) dst = color;
  }
}

bool glyphInStrip(int32_t glyph) { return glyph >= 0 && glyph <= fontStripWidth - glyphWidth; }

void drawShaded(Framebuffer& frame, const TextRenderer& text, int64_t x, int64_t y, int32_t glyph) {
  const TextWindow& window = text.window;
  // Clip the whole glyph once: columns and rows of the cell that fall inside the window.
  int64_t firstColumn = std::max<int64_t>(0, window.left - x);
  int64_t lastColumn = std::min<int64_t>(glyphWidth - 1, window.right - x);
  int64_t firstRow = std::max<int64_t>(0, window.top - y);
  int64_t lastRow = std::min<int64_t>(glyphHeight - 1, window.bottom - y);
  if (firstColumn > lastColumn || firstRow > lastRow || !glyphInStrip(glyph)) return;
  const bool onlyOverBlack = y < int64_t(window.top) + shadedOverlapRows;
  for (int64_t r = firstRow; r <= lastRow; ++r) {
    int64_t py = y + r;
    Color* row = frame.pixels + py * frameWidth;
    const uint8_t* src = text.strip.indices + r * fontStripWidth + glyph;
    Color color = text.rowColors.colors[py];
    if (onlyOverBlack)
      drawInkRow<true>(row, x, src, text.palette, int32_t(firstColumn), int32_t(lastColumn), color);
    else
      drawInkRow<false>(row, x, src, text.palette, int32_t(firstColumn), int32_t(lastColumn), color);
  }
}

}  // namespace

void prepareFont(TextRenderer& text, const uint8_t palette[fontPaletteFileSize],
                 const uint8_t bitmap[fontStripSize]) {
  for (int32_t i = 0; i < 256; ++i)
    text.palette.colors[i] = Color(palette[3 * i]) << 16 | Color(palette[3 * i + 1]) << 8 | Color(palette[3 * i + 2]);
  std::memcpy(text.strip.indices, bitmap, fontStripSize);
}

void buildRowColors(TextRenderer& text) {
  const TextWindow& window = text.window;
  int32_t level = 0;
  for (int32_t i = 0; i <= frameHeight; ++i) {
    if (window.top < i && i < window.top + 50) level += 5;
    if (window.bottom - 25 < i && i < window.bottom) level -= 10;
    // Red and green are scaled down slightly; a product that falls exactly halfway goes
    // up for red and down for green.
    double red = std::floor(level * 0.93 + 0.5);
    double green = std::ceil(level * 0.97 - 0.5);
    text.rowColors.colors[i] = Color(red) << 16 | Color(green) << 8 | Color(level);
  }
}

int32_t drawTextLine(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y, std::string_view line) {
  int64_t left = x;
  for (char c : line) {
    // Past the window's right edge every further glyph is clipped away whole.
    if (left > text.window.right) break;
    drawShaded(frame, text, left, y, glyphOffset(static_cast<uint8_t>(c)));
    left += glyphWidth;
  }
  return static_cast<int32_t>(line.size());
}

void drawGlyphShaded(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y, int32_t glyph) {
  drawShaded(frame, text, x, y, glyph);
}

void drawGlyphSolid(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y, int32_t glyph,
                    Color color) {
  const TextWindow& window = text.window;
  // Columns left..right - 7; rows are kept inside the frame.
  int64_t firstColumn = std::max<int64_t>(0, window.left - int64_t(x));
  int64_t lastColumn = std::min<int64_t>(glyphWidth - 1, window.right - solidRightMargin - 1 - int64_t(x));
  int64_t firstRow = std::max<int64_t>(0, -int64_t(y));
  int64_t lastRow = std::min<int64_t>(glyphHeight - 1, frameHeight - 1 - int64_t(y));
  if (firstColumn > lastColumn || firstRow > lastRow || !glyphInStrip(glyph)) return;
  for (int64_t r = firstRow; r <= lastRow; ++r) {
    Color* row = frame.pixels + (y + r) * frameWidth;
    const uint8_t* src = text.strip.indices + r * fontStripWidth + glyph;
    drawInkRow<false>(row, x, src, text.palette, int32_t(firstColumn), int32_t(lastColumn), color);
  }
}
