// The player against two peer libraries on the same modules: each module is loaded from
// memory and rendered for 120 s at 44100 Hz, 16-bit stereo, by quorvel's offline player,
// by libxmp and by libopenmpt (both with linear interpolation), in interleaved rounds (the
// order of the three turns every round), on one core. Prints a table of the median
// processor time of each and the peers' times as multiples of quorvel's. The peers are
// baselines only: nothing that ships links them.
//
//   quorvel-peer-bench [--rounds N] [--seconds S] [--path portable|sse2|avx2] [--mode viewer|tracker]
//                      [--once quorvel|libxmp|libopenmpt] [FILE.xm ...]
// (default: the heroes modules, on the mixing path chosen at start, quorvel in viewer mode).
// --once renders each module once with that player and prints only a checksum, for timing
// whole processes from outside (the loading, the libraries' start and the exit included).
#include <dirent.h>
#include <libopenmpt/libopenmpt.h>
#include <time.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/mixer.h"
#include "music/offline.h"
#include "tests/support/support.h"

namespace {

constexpr int32_t rate = 44100;
constexpr int32_t chunkFrames = 1024;
constexpr int32_t openmptLinear = 2;  // interpolation filter length 2: linear
constexpr const char* heroesFolder = "/usr/share/games/heroes/mod";

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A sum of every sample rendered, printed at the end so that no work can be left out.
uint64_t consumed = 0;

void consume(const int16_t* samples, size_t count) {
  uint64_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += uint16_t(samples[i]);
  consumed += sum;
}

// Each renderer: load the bytes, render frames, release; false when the module is refused.
PlaybackMode quorvelMode = playViewer;

bool renderQuorvel(const std::vector<uint8_t>& bytes, int64_t frames) {
  Player* player = offlineCreate();
  if (!player || offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory, quorvelMode) != moduleLoaded) {
    offlineRelease(player);
    return false;
  }
  for (int64_t done = 0; done < frames; done += blockFrames) consume(offlineRenderBlock(*player), 2 * blockFrames);
  offlineRelease(player);
  return true;
}

bool renderXmp(const std::vector<uint8_t>& bytes, int64_t frames) {
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, bytes.data(), long(bytes.size())) != 0) {
    xmp_free_context(context);
    return false;
  }
  xmp_start_player(context, rate, 0);  // 16-bit signed stereo
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  int16_t buffer[2 * chunkFrames];
  for (int64_t done = 0; done < frames; done += chunkFrames) {
    xmp_play_buffer(context, buffer, int(sizeof buffer), 0);  // 0: loops for ever
    consume(buffer, 2 * chunkFrames);
  }
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return true;
}

bool renderOpenmpt(const std::vector<uint8_t>& bytes, int64_t frames) {
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                              nullptr, nullptr, nullptr, nullptr);
  if (!module) return false;
  openmpt_module_set_repeat_count(module, -1);  // loops for ever
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, openmptLinear);
  int16_t buffer[2 * chunkFrames];
  for (int64_t done = 0; done < frames; done += chunkFrames) {
    openmpt_module_read_interleaved_stereo(module, rate, chunkFrames, buffer);
    consume(buffer, 2 * chunkFrames);
  }
  openmpt_module_destroy(module);
  return true;
}

using Renderer = bool (*)(const std::vector<uint8_t>&, int64_t);
constexpr int32_t rendererCount = 3;
const Renderer renderers[rendererCount] = {renderQuorvel, renderXmp, renderOpenmpt};
const char* const rendererNames[rendererCount] = {"quorvel", "libxmp", "libopenmpt"};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Module {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<double> seconds[rendererCount];
};

}  // namespace

