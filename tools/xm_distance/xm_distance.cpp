// xm-distance: how close quorvel's two playback modes come to libopenmpt, next to libxmp.
// A developer's measuring tool, never shipped: libopenmpt is the reference, libxmp the
// baseline, both from the distribution.
//
//   xm-distance [--seconds S] [--solo CH] FILE...  one table row a module, and a summary
//                                                (--solo: channel CH alone in all four)
//   xm-distance --check [--seconds S] FILE...    the same, and exit 1 unless tracker mode is
//                                                at least as close as libxmp and as viewer
//                                                mode on every module
//   xm-distance --ticks CH [--seconds S] FILE    channel CH alone, tick by tick: level and
//                                                pitch (zero crossings) of quorvel's
//                                                tracker mode and of libopenmpt
//
// The distance: both renders (44100 Hz, 16-bit stereo, linear interpolation in all three
// players, full stereo separation) are brought to the same overall level, cut into windows
// of 4096 frames (Hann, half overlapping) and compared bin by bin in decibels from 20 Hz to
// 4 kHz, each bin floored 90 dB below full scale; a window's distance is the root mean
// square of the differences, the module's the mean over the windows of both channels.
// 0 is the same sound; a few dB is a different mix of the same music.
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/mixer.h"
#include "music/offline.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "tests/support/support.h"
#include "tools/peers/peer_measure.h"

namespace {

constexpr int rate = 44100;
constexpr int window = 4096;
constexpr int hop = window / 2;
constexpr double lowHz = 20;
constexpr double highHz = 4000;
constexpr double floorDb = -90;  // below full scale, per bin
constexpr double pi = 3.14159265358979323846;

using peers::Pcm;
using peers::fft;
using peers::renderXmp;

// ---- the three players

// Plays every voice, or only those of channel `solo` (voice solo and its twin).
void mixSome(Player& player, float* area, int32_t first, int32_t count, int solo) {
  if (solo < 0) {
    mixVoices(player.voices, area, first, count);
    return;
  }
  for (int i : {solo, solo + 32})
    if (player.voices[i].sample) mixVoice(player.voices[i], area, first, count);
}

// quorvel, block by block as renderBlock does it, optionally one channel alone; tickStarts
// receives the frame at which each tick began.
bool renderQuorvel(const std::vector<uint8_t>& bytes, PlaybackMode mode, int frames, int solo, Pcm& out,
                   std::vector<int>* tickStarts = nullptr) {
  Player* player = offlineCreate();
  if (!player || offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory, mode) != moduleLoaded) {
    offlineRelease(player);
    return false;
  }
  out.assign(size_t(frames) * 2, 0);
  Song& song = player->song;
  std::vector<float> area(blockSamples);
  int done = 0;
  int32_t left = 0;
  while (done < frames) {
    std::fill(area.begin(), area.end(), 0.0f);
    int32_t at = 0;
    while (at < blockFrames) {
      if (left <= 0) {
        if (tickStarts) tickStarts->push_back(done + at);
        runTick(song, player->channels, player->voices);
        left = song.samplesPerTick;
      }
      int32_t n = std::min(left, blockFrames - at);
      mixSome(*player, area.data(), at, n, solo);
      left -= n;
      at += n;
    }
    int16_t block[blockSamples];
    convertBlock(area.data(), block, player->outputDivisor);
    int n = std::min(blockFrames, frames - done);
    std::memcpy(out.data() + size_t(done) * 2, block, size_t(n) * 2 * sizeof(int16_t));
    done += n;
  }
  offlineRelease(player);
  return true;
}

bool renderOpenmpt(const std::vector<uint8_t>& bytes, int frames, int solo, Pcm& out) {
  int error = 0;
  openmpt_module_ext* ext = openmpt_module_ext_create_from_memory(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                                  nullptr, &error, nullptr, nullptr);
  if (!ext) return false;
  openmpt_module* mod = openmpt_module_ext_get_module(ext);
  openmpt_module_set_repeat_count(mod, -1);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
  if (solo >= 0) {
    openmpt_module_ext_interface_interactive interactive{};
    if (openmpt_module_ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive, sizeof interactive)) {
      int32_t channels = openmpt_module_get_num_channels(mod);
      for (int32_t c = 0; c < channels; ++c) interactive.set_channel_mute_status(ext, c, c != solo);
    }
  }
  out.assign(size_t(frames) * 2, 0);
  int done = 0;
  while (done < frames) {
    size_t got = openmpt_module_read_interleaved_stereo(mod, rate, size_t(std::min(4096, frames - done)),
                                                         out.data() + size_t(done) * 2);
    if (got == 0) break;
    done += int(got);
  }
  openmpt_module_ext_destroy(ext);
  return true;
}

