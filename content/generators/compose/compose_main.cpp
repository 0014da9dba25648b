// The module generator: synthesizes the instruments, writes out the composition and
// saves it as an XM file. The output depends on nothing but this program.
//
//   quorvel-compose [--example] OUT.xm          write the module
//   quorvel-compose [--example] --check FILE    exit 0 when FILE holds exactly the bytes it would write
// --example: the example issue's module (content/example/issue.xm) in place of the issue's.
#include <cstdio>
#include <cstring>
#include <vector>

#include "content/generators/compose/score.h"

namespace {

int check(const char* path, const std::vector<uint8_t>& expected) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "quorvel-compose: cannot read %s\n", path);
    return 1;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  if (bytes != expected) {
    std::fprintf(stderr, "quorvel-compose: %s differs from the generated module (%zu bytes, generated %zu); "
                 "regenerate it with quorvel-compose %s\n", path, bytes.size(), expected.size(), path);
    return 1;
  }
  std::printf("%s matches the generated module (%zu bytes)\n", path, bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool example = argc >= 2 && std::strcmp(argv[1], "--example") == 0;
  if (example) {
    --argc;
    ++argv;
  }
  XmModule module = example ? composeExampleModule() : composeModule();
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check(argv[2], writeXmModule(module));
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: quorvel-compose [--example] OUT.xm | quorvel-compose [--example] --check FILE\n");
    return 2;
  }
  if (!writeXmFile(module, argv[1])) {
    std::fprintf(stderr, "quorvel-compose: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s\n", argv[1]);
  return 0;
}
