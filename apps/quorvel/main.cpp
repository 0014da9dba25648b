// The viewer program: no arguments, no files; everything it shows is carried inside it.
#include "viewer/viewer.h"

namespace {
Viewer viewer;  // large: static storage for the whole run
}

int main() { return runViewer(viewer); }
