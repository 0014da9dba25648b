// The scroll steps of the text view, run by handleKeys (navigation.cpp) once per frame.
// Main thread only.
#pragma once
#include "viewer/viewer.h"

// A page just loaded shows its first line 13 pixels below the window's top.
constexpr int32_t pageTopOffset = 13;

// The last top line End and the jumps reach: lineCount - 33, not below 0.
int32_t endTopLine(const ViewState& view);
// Home: firstLine 0; pixelOffset and velocity stay.
void jumpToTop(ViewState& view);
// End: firstLine endTopLine; pixelOffset and velocity stay.
void jumpToEnd(ViewState& view);
// Page Down, Page Up and the wheel: the view jumps by lines (positive towards the page's
// end), kept between the top and End's position; pixelOffset and velocity stay.
void jumpLines(ViewState& view, int32_t lines);
// One frame of scrolling down (the text moves up) or up, speeding up to 7 pixels a frame.
void scrollDown(ViewState& view);
void scrollUp(ViewState& view);
// A frame without scrolling: the speed drains one step towards 0; the text stays.
void drainSpeed(ViewState& view);
