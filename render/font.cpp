// The bitmap font: its palette and strip, the text window's row colours, and the glyph and
// line drawing used by the text view and the ticker. Main thread only.
//
// Glyphs are drawn a row at a time from 9-bit ink masks: the clip to the window is worked
// out once per glyph and folded into the masks, so the inner loop is a masked store of
// nine pixels with no branch.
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
constexpr uint32_t fullRow = (1u << glyphWidth) - 1;

// The four pixel selections of a 4-bit ink mask, lowest bit first.
struct LaneMasks {
  uint32_t lanes[16][4];
};

constexpr LaneMasks makeLaneMasks() {
  LaneMasks masks{};
  for (uint32_t m = 0; m < 16; ++m)
    for (uint32_t k = 0; k < 4; ++k) masks.lanes[m][k] = (m >> k & 1) ? 0xFFFFFFFFu : 0;
  return masks;
}

constexpr LaneMasks laneMasks = makeLaneMasks();

// The ink of strip row r, columns glyph .. glyph + 8, as bits 0..8.
inline uint32_t inkRow(const FontInk& ink, int32_t r, int32_t glyph) {
  uint32_t word;
  std::memcpy(&word, &ink.bits[r][glyph >> 3], sizeof word);
  return word >> (glyph & 7) & fullRow;
}

// Bits first..last of a glyph row.
inline uint32_t columnMask(int64_t first, int64_t last) {
  return (fullRow >> (glyphWidth - 1 - last)) & ~((1u << first) - 1);
}

// Four pixels as one value.
typedef uint32_t Lanes __attribute__((vector_size(16)));

// Nine pixels from dst, every one inside the frame row, take the colour where their ink
// bit is set (bits outside the clip are 0); onlyOverBlack also requires the pixel to be 0.
// All nine are read before any is written.
template <bool onlyOverBlack>
inline void storeRow(Color* dst, uint32_t ink, Color color) {
  Lanes low, high, selectLow, selectHigh;
  std::memcpy(&low, dst, sizeof low);
  std::memcpy(&high, dst + 4, sizeof high);
  Color last = dst[8];
  std::memcpy(&selectLow, laneMasks.lanes[ink & 15], sizeof selectLow);
  std::memcpy(&selectHigh, laneMasks.lanes[ink >> 4 & 15], sizeof selectHigh);
  bool lastInk = ink >> 8;
  if constexpr (onlyOverBlack) {
    selectLow &= Lanes(low == 0);
    selectHigh &= Lanes(high == 0);
    lastInk = lastInk && last == 0;
  }
  Lanes colors = Lanes{} + color;
  low = (low & ~selectLow) | (colors & selectLow);
  high = (high & ~selectHigh) | (colors & selectHigh);
  std::memcpy(dst, &low, sizeof low);
  std::memcpy(dst + 4, &high, sizeof high);
  dst[8] = lastInk ? color : last;
}

// Pixel by pixel, for a glyph whose cell reaches past the frame's left or right edge.
template <bool onlyOverBlack>
inline void storeRowClipped(Color* row, int64_t x, uint32_t ink, Color color) {
  for (int32_t k = 0; k < glyphWidth; ++k) {
    Color& dst = row[x + k];
    if ((ink >> k & 1) && (!onlyOverBlack || dst == 0)) dst = color;
  }
}

// Rows firstRow..lastRow of the glyph at (x, y), inside the frame, columns limited to the
// clip mask; each row in its colour from rowColors, or all in one colour when rowColors is
// null.
template <bool onlyOverBlack>
void drawGlyphRows(Framebuffer& frame, const FontInk& ink, int64_t x, int64_t y, int32_t glyph, int64_t firstRow,
                   int64_t lastRow, uint32_t clip, const Color* rowColors, Color color) {
  bool insideRow = x >= 0 && x + glyphWidth <= frameWidth;
  for (int64_t r = firstRow; r <= lastRow; ++r) {
    int64_t py = y + r;
    Color* row = frame.pixels + py * frameWidth;
    uint32_t bits = inkRow(ink, int32_t(r), glyph) & clip;
    Color c = rowColors ? rowColors[py] : color;
    if (insideRow)
      storeRow<onlyOverBlack>(row + x, bits, c);
    else
      storeRowClipped<onlyOverBlack>(row, x, bits, c);
  }
}

