// The steps of handleKeys that turn keys and menu clicks into pages and music, in the
// order handleKeys runs them. Main thread only.
#pragma once
#include "viewer/viewer.h"

// F1..F10 held: menuSelection = that page; a later key overrides an earlier one.
void requestPagesFromKeys(Viewer& viewer);
// F11 or menu entry 11: switches the music on or off, at most once every 40 frames.
void handleMusicSwitch(Viewer& viewer);
// A page request standing in menuSelection loads that page.
void handlePageRequest(Viewer& viewer);
