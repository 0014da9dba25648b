// PNG reading in a build without libpng (the cross builds): the problem is named, and BMP
// still works.
#include "issue/picture.h"

bool pngSupported() { return false; }

bool readPngPixels(const std::string& file, const uint8_t*, size_t, uint8_t*, IssueProblems& problems) {
  addProblem(problems, file, 0, 0, "this build of the program reads no PNG; save the picture as BMP");
  return false;
}