constexpr int64_t ceilDivide(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Glyphs of one line that can show at once: cells 9 apart meeting a span of at most 800
// columns.
constexpr int32_t maxVisible = (frameWidth + glyphWidth - 1 + glyphWidth - 1) / glyphWidth;

// The visible glyphs of a line, clipped: only the first and the last can be cut.
struct LineRun {
  Framebuffer& frame;
  const FontInk& ink;
  const Color* rowColors;
  int64_t y;
  int64_t firstRow, lastRow;
  int64_t firstX, lastX;
  uint32_t firstClip, lastClip;
  const int32_t* offsets;
  int32_t visible;
};

// A glyph row at column x, clipped by the mask; cells reaching past the frame's edges go
// pixel by pixel.
template <bool onlyOverBlack>
inline void storeEdgeRow(Color* row, int64_t x, uint32_t ink, Color color) {
  if (x >= 0 && x + glyphWidth <= frameWidth)
    storeRow<onlyOverBlack>(row + x, ink, color);
  else
    storeRowClipped<onlyOverBlack>(row, x, ink, color);
}

template <bool onlyOverBlack>
void drawLineRows(const LineRun& run) {
  for (int64_t r = run.firstRow; r <= run.lastRow; ++r) {
    int64_t py = run.y + r;
    Color* row = run.frame.pixels + py * frameWidth;
    Color color = run.rowColors[py];
    int32_t glyphRow = int32_t(r);
    storeEdgeRow<onlyOverBlack>(row, run.firstX, inkRow(run.ink, glyphRow, run.offsets[0]) & run.firstClip, color);
    // Every glyph between the first and the last lies wholly inside the window.
    Color* dst = row + run.firstX + glyphWidth;
    for (int32_t i = 1; i < run.visible - 1; ++i, dst += glyphWidth)
      storeRow<onlyOverBlack>(dst, inkRow(run.ink, glyphRow, run.offsets[i]), color);
    if (run.visible > 1)
      storeEdgeRow<onlyOverBlack>(row, run.lastX, inkRow(run.ink, glyphRow, run.offsets[run.visible - 1]) & run.lastClip,
                                  color);
  }
}

bool glyphInStrip(int32_t glyph) { return glyph >= 0 && glyph <= fontStripWidth - glyphWidth; }

void drawShaded(Framebuffer& frame, const TextRenderer& text, int64_t x, int64_t y, int32_t glyph) {
  const TextWindow& window = text.window;
  // The columns and rows of the cell that fall inside the window.
  int64_t firstColumn = std::max<int64_t>(0, window.left - x);
  int64_t lastColumn = std::min<int64_t>(glyphWidth - 1, window.right - x);
  int64_t firstRow = std::max<int64_t>(0, window.top - y);
  int64_t lastRow = std::min<int64_t>(glyphHeight - 1, window.bottom - y);
  // The frame's bounds too, in case the window reaches past them.
  firstColumn = std::max(firstColumn, -x);
  lastColumn = std::min(lastColumn, frameWidth - 1 - x);
  firstRow = std::max(firstRow, -y);
  lastRow = std::min(lastRow, frameHeight - 1 - y);
  if (firstColumn > lastColumn || firstRow > lastRow || !glyphInStrip(glyph)) return;
  uint32_t clip = columnMask(firstColumn, lastColumn);
  if (y < int64_t(window.top) + shadedOverlapRows)
    drawGlyphRows<true>(frame, text.ink, x, y, glyph, firstRow, lastRow, clip, text.rowColors.colors, 0);
  else
    drawGlyphRows<false>(frame, text.ink, x, y, glyph, firstRow, lastRow, clip, text.rowColors.colors, 0);
}

}  // namespace

