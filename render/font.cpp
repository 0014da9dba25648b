// The bitmap font: its palette and strip, the text window's row colours, and the glyph and
// line drawing used by the text view and the ticker. Main thread only.
//
// Glyphs are drawn from 9-bit ink masks per glyph row, built once from the palette and
// the strip: the clip to the window is worked out once per glyph (or once per line) and
// folded into the masks, so the inner loops are masked stores with no branch per pixel.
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

// The eight pixel selections of an 8-bit ink mask, lowest bit first.
struct ByteLanes {
  uint32_t lanes[256][8];
};

constexpr ByteLanes makeByteLanes() {
  ByteLanes masks{};
  for (uint32_t m = 0; m < 256; ++m)
    for (uint32_t k = 0; k < 8; ++k) masks.lanes[m][k] = (m >> k & 1) ? 0xFFFFFFFFu : 0;
  return masks;
}

constexpr ByteLanes byteLanes = makeByteLanes();

// Eight pixels from dst take the colour where their bit of ink is set; onlyOverBlack also
// requires the pixel to be 0. All eight are read before any is written.
template <bool onlyOverBlack>
inline void storeEight(Color* dst, uint32_t ink, Lanes colors) {
  Lanes low, high, selectLow, selectHigh;
  std::memcpy(&low, dst, sizeof low);
  std::memcpy(&high, dst + 4, sizeof high);
  std::memcpy(&selectLow, byteLanes.lanes[ink], sizeof selectLow);
  std::memcpy(&selectHigh, byteLanes.lanes[ink] + 4, sizeof selectHigh);
  if constexpr (onlyOverBlack) {
    selectLow &= Lanes(low == 0);
    selectHigh &= Lanes(high == 0);
  }
  low = (low & ~selectLow) | (colors & selectLow);
  high = (high & ~selectHigh) | (colors & selectHigh);
  std::memcpy(dst, &low, sizeof low);
  std::memcpy(dst + 4, &high, sizeof high);
}

// Nine pixels from dst, every one inside the frame row, by a glyph row's ink bits (bits
// outside the clip are 0).
template <bool onlyOverBlack>
inline void storeRow(Color* dst, uint32_t ink, Color color) {
  Color last = dst[8];
  storeEight<onlyOverBlack>(dst, ink & 0xFF, Lanes{} + color);
  dst[8] = (ink >> 8) && (!onlyOverBlack || last == 0) ? color : last;
}

