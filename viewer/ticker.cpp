// The ticker line: its text, composed once at start-up, and the message scrolling one
// pixel per frame along the bottom bar with inline colour codes. Called by the frame loop.
#include "viewer/ticker.h"

#include "platform/embedded.h"
#include "render/font.h"

namespace {

constexpr Color white = 0xFFFFFF;
constexpr int32_t tickerTop = 587;    // inside the bar's dark fill
constexpr int32_t tickerAdvance = 8;  // one column less than a glyph: neighbours overlap
// Covers the shown band from any start between x = -8 and 0.
constexpr int32_t tickerVisibleChars = 103;
constexpr int32_t tickerLeftmostX = -8;

// Whether the text at index i (0-based) starts one of the five codes; its colour if so.
bool colorCodeAt(std::string_view text, size_t i, Color& color) {
  if (i + 2 >= text.size() || text[i] != '{' || text[i + 2] != '}') return false;
  for (const TickerColorCode& code : tickerColorCodes)
    if (text[i + 1] == code.letter) {
      color = code.color;
      return true;
    }
  return false;
}

void appendToTicker(TickerLine& ticker, std::string_view piece) {
  for (char c : piece) {
    if (ticker.length >= tickerCapacity) return;
    ticker.text[ticker.length++] = c;
  }
}

}  // namespace

void composeTickerFrom(Viewer& viewer, const std::string_view* pieces, int32_t pieceCount) {
  TickerLine& ticker = viewer.ticker;
  ticker.length = 0;
  for (int32_t i = 0; i < tickerLeadingSpaces; ++i) appendToTicker(ticker, " ");
  for (int32_t i = 0; i < pieceCount; ++i) appendToTicker(ticker, pieces[i]);
  TickerState& state = viewer.state.ticker;
  state.tickerPos = 0;
  state.tickerX = 0;
  state.tickerColor = white;
  state.tickerStartColor = white;
}

void composeTicker(Viewer& viewer) {
  // The embedded file holds the pieces one per line.
  std::string_view pieces[tickerMaxPieces];
  int32_t pieceCount = 0;
  EmbeddedData data = findEmbeddedData("ticker.txt");
  std::string_view text;
  if (data.bytes) text = {reinterpret_cast<const char*>(data.bytes), data.size};
  size_t start = 0;
  while (start < text.size() && pieceCount < tickerMaxPieces) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    pieces[pieceCount++] = text.substr(start, end - start);
    start = end + 1;
  }
  composeTickerFrom(viewer, pieces, pieceCount);
}

void drawTicker(Viewer& viewer) {
  TickerState& state = viewer.state.ticker;
  std::string_view text(viewer.ticker.text, static_cast<size_t>(viewer.ticker.length));
  state.tickerColor = state.tickerStartColor;
  std::string_view visible;
  if (state.tickerPos >= 1 && state.tickerPos <= viewer.ticker.length)
    visible = text.substr(static_cast<size_t>(state.tickerPos - 1), tickerVisibleChars);
  drawTickerText(viewer, state.tickerX, tickerTop, visible);
  --state.tickerX;
  if (state.tickerX < tickerLeftmostX) {
    // A code scrolling out at the left keeps its colour in force for what follows.
    Color color;
    if (state.tickerPos >= 1 && colorCodeAt(text, static_cast<size_t>(state.tickerPos - 1), color))
      state.tickerStartColor = color;
    ++state.tickerPos;
    if (state.tickerPos > viewer.ticker.length) state.tickerPos = 0;
    state.tickerX += tickerAdvance;
  }
}

void drawTickerText(Viewer& viewer, int32_t x, int32_t y, std::string_view text) {
  TickerState& state = viewer.state.ticker;
  int32_t hide = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    Color color;
    if (colorCodeAt(text, i, color)) state.tickerColor = color;
    // Any letter between braces hides the three cells, known code or not.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}') hide = 3;
    if (hide == 0)
      drawGlyphSolid(viewer.frame, viewer.text, x, y, glyphOffset(static_cast<uint8_t>(text[i])),
                     state.tickerColor);
    if (hide > 0) --hide;
    x += tickerAdvance;
  }
}
