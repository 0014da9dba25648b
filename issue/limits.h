// What an issue's pages and ticker may hold: the limits the checks of issue/text.cpp report
// against and the viewer's tables are sized by, and the ticker's colour codes.
#pragma once
#include <cstdint>
#include <string_view>

#include "render/framebuffer.h"

constexpr int32_t pageCount = 10;
constexpr int32_t pageLineSlots = 5001;  // lines 0..5000 of a page, the end marker's included
constexpr int32_t pageLineWidth = 80;    // characters: 80 cells of 9 pixels fill the text window
constexpr std::string_view endMarker = "<END>";  // where the viewer's page ends

constexpr int32_t tickerCapacity = 2048;      // characters of the composed ticker line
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