void prepareFont(TextRenderer& text, const uint8_t palette[fontPaletteFileSize],
                 const uint8_t bitmap[fontStripSize]) {
  for (int32_t i = 0; i < 256; ++i)
    text.palette.colors[i] = Color(palette[3 * i]) << 16 | Color(palette[3 * i + 1]) << 8 | Color(palette[3 * i + 2]);
  std::memcpy(text.strip.indices, bitmap, fontStripSize);
  prepareGlyphInk(text);
}

void prepareGlyphInk(TextRenderer& text) {
  // A pixel is ink where its palette colour is not 0; the colour itself is never drawn.
  std::memset(text.ink.bits, 0, sizeof text.ink.bits);
  for (int32_t r = 0; r < glyphHeight; ++r)
    for (int32_t x = 0; x < fontStripWidth; ++x)
      if (text.palette.colors[text.strip.indices[r * fontStripWidth + x]] != 0)
        text.ink.bits[r][x >> 3] |= uint8_t(1u << (x & 7));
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
  const int32_t count = static_cast<int32_t>(line.size());
  // The line's cells are side by side and never overlap, so drawing it row by row across
  // all its glyphs gives the same pixels as drawing glyph after glyph, with the clip, the
  // mode and each row's colour worked out once.
  const TextWindow& window = text.window;
  int64_t clipLeft = std::max<int64_t>(window.left, 0);
  int64_t clipRight = std::min<int64_t>(window.right, frameWidth - 1);
  int64_t firstRow = std::max<int64_t>({0, int64_t(window.top) - y, -int64_t(y)});
  int64_t lastRow = std::min<int64_t>({glyphHeight - 1, int64_t(window.bottom) - y, frameHeight - 1 - int64_t(y)});
  if (line.empty() || clipLeft > clipRight || firstRow > lastRow) return count;
  // The glyphs whose cells reach into columns clipLeft..clipRight: at most maxVisible.
  int64_t first = std::max<int64_t>(0, ceilDivide(clipLeft - (glyphWidth - 1) - x, glyphWidth));
  if (clipRight < x) return count;
  int64_t last = std::min<int64_t>(int64_t(line.size()) - 1, (clipRight - x) / glyphWidth);
  last = std::min(last, first + maxVisible - 1);
  if (first > last) return count;
  int32_t visible = int32_t(last - first + 1);
  int32_t offsets[maxVisible];
  for (int32_t i = 0; i < visible; ++i) offsets[i] = glyphOffset(static_cast<uint8_t>(line[size_t(first + i)]));
  int64_t firstX = x + first * glyphWidth;
  int64_t lastX = x + last * glyphWidth;
  uint32_t firstClip = columnMask(std::max<int64_t>(0, clipLeft - firstX), std::min<int64_t>(8, clipRight - firstX));
  uint32_t lastClip = columnMask(std::max<int64_t>(0, clipLeft - lastX), std::min<int64_t>(8, clipRight - lastX));
  LineRun run{frame, text.ink, text.rowColors.colors, y, firstRow, lastRow, firstX, lastX,
              firstClip, lastClip, offsets, visible};
  if (y < int64_t(window.top) + shadedOverlapRows)
    drawLineRows<true>(run);
  else
    drawLineRows<false>(run);
  return count;
}

void drawGlyphShaded(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y, int32_t glyph) {
  drawShaded(frame, text, x, y, glyph);
}

void drawGlyphSolid(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y, int32_t glyph,
                    Color color) {
  const TextWindow& window = text.window;
  // Columns left .. right - 7, and the frame's own bounds; rows are kept inside the frame.
  int64_t firstColumn = std::max<int64_t>({0, window.left - int64_t(x), -int64_t(x)});
  int64_t lastColumn = std::min<int64_t>(
      {glyphWidth - 1, window.right - solidRightMargin - 1 - int64_t(x), frameWidth - 1 - int64_t(x)});
  int64_t firstRow = std::max<int64_t>(0, -int64_t(y));
  int64_t lastRow = std::min<int64_t>(glyphHeight - 1, frameHeight - 1 - int64_t(y));
  if (firstColumn > lastColumn || firstRow > lastRow || !glyphInStrip(glyph)) return;
  drawGlyphRows<false>(frame, text.ink, x, y, glyph, firstRow, lastRow, columnMask(firstColumn, lastColumn),
                       nullptr, color);
}