// Pixel by pixel, for a glyph whose cell reaches past the frame's left or right edge.
template <bool onlyOverBlack>
inline void storeRowClipped(Color* row, int64_t x, uint32_t ink, Color color) {
  for (int32_t k = 0; k < glyphWidth; ++k)
    if (ink >> k & 1) {
      Color& dst = row[x + k];
      if (!onlyOverBlack || dst == 0) dst = color;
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

constexpr int64_t ceilDivide(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Glyphs of one line that can show at once: cells 9 apart meeting a span of at most 800
// columns.
constexpr int32_t maxVisible = (frameWidth + glyphWidth - 1 + glyphWidth - 1) / glyphWidth;

// The visible glyphs of a line, their cells side by side from column x and wholly inside
// the frame; only the first and the last can be cut by the window.
struct LineRun {
  int64_t x;
  const uint8_t* codes;
  int32_t visible;
  uint32_t firstClip, lastClip;
};

// The line row by row. Its cells are side by side and never overlap, so this gives the
// same pixels as drawing glyph after glyph: each row's ink bits are run together across
// the line and written eight pixels at a time, the row's colour and the clip worked out
// once. Pixels of a cell outside the window have no ink bit and keep their value.
template <bool onlyOverBlack>
void drawLineRows(Framebuffer& frame, const TextRenderer& text, const LineRun& run, int64_t y, int64_t firstRow,
                  int64_t lastRow) {
  const int32_t lastGlyph = run.visible - 1;
  for (int64_t r = firstRow; r <= lastRow; ++r) {
    int64_t py = y + r;
    Color color = text.rowColors.colors[py];
    Lanes colors = Lanes{} + color;
    const uint16_t* cells = text.ink.cells[r];
    Color* dst = frame.pixels + py * frameWidth + run.x;
    uint64_t pending = cells[run.codes[0]] & run.firstClip;  // ink bits not yet written
    int32_t count = glyphWidth;                                 // how many
    for (int32_t i = 1; i <= lastGlyph; ++i) {
      uint32_t ink = cells[run.codes[i]];
      if (i == lastGlyph) ink &= run.lastClip;
      pending |= uint64_t(ink) << count;
      count += glyphWidth;
      // 9 to 18 bits are pending here: one or two groups of eight.
      storeEight<onlyOverBlack>(dst, uint32_t(pending & 0xFF), colors);
      dst += 8;
      pending >>= 8;
      count -= 8;
      if (count >= 8) {
        storeEight<onlyOverBlack>(dst, uint32_t(pending & 0xFF), colors);
        dst += 8;
        pending >>= 8;
        count -= 8;
      }
    }
    // The last 1 to 9 pixels of the run.
    for (int32_t k = 0; k < count; ++k, pending >>= 1)
      if ((pending & 1) && (!onlyOverBlack || dst[k] == 0)) dst[k] = color;
  }
}

}  // namespace

namespace {

// The ink mask of every glyph, from the palette and the strip.
void prepareGlyphInk(TextRenderer& text) {
  // A pixel is ink where its palette colour is not 0; the colour itself is never drawn.
  std::memset(text.ink.bits, 0, sizeof text.ink.bits);
  for (int32_t r = 0; r < glyphHeight; ++r)
    for (int32_t x = 0; x < fontStripWidth; ++x)
      if (text.palette.colors[text.strip.indices[r * fontStripWidth + x]] != 0)
        text.ink.bits[r][x >> 3] |= uint8_t(1u << (x & 7));
  for (int32_t r = 0; r < glyphHeight; ++r)
    for (int32_t code = 0; code < 256; ++code)
      text.ink.cells[r][code] = uint16_t(inkRow(text.ink, r, glyphOffset(uint8_t(code))));
}

}  // namespace

void prepareFont(TextRenderer& text, const uint8_t palette[fontPaletteFileSize],
                 const uint8_t bitmap[fontStripSize]) {
  for (int32_t i = 0; i < 256; ++i)
    text.palette.colors[i] = Color(palette[3 * i]) << 16 | Color(palette[3 * i + 1]) << 8 | Color(palette[3 * i + 2]);
  std::memcpy(text.strip.indices, bitmap, fontStripSize);
  prepareGlyphInk(text);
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
  const TextWindow& window = text.window;
  int64_t clipLeft = std::max<int64_t>(window.left, 0);
  int64_t clipRight = std::min<int64_t>(window.right, frameWidth - 1);
  int64_t firstRow = std::max<int64_t>({0, int64_t(window.top) - y, -int64_t(y)});
  int64_t lastRow = std::min<int64_t>({glyphHeight - 1, int64_t(window.bottom) - y, frameHeight - 1 - int64_t(y)});
  if (line.empty() || clipLeft > clipRight || firstRow > lastRow || clipRight < x) return count;
  // The glyphs whose cells reach into columns clipLeft..clipRight.
  int64_t first = std::max<int64_t>(0, ceilDivide(clipLeft - (glyphWidth - 1) - x, glyphWidth));
  int64_t last = std::min<int64_t>(int64_t(line.size()) - 1, (clipRight - x) / glyphWidth);
  last = std::min(last, first + maxVisible - 1);
  if (first > last) return count;
  LineRun run;
  run.x = x + first * glyphWidth;
  run.visible = int32_t(last - first + 1);
  int64_t lastX = x + last * glyphWidth;
  if (run.x < 0 || lastX + glyphWidth > frameWidth) {
    // A window reaching past the frame: glyph by glyph, each clipped on its own.
    for (int64_t i = first; i <= last; ++i)
      drawShaded(frame, text, x + i * glyphWidth, y, glyphOffset(static_cast<uint8_t>(line[size_t(i)])));
    return count;
  }
  run.codes = reinterpret_cast<const uint8_t*>(line.data()) + first;
  run.firstClip = columnMask(std::max<int64_t>(0, clipLeft - run.x), std::min<int64_t>(8, clipRight - run.x));
  run.lastClip = columnMask(std::max<int64_t>(0, clipLeft - lastX), std::min<int64_t>(8, clipRight - lastX));
  if (run.visible == 1) run.firstClip = run.lastClip &= run.firstClip;
  if (y < int64_t(window.top) + shadedOverlapRows)
    drawLineRows<true>(frame, text, run, y, firstRow, lastRow);
  else
    drawLineRows<false>(frame, text, run, y, firstRow, lastRow);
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
