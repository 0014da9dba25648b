// The composition: the theme in A minor, written out as XM patterns.
#pragma once
#include "tools/xm/xm_writer.h"

// The whole module: header, order list, patterns and the synthesized instruments.
XmModule composeModule();
// The example issue's short loop (content/example/issue.xm).
XmModule composeExampleModule();
