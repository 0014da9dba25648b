// The browser page's words for screen readers (see reader.h). The page asks for them
// through the functions below, which the program exports: the current page once a frame,
// and the text, the heading and the menu's names when it changes; and where the text view
// stands, for the page's status.
#include "apps/quorvel/reader.h"

#include <emscripten.h>

#include "issue/cp437.h"
#include "viewer/text_view.h"

namespace {

const Viewer* reading = nullptr;
std::string answer;  // what the last call returned, alive until the next

enum Shade : int32_t { notShade, light, medium, dark, solid };

Shade shadeOf(uint8_t c) {
  switch (c) {
    case 0xB0: return light;
    case 0xB1: return medium;
    case 0xB2: return dark;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return solid;
    default: return notShade;
  }
}

constexpr const char* shadeNames[] = {"", "[light]", "[medium]", "[dark]", "[solid]"};

// Letters and digits: ASCII and the code page's accented letters.
bool wordCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xA5);
}

void appendUtf8(std::string& out, uint32_t u) {
  char bytes[3];
  out.append(bytes, size_t(encodeUtf8(u, bytes)));
}

// One line, or nothing for a line of art alone.
std::string readerLine(std::string_view line) {
  bool words = false;
  for (char ch : line) words = words || wordCharacter(uint8_t(ch));
  std::string out;
  if (!words) {
    // A line of art (or of rules) says nothing; one of other signs (a "*") is kept.
    bool art = false;
    for (char ch : line) art = art || shadeOf(uint8_t(ch)) != notShade || (uint8_t(ch) >= 0xB3 && uint8_t(ch) <= 0xDA);
    bool rule = line.find_first_not_of(" -=_") == std::string_view::npos;
    if (art || rule) return out;
  }
  for (size_t i = 0; i < line.size();) {
    uint8_t c = uint8_t(line[i]);
    Shade shade = shadeOf(c);
    size_t run = i;
    if (shade != notShade) {
      while (run < line.size() && shadeOf(uint8_t(line[run])) == shade) ++run;
      out += shadeNames[shade];
      i = run;
      continue;
    }
    // Leader dots and rules (three or more) read as a gap.
    while (run < line.size() && line[run] == line[i] && (c == '.' || c == '-' || c == '=')) ++run;
    if (run - i >= 3) {
      out += ' ';
      i = run;
      continue;
    }
    uint32_t u = cp437ToUnicode(c);
    appendUtf8(out, u < 0x20 ? ' ' : u);
    ++i;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string readerText(const std::string_view* lines, int32_t count) {
  std::string out;
  bool blank = true;  // no blank line first, nor two in a row
  for (int32_t i = 0; i < count; ++i) {
    std::string line = readerLine(lines[i]);
    if (line.empty()) {
      if (!blank) out += '\n';
      blank = true;
      continue;
    }
    out += line;
    out += '\n';
    blank = false;
  }
  return out;
}

void readerAttach(const Viewer& viewer) { reading = &viewer; }

// The page the text view shows (1..10), 0 before there is one.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t quorvelReaderPage() {
  if (!reading) return 0;
  int32_t page = reading->state.currentPage;
  return page >= 1 && page <= pageCount ? page : 0;
}

// Page 1..10's text as UTF-8 (see readerText).
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorvelReaderText(int32_t page) {
  answer.clear();
  if (!reading || page < 1 || page > pageCount) return answer.c_str();
  const std::string_view* cells = reading->pages.cells;
  static std::string_view lines[pageLineSlots];  // large for the stack
  int32_t count = 0;
  while (count < pageLineSlots && cells[count * pageColumns + page] != endMarker) {
    lines[count] = cells[count * pageColumns + page];
    ++count;
  }
  answer = readerText(lines, count);
  return answer.c_str();
}

// Menu entry 1..11's name as the picture shows it (ASCII).
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorvelReaderEntry(int32_t entry) {
  answer.clear();
  if (reading && entry >= 1 && entry <= menuEntries) answer = issueMenu.names[entry - 1];
  return answer.c_str();
}

// Where the text view stands, for the page's status (quorvelStatus): how far the text has
// moved up in frame pixels, the furthest a finger takes it, and the speed of its glide
// after a flick (1/256 pixel a frame), so that what a finger does can be followed exactly.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t quorvelTextTravel() { return reading ? textTravel(reading->state.view) : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE int32_t quorvelTextTravelEnd() {
  return reading ? textTravelEnd(reading->state.view) : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int32_t quorvelTextGlide() { return reading ? reading->state.view.glide : 0; }
