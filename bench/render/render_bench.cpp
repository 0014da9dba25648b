// One whole live frame as the viewer draws it (picture, 36 lines of block-art text, three
// highlights, the ticker bar and a ticker's worth of solid glyphs, the pointer), beside
// memcpy of the frame's 1.92 MB. The frame should cost no more than three such copies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "render/font.h"
#include "render/framebuffer.h"
#include "render/triangle.h"

namespace {

constexpr BlendColor highlight = 0x6E1E3CF0;

uint32_t nextRandom(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// Block characters shaped as in code page 437; every other cell gets about a third ink.
bool cellInk(int32_t code, int32_t row, int32_t column, uint32_t& seed) {
  switch (code) {
    case 32: return false;
    case 176: return (row * 9 + column) % 4 == 0;
    case 177: return (row + column) % 2 == 0;
    case 178: return (row * 9 + column) % 4 != 0;
    case 219: return true;
    case 220: return row >= 6;
    case 221: return column < 5;
    case 222: return column >= 5;
    case 223: return row < 6;
    default: return nextRandom(seed) % 3 == 0;
  }
}

struct Scene {
  Framebuffer frame;
  Picture picture;
  TextRenderer text;
  CursorSprite cursor;
  std::string lines[36];
};

std::unique_ptr<Scene> makeScene() {
  auto scene = std::make_unique<Scene>();
  uint32_t seed = 2024;
  // The picture: black inside the text window, busy everywhere else.
  for (int32_t y = 0; y < frameHeight; ++y)
    for (int32_t x = 0; x < frameWidth; ++x) {
      bool window = x >= 42 && x <= 765 && y >= 197 && y <= 579;
      scene->picture.pixels[y * frameWidth + x] = window ? 0 : nextRandom(seed) & 0xFFFFFF;
    }
  static uint8_t palette[fontPaletteFileSize] = {};
  palette[3 * 255] = palette[3 * 255 + 1] = palette[3 * 255 + 2] = 0xFF;
  static uint8_t bitmap[fontStripSize] = {};
  for (int32_t code = 32; code < 256; ++code)
    for (int32_t r = 0; r < glyphHeight; ++r)
      for (int32_t k = 0; k < glyphWidth; ++k)
        if (cellInk(code, r, k, seed)) bitmap[r * fontStripWidth + glyphOffset(uint8_t(code)) + k] = 255;
  prepareFont(scene->text, palette, bitmap);
  scene->text.window = {42, 765, 185, 579};
  buildRowColors(scene->text);
  uint8_t codes[cursorSize * cursorSize];
  for (int32_t r = 0; r < cursorSize; ++r)
    for (int32_t c = 0; c < cursorSize; ++c)
      codes[r * cursorSize + c] = r == 0 || c == 0 || c + r == 13 ? 2 : c + r < 13 ? (c < r ? 3 : 1) : 0;
  prepareCursor(scene->cursor, codes);
  // Block art with some words between: shades, halves and full blocks, letters and spaces.
  const uint8_t blocks[] = {176, 177, 178, 219, 220, 221, 222, 223, 219, 219};
  for (std::string& line : scene->lines) {
    for (int32_t i = 0; i < 80; ++i) {
      uint32_t pick = nextRandom(seed) % 10;
      char c = pick < 6 ? char(blocks[nextRandom(seed) % 10]) : pick < 9 ? char('A' + nextRandom(seed) % 26) : ' ';
      line += c;
    }
  }
  return scene;
}

void drawLiveFrame(Scene& scene) {
  Framebuffer& frame = scene.frame;
  const TextRenderer& text = scene.text;
  drawPicture(frame, scene.picture, 0, 0);
  // The text view: 36 lines from one line step above the window's top plus the scroll offset.
  for (int32_t r = 0; r < 36; ++r) drawTextLine(frame, text, text.window.left, 185 + 13 - 12 + 12 * r, scene.lines[r]);
  fillBlendedRectangle(frame, 582, 8, 782, 18, highlight);  // a menu entry
  fillBlendedRectangle(frame, 0, 0, 12, 8, highlight);      // the close box
  fillBlendedRectangle(frame, 712, 182, 729, 198, highlight);  // an arrow button
  drawTickerBar(frame);
  for (int32_t i = 0; i < 103; ++i)
    drawGlyphSolid(frame, text, -1 + 8 * i, 587, glyphOffset(uint8_t(scene.lines[0][i % 80])), 0xFFFFFF);
  drawCursor(frame, scene.cursor, 400, 300);
}

double memcpySeconds(Framebuffer& to, const Picture& from) {
  constexpr int32_t copies = 200;
  auto start = std::chrono::steady_clock::now();
  for (int32_t i = 0; i < copies; ++i) {
    std::memcpy(to.pixels, from.pixels, sizeof to.pixels);
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / copies;
}

void FrameLive(benchmark::State& state) {
  auto scene = makeScene();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    drawLiveFrame(*scene);
    benchmark::DoNotOptimize(scene->frame.pixels);
    benchmark::ClobberMemory();
  }
  double frameSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  // The same run's cost of copying the frame once, for the ratio.
  state.counters["xMemcpy"] = frameSeconds / memcpySeconds(scene->frame, scene->picture);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(Framebuffer)));
}
BENCHMARK(FrameLive)->Name("Frame/live");

void MemcpyFrame(benchmark::State& state) {
  auto scene = makeScene();
  for (auto _ : state) {
    std::memcpy(scene->frame.pixels, scene->picture.pixels, sizeof scene->frame.pixels);
    benchmark::DoNotOptimize(scene->frame.pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(Framebuffer)));
}
BENCHMARK(MemcpyFrame)->Name("Memcpy/frame");

}  // namespace
