// golden-modules DIR: writes the modules the golden renders build in code into DIR as
// NAME.xm, so that the other builds of the player (the Windows one under wine) render the
// very same modules. Not a test; the wine test runs it.
#include <cstdio>
#include <string>

#include "tests/music/golden_modules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: golden-modules DIR\n");
    return 2;
  }
  for (int32_t k = 0; k < goldenModuleKindCount; ++k) {
    std::string path = std::string(argv[1]) + "/" + goldenModuleKinds[k].name + ".xm";
    if (!writeXmFile(goldenModule(goldenModuleKinds[k]), path.c_str())) {
      std::fprintf(stderr, "golden-modules: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
