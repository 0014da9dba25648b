// The page table and loadPage.
#include <string>

#include "platform/embedded.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/pages.h"

namespace {

using PagesTest = ViewerTest;

TEST_F(PagesTest, EachPageEndsAtItsMarkerAndLoadsAtTheTop) {
  for (int32_t page = 1; page <= pageCount; ++page) {
    // Junk in the scroll fields and the line count, so the checks below pass only if loadPage sets
    // all four itself.
    viewer.state.view = {5, -3, -7, 99};
    loadPage(viewer, page);
    const ViewState& view = viewer.state.view;
    EXPECT_EQ(view.lineCount, testPageLines[page - 1]) << "page " << page;
    EXPECT_EQ(view.firstLine, 0);
    EXPECT_EQ(view.pixelOffset, 13);
    EXPECT_EQ(view.velocity, 0);
    EXPECT_EQ(viewer.viewLines.lines[0], "p" + std::to_string(page) + " line 0");
    EXPECT_EQ(viewer.viewLines.lines[view.lineCount - 1],
              "p" + std::to_string(page) + " line " + std::to_string(view.lineCount - 1));
  }
  // Column 0 is never filled.
  for (int32_t i = 0; i < pageLineSlots; ++i) ASSERT_TRUE(viewer.pages.cells[i * pageColumns].empty()) << i;
}

// With offset 13 the first line starts at row 186 and is 12 rows high: it fills 186 to 197, and
// the next line starts at 198 with no gap.
TEST_F(PagesTest, Page3DrawsItsFirstLineFromRow186) {
  loadPage(viewer, 3);
  EXPECT_EQ(viewer.state.view.lineCount, 41);
  drawVisibleLines(viewer);
  for (int32_t x = 42; x <= 765; ++x) ASSERT_EQ(pixel(x, 185), 0u) << x;
  EXPECT_EQ(pixel(42, 186), testRowColor);
  EXPECT_EQ(pixel(50, 197), testRowColor);  // the glyph's bottom row
  EXPECT_EQ(pixel(42, 198), testRowColor);  // row 1 follows at once
}

// Page 6 has 20 lines, so slots 0 to 19 hold text, slot 20 the marker, and each slot after it must
// be empty again although page 2 was loaded before.
TEST_F(PagesTest, ShortPageAfterLongLeavesNothingBehind) {
  loadPage(viewer, 2);
  loadPage(viewer, 6);
  EXPECT_EQ(viewer.state.view.lineCount, 20);
  EXPECT_EQ(viewer.viewLines.lines[19], "p6 line 19");
  EXPECT_EQ(viewer.viewLines.lines[20], endMarker);
  for (int32_t i = 21; i < pageLineSlots; ++i) ASSERT_TRUE(viewer.viewLines.lines[i].empty()) << i;
}

// Comparing addresses, not text, shows that a line is a view into the page's own buffer. That
// buffer therefore has to outlive the table and the loaded lines.
TEST_F(PagesTest, ViewLinesShareTheTableBytes) {
  loadPage(viewer, 1);
  EXPECT_EQ(viewer.viewLines.lines[7].data(), viewer.pages.cells[7 * pageColumns + 1].data());
  const char* page = testPages()[0].data();
  EXPECT_GE(viewer.viewLines.lines[7].data(), page);
  EXPECT_LT(viewer.viewLines.lines[7].data(), page + testPages()[0].size());
}

TEST_F(PagesTest, MarkerIsAnExactWholeLine) {
  struct Case {
    const char* text;
    int32_t lineCount;
  };
  // Entry 0 is page 1. In page 2 a trailing space, lower case and a leading space each keep a line
  // from matching, so all 5 lines count.
  const Case cases[pageCount] = {
      {"", 0},                           // marker at line 0: nothing is drawn
      {"a\n<END> \n<end>\n <END>\nb\n", 5},  // near misses are text
      {"a\n<END>\nb\n", 1},              // a page's own marker line ends it
      {"a\nb", 2},                       // a last line without its newline
      {"\n\n\n", 3},                     // empty lines are lines
      {"x\n", 1}, {"x\n", 1}, {"x\n", 1}, {"x\n", 1}, {"x\n", 1},
  };
  std::string_view texts[pageCount];
  for (int32_t p = 0; p < pageCount; ++p) texts[p] = cases[p].text;
  fillPageTableFrom(viewer, texts);
  for (int32_t page = 1; page <= pageCount; ++page) {
    loadPage(viewer, page);
    EXPECT_EQ(viewer.state.view.lineCount, cases[page - 1].lineCount) << "page " << page;
  }
  loadPage(viewer, 2);
  EXPECT_EQ(viewer.viewLines.lines[2], "<end>");
  loadPage(viewer, 1);
  // The marker sits in slot 0 here, so a lit pixel would mean that the marker itself was drawn.
  drawVisibleLines(viewer);
  EXPECT_EQ(litPixels(), 0);
}

TEST_F(PagesTest, PageWithoutMarkerCountsOneLine) {
  // Overwrites the whole of column 7, marker included, so the search for the end finds nothing;
  // the count is then 1, not the number of slots.
  for (int32_t i = 0; i < pageLineSlots; ++i) viewer.pages.cells[i * pageColumns + 7] = "text";
  loadPage(viewer, 7);
  EXPECT_EQ(viewer.state.view.lineCount, 1);
}

TEST_F(PagesTest, OverlongPageKeepsTheLastSlotForItsMarker) {
  std::string longText;
  for (int32_t i = 0; i < 6000; ++i) longText += "x\n";
  // Only page 1 gets text; the other views are empty. The cells point into longText, which must
  // live until the last check.
  std::string_view texts[pageCount] = {longText};
  fillPageTableFrom(viewer, texts);
  loadPage(viewer, 1);
  EXPECT_EQ(viewer.state.view.lineCount, pageLineSlots - 1);
  EXPECT_EQ(viewer.viewLines.lines[pageLineSlots - 1], endMarker);
}

// The embedded page files: every '\n'-ended line is a cell, pointing into the file.
TEST_F(PagesTest, FillsFromTheEmbeddedPages) {
  fillPageTable(viewer);
  for (int32_t page = 1; page <= pageCount; ++page) {
    // Page numbers are padded to two digits: page 3 is pages/page03.txt, page 10 is
    // pages/page10.txt.
    std::string name = "pages/page" + std::string(page < 10 ? "0" : "") + std::to_string(page) + ".txt";
    EmbeddedData data = findEmbeddedData(name.c_str());
    ASSERT_NE(data.bytes, nullptr) << name;
    std::string_view file(reinterpret_cast<const char*>(data.bytes), data.size);
    int32_t lines = 0;
    for (char c : file) lines += c == '\n';
    // A last line without its newline still counts: "a\nb" has one newline but two lines. The
    // total matches lineCount only while no file contains a marker line of its own.
    if (!file.empty() && file.back() != '\n') ++lines;
    loadPage(viewer, page);
    EXPECT_EQ(viewer.state.view.lineCount, lines) << name;
    // An empty file has just the marker in slot 0, and that does not point into the file.
    if (lines > 0) {
      EXPECT_EQ(static_cast<const void*>(viewer.viewLines.lines[0].data()), data.bytes) << name;
    }
  }
}

}  // namespace
