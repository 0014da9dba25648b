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

// Touch. How far the text has moved up from its page's first line at the window's top, in
// frame pixels (firstLine * 12 - pixelOffset; a page just loaded stands at -13).
int32_t textTravel(const ViewState& view);
// The furthest a finger moves the text up: where the arrows stop it (top line lineCount -
// 34, the offset 7 below 0), or on a page too short for them where it starts.
int32_t textTravelEnd(const ViewState& view);
// The text follows a finger by whole pixels (positive moves it up), between where a page
// starts and the furthest the arrows take it (the last top line they reach, 7 pixels on),
// and from beyond either (where the arrows, End or a reload left it) only back towards
// them. Returns the pixels it moved; the speed is left as it is.
int32_t dragText(ViewState& view, int32_t pixels);
// One frame of the glide after a flick: the text moves on at the glide's speed, which then
// loses a sixteenth, and stops below a quarter pixel a frame or at either end.
void glideText(ViewState& view);