// ---- the measure

double rms(const Pcm& pcm) {
  double sum = 0;
  for (int16_t s : pcm) sum += double(s) * s;
  return pcm.empty() ? 0 : std::sqrt(sum / double(pcm.size()));
}

// Decibels below full scale of each low-band bin, window by window, of one channel.
std::vector<std::vector<double>> spectra(const Pcm& pcm, int channel, double gain) {
  std::vector<std::vector<double>> all;
  int frames = int(pcm.size() / 2);
  int first = int(std::ceil(lowHz * window / rate)), last = int(highHz * window / rate);
  // A full-scale sine puts (32768 x window / 4)^2 into its bin under the Hann window.
  double fullScale = std::pow(32768.0 * window / 4, 2);
  std::vector<std::complex<double>> a(window);
  for (int start = 0; start + window <= frames; start += hop) {
    for (int i = 0; i < window; ++i) {
      double hann = 0.5 - 0.5 * std::cos(2 * pi * i / (window - 1));
      a[size_t(i)] = pcm[size_t(start + i) * 2 + size_t(channel)] * gain * hann;
    }
    fft(a);
    std::vector<double> db;
    for (int k = first; k <= last; ++k) db.push_back(std::max(floorDb, 10 * std::log10(std::norm(a[size_t(k)]) / fullScale + 1e-30)));
    all.push_back(std::move(db));
  }
  return all;
}

