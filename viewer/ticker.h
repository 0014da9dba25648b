// The ticker text composed from pieces handed in directly (composeTicker reads the issue's
// pieces from the embedded data). Main thread only.
#pragma once
#include <cstdint>
#include <string_view>

#include "viewer/viewer.h"

constexpr int32_t tickerLeadingSpaces = 101;  // the bar empties before the message comes in
constexpr int32_t tickerMaxPieces = 64;       // lines of the ticker file

// "{" letter "}" switches the colour of what follows.
struct TickerColorCode {
  char letter;
  Color color;
  const char* name;  // for the people who write tickers
};
constexpr TickerColorCode tickerColorCodes[] = {
    {'W', 0xFFFFFF, "white"},       {'R', 0xFF5555, "light red"},  {'G', 0x55FF55, "light green"},
    {'B', 0x5555FF, "light blue"}, {'D', 0xBBBBBB, "light grey"},
};

// Joins the leading spaces and the pieces, in order, into the TickerLine; text past its
// capacity is dropped. Also puts the ticker state at its start: position 0, x 0, white.
void composeTickerFrom(Viewer& viewer, const std::string_view* pieces, int32_t pieceCount);
