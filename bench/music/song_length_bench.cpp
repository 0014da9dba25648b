// Finding where a song ends: the row walk (walkSongPass) against its baseline in the same
// run, the sequencer alone tick by tick, the way the length was once found. Both report
// seconds of song covered per second (xRealTime). The walk's cost follows the rows, the
// baseline's the ticks: a module of 65535 one-frame ticks a row shows the difference.
#include <benchmark/benchmark.h>

#include <vector>

#include "music/offline.h"
#include "music/sequencer.h"
#include "music/song_length.h"
#include "platform/embedded.h"
#include "tests/music/fixtures.h"

namespace {

std::vector<uint8_t> issueModule() {
  EmbeddedData module = findEmbeddedData("issue.xm");
  return module.bytes ? std::vector<uint8_t>(module.bytes, module.bytes + module.size) : std::vector<uint8_t>();
}

// The huge-tempo module of the player's tests: 65535 one-frame ticks a row.
std::vector<uint8_t> hugeTempoBytes() { return writeXmModule(hugeTempoModule()); }

void walk(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  Player* player = offlineCreate();
  double frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory) != moduleLoaded) {
      state.SkipWithError("the module does not load");
      break;
    }
    state.ResumeTiming();
    frames += double(walkSongPass(player->song, player->channels, player->voices).frames);
  }
  state.counters["xRealTime"] = benchmark::Counter(frames / outputRate, benchmark::Counter::kIsRate);
  offlineRelease(player);
}

// The baseline: one tick of the sequencer an iteration, nothing mixed.
void ticks(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  Player* player = offlineCreate();
  if (offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory) != moduleLoaded) {
    state.SkipWithError("the module does not load");
    offlineRelease(player);
    return;
  }
  double frames = 0;
  for (auto _ : state) {
    runTick(player->song, player->channels, player->voices);
    frames += double(player->song.samplesPerTick);
  }
  state.counters["xRealTime"] = benchmark::Counter(frames / outputRate, benchmark::Counter::kIsRate);
  offlineRelease(player);
}

void BM_WalkIssue(benchmark::State& state) { walk(state, issueModule()); }
BENCHMARK(BM_WalkIssue)->Name("SongLength/issue.xm/rows");
void BM_TicksIssue(benchmark::State& state) { ticks(state, issueModule()); }
BENCHMARK(BM_TicksIssue)->Name("SongLength/issue.xm/ticks_baseline");
void BM_WalkHuge(benchmark::State& state) { walk(state, hugeTempoBytes()); }
BENCHMARK(BM_WalkHuge)->Name("SongLength/tempo65535/rows")->Unit(benchmark::kMillisecond);
void BM_TicksHuge(benchmark::State& state) { ticks(state, hugeTempoBytes()); }
BENCHMARK(BM_TicksHuge)->Name("SongLength/tempo65535/ticks_baseline");

}  // namespace
