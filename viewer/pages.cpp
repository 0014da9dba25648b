// The ten pages: the page table filled once at start-up from the embedded page
// files, and loadPage, which makes one page current for the text view.
#include "viewer/pages.h"

#include <cstdio>

#include "platform/embedded.h"
#include "viewer/text_view.h"

namespace {

// The last line slot is kept for the end marker of a page that fills every other slot.
constexpr int32_t maxPageLines = pageLineSlots - 1;

std::string_view& cell(PageTable& table, int32_t line, int32_t page) {
  return table.cells[line * pageColumns + page];
}

void fillPage(PageTable& table, int32_t page, std::string_view text) {
  int32_t line = 0;
  size_t start = 0;
  while (start < text.size() && line < maxPageLines) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    cell(table, line, page) = text.substr(start, end - start);
    ++line;
    start = end + 1;
  }
  cell(table, line, page) = endMarker;
}

}  // namespace

void fillPageTableFrom(Viewer& viewer, const std::string_view texts[pageCount]) {
  for (std::string_view& c : viewer.pages.cells) c = {};
  for (int32_t page = 1; page <= pageCount; ++page) fillPage(viewer.pages, page, texts[page - 1]);
}

void fillPageTable(Viewer& viewer) {
  std::string_view texts[pageCount];
  for (int32_t page = 1; page <= pageCount; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "pages/page%02d.txt", static_cast<int>(page));
    EmbeddedData data = findEmbeddedData(name);
    // A missing page file leaves an empty page (its marker at line 0).
    if (data.bytes) texts[page - 1] = {reinterpret_cast<const char*>(data.bytes), data.size};
  }
  fillPageTableFrom(viewer, texts);
}

void loadPage(Viewer& viewer, int32_t page) {
  if (page < 1 || page > pageCount) return;  // no such column
  viewer.state.currentPage = page;
  forgetFrameBase(viewer);
  ViewState& view = viewer.state.view;
  view.lineCount = 1;
  view.pixelOffset = pageTopOffset;
  view.firstLine = 0;
  view.velocity = 0;
  view.glide = 0;
  view.glideRest = 0;
  bool markerFound = false;
  for (int32_t i = 0; i < pageLineSlots; ++i) {
    std::string_view line = viewer.pages.cells[i * pageColumns + page];
    viewer.viewLines.lines[i] = line;
    if (!markerFound && line == endMarker) {
      view.lineCount = i;
      markerFound = true;
    }
  }
}
