// The bitmap font, the text window's row colours and glyph drawing. Main thread only.
#pragma once
#include <cstdint>
#include <string_view>

#include "render/framebuffer.h"

constexpr int32_t glyphWidth = 9;
constexpr int32_t glyphHeight = 12;
constexpr int32_t fontStripWidth = 2048;  // 224 cells of 9 columns, then 32 unused
constexpr uint32_t fontStripSize = fontStripWidth * glyphHeight;  // 24576
constexpr uint32_t fontPaletteFileSize = 768;                      // 256 x R, G, B

struct FontPalette {
  Color colors[256];
};

// Palette indices, row-major: element row * 2048 + x.
struct FontStrip {
  uint8_t indices[fontStripSize];
};

// Inclusive bounds of the text window.
struct TextWindow {
  int32_t left;
  int32_t right;
  int32_t top;
  int32_t bottom;
};

// The ink test of every strip pixel as one bit: bit k of bits[row][j] is strip column
// 8 * j + k. The 8 spare bytes let a 4-byte read start at any glyph's first column.
// cells[row][c] holds the same for the cell of character code c, glyph column k in bit k.
struct FontInk {
  uint8_t bits[glyphHeight][fontStripWidth / 8 + 8];
  uint16_t cells[glyphHeight][256];
};

// One colour per screen row 0..600.
struct RowColorTable {
  Color colors[601];
};

// Everything text drawing reads, built once at start-up.
struct TextRenderer {
  FontPalette palette;
  FontStrip strip;
  FontInk ink;  // derived from palette and strip by prepareFont
  TextWindow window;
  RowColorTable rowColors;
};

// The glyph offset of character code c: (c - 32) * 9, codes below 32 taken as 32.
constexpr int32_t glyphOffset(uint8_t code) { return code < 32 ? 0 : (code - 32) * glyphWidth; }

void prepareFont(TextRenderer& text, const uint8_t palette[fontPaletteFileSize],
                 const uint8_t bitmap[fontStripSize]);
void buildRowColors(TextRenderer& text);  // reads text.window
// Returns the number of characters drawn.
int32_t drawTextLine(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y,
                     std::string_view line);
void drawGlyphShaded(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y,
                     int32_t glyph);
// Clipped to columns window.left .. window.right - 7; rows outside the frame are skipped.
// A glyph offset outside the strip draws nothing, here and in drawGlyphShaded.
void drawGlyphSolid(Framebuffer& frame, const TextRenderer& text, int32_t x, int32_t y,
                    int32_t glyph, Color color);
