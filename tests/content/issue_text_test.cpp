// The shape of the issue's text as the program carries it: the ten pages' line counts
// and characters, and the ticker's nine pieces with their colour codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/embedded.h"

namespace {

std::string_view embedded(const char* name) {
  EmbeddedData data = findEmbeddedData(name);
  if (!data.bytes) return {};
  return {reinterpret_cast<const char*>(data.bytes), data.size};
}

// One string a line; the newline after the last line ends it and adds no empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct PageShape {
  const char* name;
  size_t lines;
  bool blockArt;  // banner and big letters from the block characters, bars in shades
};

constexpr PageShape pageShapes[] = {
    {"pages/page01.txt", 461, true},  {"pages/page02.txt", 1380, true},
    {"pages/page03.txt", 47, false},  {"pages/page04.txt", 31, false},
    {"pages/page05.txt", 53, false},  {"pages/page06.txt", 26, false},
    {"pages/page07.txt", 167, false}, {"pages/page08.txt", 46, false},
    {"pages/page09.txt", 42, true},   {"pages/page10.txt", 26, true},
};

bool contains(std::string_view text, unsigned char code) {
  return text.find(static_cast<char>(code)) != std::string_view::npos;
}

TEST(IssueText, PagesHaveTheirLineCountsAndTheIssueItsEmptyLines) {
  size_t total = 0, empty = 0;
  for (const PageShape& page : pageShapes) {
    SCOPED_TRACE(page.name);
    std::string_view text = embedded(page.name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line is ended like the others";
    std::vector<std::string_view> lines = splitLines(text);
    EXPECT_EQ(lines.size(), page.lines);
    total += lines.size();
    for (std::string_view line : lines) empty += line.empty();
  }
  EXPECT_EQ(total, 2279u);
  EXPECT_EQ(empty, 489u);
}

TEST(IssueText, EveryPageKeepsItsTextOutOfTheWindowsFades) {
  // The top fade covers lines 0 to 3 of a page as it comes up (Home), the bottom fade the
  // last three at End: those stay empty, and the text starts and ends just clear of them.
  for (const PageShape& page : pageShapes) {
    SCOPED_TRACE(page.name);
    std::vector<std::string_view> lines = splitLines(embedded(page.name));
    ASSERT_GE(lines.size(), 8u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(lines[i].empty()) << "line " << i;
    EXPECT_FALSE(lines[4].empty());
    for (size_t i = lines.size() - 3; i < lines.size(); ++i) EXPECT_TRUE(lines[i].empty()) << "line " << i;
    EXPECT_FALSE(lines[lines.size() - 4].empty());
  }
}

TEST(IssueText, EveryLineFitsTheWindowAndIsPlainText) {
  for (const PageShape& page : pageShapes) {
    std::vector<std::string_view> lines = splitLines(embedded(page.name));
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(std::string(page.name) + " line " + std::to_string(i + 1));
      EXPECT_LE(lines[i].size(), 80u);
      EXPECT_NE(lines[i], "<END>");
      for (char c : lines[i]) EXPECT_GE(static_cast<unsigned char>(c), 32) << "tab or control code";
    }
  }
}

TEST(IssueText, ArtPagesCarryBlocksAndShadesAndTablePagesHeadingRuleAndLeaders) {
  for (const PageShape& page : pageShapes) {
    SCOPED_TRACE(page.name);
    std::string_view text = embedded(page.name);
    std::vector<std::string_view> lines = splitLines(text);
    if (page.blockArt) {
      EXPECT_TRUE(contains(text, 0xDB) && contains(text, 0xDC) && contains(text, 0xDF));
      EXPECT_TRUE(contains(text, 0xB0) || contains(text, 0xB1) || contains(text, 0xB2));
    } else {
      // Blank lines first keep the heading out of the fade at the window's top.
      size_t h = 0;
      while (h < lines.size() && lines[h].empty()) ++h;
      EXPECT_EQ(h, 4u);
      ASSERT_GE(lines.size(), h + 3);
      EXPECT_EQ(lines[h + 1], std::string(80, '-')) << "a one-line heading over a dashed rule";
      size_t dots = lines[h + 2].find(" ...");
      EXPECT_NE(dots, std::string_view::npos) << "rows with dot leaders";
      EXPECT_NE(lines[h + 2].find("... ", dots), std::string_view::npos) << "rows with dot leaders";
      for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "tables are plain";
    }
  }
}

constexpr size_t pieceLengths[] = {112, 227, 97, 99, 93, 101, 87, 72, 308};
constexpr size_t leadingSpaces = 101;

bool isKnownCode(std::string_view text, size_t i) {
  return i + 2 < text.size() && text[i] == '{' && text[i + 2] == '}' &&
         std::strchr("WRGBD", text[i + 1]) != nullptr && text[i + 1] != '\0';
}

TEST(IssueText, TickerHasNinePiecesOfTheirLengths) {
  std::vector<std::string_view> pieces = splitLines(embedded("ticker.txt"));
  ASSERT_EQ(pieces.size(), 9u);
  size_t total = leadingSpaces;
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].size(), pieceLengths[i]) << "piece " << i + 1;
    total += pieces[i].size();
    for (char c : pieces[i]) EXPECT_TRUE(c >= 32 && c <= 126) << "piece " << i + 1;
  }
  EXPECT_EQ(total, 1297u);
}

TEST(IssueText, TickerHas23KnownCodesWithNoSpaceBeside) {
  std::string joined;
  for (std::string_view piece : splitLines(embedded("ticker.txt"))) joined += piece;
  int codes = 0;
  for (size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == '{') {
      ASSERT_TRUE(isKnownCode(joined, i)) << "at " << i << ": " << joined.substr(i, 3);
      ++codes;
      // The code's own three cells make the gap between the words beside it.
      if (i > 0) {
        EXPECT_NE(joined[i - 1], ' ') << "space before the code at " << i;
      }
      if (i + 3 < joined.size()) {
        EXPECT_NE(joined[i + 3], ' ') << "space after the code at " << i;
      }
      i += 2;
    } else {
      EXPECT_NE(joined[i], '}') << "a brace outside a code at " << i;
    }
  }
  EXPECT_EQ(codes, 23);
}

}  // namespace
