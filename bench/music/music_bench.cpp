// The player's speed: whole modules rendered offline on one core, in seconds of music per
// second against real time (xRealTime: 1 means just fast enough to play; the issue's module
// also with the level meter measured, and with a channel muted, against the plain render),
// and the mixer's
// cost per voice-frame with 64 voices sounding, without and with volume ramps, on each
// mixing path (0 portable, 1 SSE2, 2 AVX2). quorvel-peer-bench measures whole modules
// against libxmp and libopenmpt.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "music/mixer.h"
#include "music/offline.h"
#include "platform/embedded.h"

namespace {

constexpr const char* debianModule = "/usr/share/games/heroes/mod/heroes01.xm";

// Renders block after block of a song that plays for ever (it wraps to its restart
// position), so every iteration is one block of real playing.
// watched: 0 plain; 1 each voice's peak measured (the level meter); 2 the same with the
// first channel muted.
void renderModule(benchmark::State& state, const void* reference, uint32_t size, int32_t kind, int watched = 0) {
  Player* player = offlineCreate();
  if (!player || offlineLoad(*player, reference, size, kind) != moduleLoaded) {
    state.SkipWithError("the module does not load");
    offlineRelease(player);
    return;
  }
  player->metering = watched >= 1;
  player->mutedVoices = watched == 2 ? (uint64_t(1) | uint64_t(1) << maxChannels) : 0;
  for (auto _ : state) benchmark::DoNotOptimize(offlineRenderBlock(*player));
  double musicSeconds = double(state.iterations()) * blockFrames / outputRate;
  state.counters["xRealTime"] = benchmark::Counter(musicSeconds, benchmark::Counter::kIsRate);
  offlineRelease(player);
}

void BM_RenderIssue(benchmark::State& state) {
  EmbeddedData module = findEmbeddedData("issue.xm");
  if (!module.bytes) {
    state.SkipWithError("issue.xm is not embedded");
    return;
  }
  renderModule(state, module.bytes, module.size, sourceMemory, int(state.range(0)));
}
// 0 is the baseline; 1 measures the levels, 2 also mutes a channel.
BENCHMARK(BM_RenderIssue)->Name("Render/issue.xm")->ArgName("watched")->DenseRange(0, 2);

void BM_RenderDebian(benchmark::State& state) {
  struct stat info;
  if (stat(debianModule, &info) != 0) {
    state.SkipWithError("heroes-sound-tracks is not installed");
    return;
  }
  renderModule(state, debianModule, 0, sourceFile);
}
BENCHMARK(BM_RenderDebian)->Name("Render/heroes01.xm");

// 64 voices on looped 16-bit samples of different lengths and pitches, panned around,
// each with its ramp finished (current volumes at the targets).
struct MixBench {
  std::vector<std::vector<int16_t>> data;
  std::vector<Sample> samples;
  Voice voices[voiceCount];
  float area[blockFrames * 2];

  MixBench() : data(voiceCount), samples(voiceCount) {
    for (int32_t i = 0; i < voiceCount; ++i) {
      uint32_t length = 2000 + 317 * uint32_t(i);
      std::vector<int16_t>& values = data[size_t(i)];
      values.assign(length + sampleTrailValues + sampleLeadValues, 0);
      for (uint32_t s = 0; s < length; ++s) values[s + sampleLeadValues] = int16_t((s * 2654435761u) >> 18);
      Sample& sample = samples[size_t(i)];
      sample = Sample{};
      sample.length = length;
      sample.loopStart = length / 4;
      sample.loopLength = length - length / 4;
      sample.loopType = 1;
      sample.data = values.data() + sampleLeadValues;
      values[length + sampleLeadValues] = sample.data[sample.loopStart];
      Voice& voice = voices[i];
      voice = Voice{};
      voice.index = uint32_t(i);
      voice.sample = &sample;
      voice.step = stepOne / 2 + uint64_t(i) * (stepOne / 40);  // 0.5 .. 2.1 samples a frame
      voice.targetLeft = voice.seenLeft = voice.currentLeft = 20 + i;
      voice.targetRight = voice.seenRight = voice.currentRight = 84 - i;
    }
  }
};

void mixCounters(benchmark::State& state) {
  double voiceFrames = double(state.iterations()) * voiceCount * blockFrames;
  // Time per voice-frame, shown with its unit (2.1ns).
  state.counters["perVoiceFrame"] =
      benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The path is the benchmark's argument (mixerPortable, mixerSse2, mixerAvx2).
bool usePath(benchmark::State& state) {
  if (mixerUsePath(int32_t(state.range(0)))) return true;
  state.SkipWithError("this build or processor has no such path");
  return false;
}

void BM_MixVoices(benchmark::State& state) {
  static MixBench bench;
  if (!usePath(state)) return;
  for (auto _ : state) {
    std::memset(bench.area, 0, sizeof bench.area);
    mixVoices(bench.voices, bench.area, 0, blockFrames);
    benchmark::DoNotOptimize(bench.area[0]);
    benchmark::ClobberMemory();
  }
  mixCounters(state);
  mixerUseBestPath();
}
BENCHMARK(BM_MixVoices)->Name("mixVoices/64voices")->ArgName("path")->DenseRange(mixerPortable, mixerAvx2);

// The interpolations a player may ask for, linear (on the path in use) the baseline: the
// argument is the Interpolation.
void BM_MixVoicesInterpolated(benchmark::State& state) {
  static MixBench bench;
  int32_t interpolation = int32_t(state.range(0));
  for (auto _ : state) {
    std::memset(bench.area, 0, sizeof bench.area);
    mixVoices(bench.voices, bench.area, 0, blockFrames, interpolation);
    benchmark::DoNotOptimize(bench.area[0]);
    benchmark::ClobberMemory();
  }
  mixCounters(state);
}
BENCHMARK(BM_MixVoicesInterpolated)
    ->Name("mixVoices/64voices_interpolation")
    ->ArgName("interp")
    ->DenseRange(interpolationLinear, interpolationSinc);

// Every voice's targets change every 128 frames, so every frame is mixed inside a ramp.
void BM_MixVoicesRamped(benchmark::State& state) {
  static MixBench bench;
  if (!usePath(state)) return;
  int32_t flip = 0;
  for (auto _ : state) {
    std::memset(bench.area, 0, sizeof bench.area);
    for (int32_t part = 0; part < blockFrames / rampLength; ++part) {
      flip ^= 1;
      for (Voice& voice : bench.voices) {
        voice.targetLeft = flip ? 128 - int32_t(voice.index) : 30 + int32_t(voice.index);
        voice.targetRight = flip ? 10 + int32_t(voice.index) : 120 - int32_t(voice.index);
      }
      mixVoices(bench.voices, bench.area, part * rampLength, rampLength);
    }
    benchmark::DoNotOptimize(bench.area[0]);
    benchmark::ClobberMemory();
  }
  mixCounters(state);
  mixerUseBestPath();
}
BENCHMARK(BM_MixVoicesRamped)->Name("mixVoices/64voices_ramped")->ArgName("path")->DenseRange(mixerPortable, mixerAvx2);

}  // namespace
