// The composition: the theme in A minor, written out as XM patterns.
#pragma once
#include "tools/xm/xm_writer.h"

// A module's header as both compositions set it: linear frequencies, 6 ticks a row.
XmModule moduleHeader(const char* title, uint16_t channels, uint16_t bpm, uint16_t restart);

// The whole module: header, order list, patterns and the synthesized instruments.
XmModule composeModule();
// The example issue's short loop (content/example/issue.xm).
XmModule composeExampleModule();
