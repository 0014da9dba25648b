// The browser page's words for screen readers: the current page's text, its heading and the
// menu's names, read by the page (page.js) into a region hidden from sight. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/viewer.h"

// The viewer whose current page the page reads; set once before its frame loop starts.
void readerAttach(const Viewer& viewer);

// A page's lines (CP437, each ended by '\n') as UTF-8 for reading aloud: the block art (a
// line of blocks and shades and nothing else, the big letters and the charts) left out,
// a run of shade in a line of words (a bar, a legend) named by its shade, "[dark]",
// "[medium]", "[light]" or "[solid]", leader dots and rules left out, trailing blanks
// trimmed and blank lines kept one at a time.
std::string readerText(const std::string_view* lines, int32_t count);
