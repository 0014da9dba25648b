// loadPage runs in every frame while a page key is held: it must cost about what copying
// the 5001 line references costs, never the bytes of the lines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "viewer/pages.h"

namespace {

Viewer benchViewer;

void fillLongPages() {
  static std::string texts[pageCount];
  static std::string_view views[pageCount];
  for (int32_t p = 0; p < pageCount; ++p) {
    texts[p].clear();
    for (int32_t i = 0; i < 1374; ++i) texts[p] += std::string(80, char('A' + i % 26)) + "\n";
    views[p] = texts[p];
  }
  fillPageTableFrom(benchViewer, views);
}

void LoadPage(benchmark::State& state) {
  fillLongPages();
  for (auto _ : state) {
    loadPage(benchViewer, 2);
    benchmark::DoNotOptimize(benchViewer.viewLines.lines[0]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(LoadPage);

// Baseline: copying the line references alone.
void MemcpyLineReferences(benchmark::State& state) {
  static std::string_view source[pageLineSlots];
  static std::string_view target[pageLineSlots];
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(target), source, sizeof target);
    benchmark::DoNotOptimize(target[0]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(MemcpyLineReferences);

}  // namespace
