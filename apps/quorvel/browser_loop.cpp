// The viewer as a web page whose frame loop the browser drives: the start-up steps, then one
// pass each animation frame (emscripten_set_main_loop), then shutdown. The page has asked
// the question before main runs. Built beside the page that keeps the loop a loop
// (main.cpp with Asyncify), so that the two can be measured against each other.
#include <emscripten.h>

#include "apps/quorvel/reader.h"
#include "viewer/viewer.h"

namespace {

Viewer viewer;  // large: static storage for the whole run

void pass(void*) {
  if (viewerPass(viewer)) return;
  emscripten_cancel_main_loop();
  stopViewer(viewer);
}

}  // namespace

int main() {
  readerAttach(viewer);
  if (startViewer(viewer) != 0) return -1;
  // 0 frames a second: the browser's animation frames; the call returns at once.
  emscripten_set_main_loop_arg(pass, nullptr, 0, 0);
  return 0;
}