int main(int argc, char** argv) {
  int32_t rounds = 5;
  double musicSeconds = 120;
  std::vector<std::string> paths;
  int32_t once = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
      musicSeconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--path") && i + 1 < argc) {
      const char* name = argv[++i];
      int32_t path = 0;
      while (path < mixerPathCount && !(mixerUsePath(path) && !std::strcmp(mixerPathInUse(), name))) ++path;
      if (path == mixerPathCount) {
        std::fprintf(stderr, "quorvel-peer-bench: no mixing path %s here\n", name);
        return 2;
      }
    }
    else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc && (!std::strcmp(argv[i + 1], "viewer") || !std::strcmp(argv[i + 1], "tracker")))
      quorvelMode = !std::strcmp(argv[++i], "tracker") ? playTracker : playViewer;
    else if (!std::strcmp(argv[i], "--once") && i + 1 < argc) {
      const char* name = argv[++i];
      for (int32_t r = 0; r < rendererCount; ++r)
        if (!std::strcmp(rendererNames[r], name)) once = r;
      if (once < 0) {
        std::fprintf(stderr, "quorvel-peer-bench: no player %s (quorvel, libxmp or libopenmpt)\n", name);
        return 2;
      }
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: quorvel-peer-bench [--rounds N] [--seconds S] [--path portable|sse2|avx2] "
                           "[--mode viewer|tracker] [--once quorvel|libxmp|libopenmpt] [FILE.xm ...]\n");
      return 2;
    } else
      paths.push_back(argv[i]);
  }
  if (rounds < 1 || musicSeconds <= 0) {
    std::fprintf(stderr, "quorvel-peer-bench: --rounds and --seconds must be positive\n");
    return 2;
  }
  if (paths.empty()) {
    if (DIR* dir = opendir(heroesFolder)) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".xm") == 0) paths.push_back(std::string(heroesFolder) + "/" + name);
      }
      closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
  }
  if (paths.empty()) {
    std::fprintf(stderr, "quorvel-peer-bench: no modules (install heroes-sound-tracks or name files)\n");
    return 1;
  }
  std::vector<Module> modules;
  for (const std::string& path : paths) {
    Module m;
    m.name = path.substr(path.find_last_of('/') + 1);
    if (!readFileBytes(path, m.bytes)) {
      std::fprintf(stderr, "quorvel-peer-bench: cannot read %s\n", path.c_str());
      return 1;
    }
    modules.push_back(std::move(m));
  }
  int64_t frames = int64_t(musicSeconds * rate);
  if (once >= 0) {
    for (Module& m : modules)
      if (!renderers[once](m.bytes, frames)) {
        std::fprintf(stderr, "quorvel-peer-bench: %s refuses %s\n", rendererNames[once], m.name.c_str());
        return 1;
      }
    std::printf("%llu\n", static_cast<unsigned long long>(consumed));
    return 0;
  }
  for (int32_t round = 0; round < rounds; ++round)
    for (Module& m : modules)
      for (int32_t k = 0; k < rendererCount; ++k) {
        int32_t r = (k + round) % rendererCount;
        double start = threadSeconds();
        if (!renderers[r](m.bytes, frames)) {
          std::fprintf(stderr, "quorvel-peer-bench: %s refuses %s\n", rendererNames[r], m.name.c_str());
          return 1;
        }
        m.seconds[r].push_back(threadSeconds() - start);
      }

  std::printf("%g s of each module at %d Hz, 16-bit stereo, linear interpolation; median processor time of %d rounds; "
              "quorvel mixing path %s, %s mode\n\n",
              musicSeconds, rate, rounds, mixerPathInUse(), quorvelMode == playTracker ? "tracker" : "viewer");
  std::printf("| module | quorvel | libxmp | libopenmpt | libxmp / quorvel | libopenmpt / quorvel |\n");
  std::printf("|---|---|---|---|---|---|\n");
  std::vector<double> xmpRatios, openmptRatios;
  for (const Module& m : modules) {
    double q = median(m.seconds[0]), x = median(m.seconds[1]), o = median(m.seconds[2]);
    xmpRatios.push_back(x / q);
    openmptRatios.push_back(o / q);
    std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.2fx | %.2fx |\n", m.name.c_str(), q * 1e3, x * 1e3, o * 1e3, x / q,
                o / q);
  }
  std::printf("| median | | | | %.2fx | %.2fx |\n", median(xmpRatios), median(openmptRatios));
  std::printf("| lowest | | | | %.2fx | %.2fx |\n", *std::min_element(xmpRatios.begin(), xmpRatios.end()),
              *std::min_element(openmptRatios.begin(), openmptRatios.end()));
  std::fprintf(stderr, "(sample sum %llu)\n", static_cast<unsigned long long>(consumed));
  return 0;
}