double distance(const Pcm& reference, const Pcm& other) {
  double r = rms(reference), o = rms(other);
  double gain = o > 0 ? r / o : 1;
  double total = 0;
  int count = 0;
  for (int channel = 0; channel < 2; ++channel) {
    auto a = spectra(reference, channel, 1), b = spectra(other, channel, gain);
    for (size_t w = 0; w < a.size() && w < b.size(); ++w) {
      double sum = 0;
      for (size_t k = 0; k < a[w].size(); ++k) sum += (a[w][k] - b[w][k]) * (a[w][k] - b[w][k]);
      total += std::sqrt(sum / double(a[w].size()));
      ++count;
    }
  }
  return count ? total / count : 0;
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- tick by tick

// Level in dB below full scale of frames [from, to) of one channel.
double levelDb(const Pcm& pcm, int channel, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += double(pcm[size_t(i) * 2 + size_t(channel)]) * pcm[size_t(i) * 2 + size_t(channel)];
  double mean = to > from ? sum / (to - from) : 0;
  return mean > 0 ? 10 * std::log10(mean / (32768.0 * 32768.0)) : -120;
}

// The pitch of the mono mix in frames [from, to), from the first and last of its upward
// zero crossings (0 when there are fewer than two): enough to tell semitones apart within a
// tick for a plain tone above some 200 Hz.
double crossingHz(const Pcm& pcm, int from, int to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (int i = from + 1; i < to; ++i) {
    double a = double(pcm[size_t(i - 1) * 2]) + pcm[size_t(i - 1) * 2 + 1];
    double b = double(pcm[size_t(i) * 2]) + pcm[size_t(i) * 2 + 1];
    if (a < 0 && b >= 0) {
      double at = i - 1 + (-a) / (b - a);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings >= 2 && last > first ? (crossings - 1) * rate / (last - first) : 0;
}

// Level of both channels together, dB below full scale.
double monoDb(const Pcm& pcm, int from, int to) {
  double l = std::pow(10, levelDb(pcm, 0, from, to) / 10), r = std::pow(10, levelDb(pcm, 1, from, to) / 10);
  return 10 * std::log10((l + r) / 2 + 1e-12);
}

int ticksCommand(const char* path, int channel, int frames) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes) || bytes.empty()) {
    std::fprintf(stderr, "xm-distance: cannot read %s\n", path);
    return 1;
  }
  Pcm viewer, tracker, openmpt, xmp;
  std::vector<int> ticks;
  if (!renderQuorvel(bytes, playTracker, frames, channel, tracker, &ticks) ||
      !renderQuorvel(bytes, playViewer, frames, channel, viewer) || !renderOpenmpt(bytes, frames, channel, openmpt) ||
      !renderXmp(bytes, frames, channel, xmp)) {
    std::fprintf(stderr, "xm-distance: cannot play %s\n", path);
    return 1;
  }
  // libopenmpt renders some 2.5 dB below quorvel: its levels are shown raised by the
  // difference of the whole renders, so that equal columns mean equal loudness.
  double gain = 20 * std::log10(rms(tracker) / std::max(rms(openmpt), 1e-9));
  double xmpGain = 20 * std::log10(rms(tracker) / std::max(rms(xmp), 1e-9));
  std::printf("levels in dB (libopenmpt %+.2f, libxmp %+.2f to match), balance L-R in dB, pitch in Hz\n", gain, xmpGain);
  std::printf("tick   frame |  viewer  pitch |  tracker  bal   pitch | openmpt  bal   pitch |  libxmp  pitch\n");
  for (size_t t = 0; t + 1 < ticks.size(); ++t) {
    int a = ticks[t], b = ticks[t + 1];
    std::printf("%4zu %7d | %7.2f %6.1f | %7.2f %5.2f %6.1f | %7.2f %5.2f %6.1f | %7.2f %6.1f\n", t, a, monoDb(viewer, a, b),
                crossingHz(viewer, a, b), monoDb(tracker, a, b), levelDb(tracker, 0, a, b) - levelDb(tracker, 1, a, b),
                crossingHz(tracker, a, b), monoDb(openmpt, a, b) + gain, levelDb(openmpt, 0, a, b) - levelDb(openmpt, 1, a, b),
                crossingHz(openmpt, a, b), monoDb(xmp, a, b) + xmpGain, crossingHz(xmp, a, b));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  int ticksChannel = -1;
  int solo = -1;
  bool check = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--solo") == 0 && i + 1 < argc) {
      solo = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
      ticksChannel = std::atoi(argv[++i]);
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: xm-distance [--check] [--seconds S] [--solo CHANNEL] FILE...\n       xm-distance --ticks CHANNEL [--seconds S] FILE\n");
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty() || !(seconds > 0)) {
    std::fprintf(stderr, "usage: xm-distance [--seconds S] FILE...\n");
    return 2;
  }
  int frames = int(seconds * rate);
  if (ticksChannel >= 0) return ticksCommand(files[0], ticksChannel, frames);

  std::printf("distance to libopenmpt over %.0f s (dB, low band; 0 = the same)\n", seconds);
  std::printf("%-28s %8s %8s %8s   %s\n", "module", "viewer", "tracker", "libxmp", "tracker vs libxmp, vs viewer");
  std::vector<double> viewers, trackers, xmps;
  int closerThanXmp = 0, notFarther = 0, failed = 0;
  for (const char* path : files) {
    std::vector<uint8_t> bytes;
    Pcm reference, viewer, tracker, xmp;
    if (!readFileBytes(path, bytes) || bytes.empty() || !renderOpenmpt(bytes, frames, solo, reference) ||
        !renderQuorvel(bytes, playViewer, frames, solo, viewer) || !renderQuorvel(bytes, playTracker, frames, solo, tracker) ||
        !renderXmp(bytes, frames, solo, xmp)) {
      std::printf("%-28s cannot be played by all three\n", baseName(path).c_str());
      ++failed;
      continue;
    }
    double v = distance(reference, viewer), t = distance(reference, tracker), x = distance(reference, xmp);
    viewers.push_back(v);
    trackers.push_back(t);
    xmps.push_back(x);
    bool closer = t <= x, kept = t <= v + 1e-9;
    closerThanXmp += closer;
    notFarther += kept;
    std::printf("%-28s %8.3f %8.3f %8.3f   %s, %s\n", baseName(path).c_str(), v, t, x, closer ? "closer" : "FARTHER",
                kept ? "not farther" : "FARTHER");
  }
  std::printf("%-28s %8.3f %8.3f %8.3f\n", "median", median(viewers), median(trackers), median(xmps));
  std::printf("tracker mode at least as close as libxmp on %d of %zu, not farther than viewer mode on %d of %zu\n",
              closerThanXmp, trackers.size(), notFarther, trackers.size());
  if (failed) return 1;
  if (check && (closerThanXmp < int(trackers.size()) || notFarther < int(trackers.size()))) return 1;
  return 0;
}
