// quorvel-ft2-suite: how many of a folder of FastTracker 2 behaviour test modules each player
// passes: quorvel in tracker mode and in viewer mode, libxmp and libopenmpt. A developer's
// measure, not a timed test and never shipped: the two libraries are references here.
//
//   quorvel-ft2-suite [--verbose] [--markdown] [FOLDER]
//     (default /work/shared/ft2-suite; says so and exits 0 when it is not there; --verbose
//     prints each figure beside its verdict, --markdown the table as Markdown)
//
// Every module is rendered at 44100 Hz, 16-bit stereo, linear interpolation, for the length
// of its first pass as libopenmpt plays it (at most two minutes), and judged by its kind:
// - quiet: the module says it must stay silent: passes when no window of 4096 frames is
//   louder than -40 dB below full scale (a click at a note's start is allowed for);
// - paired: the module plays the tested player's output on the left and the tracker's own
//   recording on the right (or says both channels must sound the same): passes when the
//   left channel's spectra are within 4 dB of the right's;
// - reference: the rest, which say what to hear only in words, or whose recording differs
//   from the peers' renders in detail: passes when the render's spectra are within 2 dB of
//   libopenmpt's, or, since every one of them carries the tracker's own recording on the
//   right, when its left is within 4 dB of that recording (the first witness: a player that
//   sounds as the tracker itself did has passed, whatever libopenmpt does);
// - sampled: a module whose recording plays on the channel that carries the effect under
//   test (GlobalVolume's Gxx), so that the recording as played is changed by it too: passes
//   when the left's spectra are within 4 dB of the recording as made, its sample's data.
// A spectral distance: both sides at the same overall level, windows of 4096 frames (Hann,
// half overlapping), the root mean square of the differences in dB of the bins from 20 Hz
// to 4 kHz (each floored 90 dB below full scale), the mean over the windows. Windows
// silent on both sides count as equal.
#include <dirent.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "music/mixer.h"
#include "music/offline.h"
#include "music/player_state.h"
#include "tools/peers/peer_measure.h"

namespace {

constexpr int rate = 44100;
constexpr int window = 4096;
constexpr int hop = window / 2;
constexpr double lowHz = 20;
constexpr double highHz = 4000;
constexpr double floorDb = -70;
constexpr double bandRatio = 1.2599210498948732;  // a third of an octave
constexpr double pi = 3.14159265358979323846;
constexpr double maxSeconds = 120;
constexpr double quietDb = -40;        // loudest window of a quiet module
constexpr double pairedDb = 4;         // left against right
constexpr double referenceDb = 2;      // against libopenmpt
constexpr double silentWindowDb = -70; // a window this quiet on both sides matches

using peers::Pcm;
using peers::fft;

enum Kind { quiet, paired, reference, sampled };

// The modules that say they must stay silent, and those judged against libopenmpt's render:
// their recording on the right differs from every player's left in detail (vibrato and
// tremolo phases, the pan law, pitch slides into the inaudible) more than the left/right
// judge allows, while libopenmpt plays them as the tracker does. The three the suite's
// notes say libopenmpt gets wrong (lowest, PatLoop-Nested, SampleChange) stay left/right.
struct Judged {
  const char* name;
  Kind kind;
};
constexpr Judged kinds[] = {
    {"BidiPrecision.xm", quiet},
    {"DelayCombination.xm", quiet},
    {"DelayVolume.xm", quiet},
    {"E90.xm", quiet},
    {"FineVol-LinkMem.xm", quiet},
    {"NoteOffFade.xm", quiet},
    {"PanMemory2.xm", quiet},
    {"3xxins.xm", reference},
    {"AutoVibratoSweepKeyOff.xm", reference},
    {"Finetune-Precision.xm", reference},
    {"finetune.xm", reference},
    {"FreqWraparound.xm", reference},
    {"FT2PanLaw.xm", reference},
    {"NoteLimit.xm", reference},
    {"PanSlideZero.xm", reference},
    {"PatLoop-Infinite.xm", reference},
    {"Porta-Pickup.xm", reference},
    {"TremoloVibrato.xm", reference},
    {"TremoloWaveforms.xm", reference},
    {"VibratoWaveforms.xm", reference},
    {"GlobalVolume.xm", sampled},
};

// A module whose recording plays on a channel that carries the very effect under test
// cannot be judged by the right channel as played: GlobalVolume's recording plays beside its
// Gxx commands, so the G00 on every other row silences the recording too, in every player
// (and in the tracker itself). Its left is judged against the recording as it was made: the
// data of the recording's sample, read from the module.
struct RecordingSample {
  const char* name;
  int instrument;  // 1-based
};
constexpr RecordingSample recordingSamples[] = {{"GlobalVolume.xm", 2}};

// The first sample of the module's instrument (1-based), as the player's loader reads it;
// empty when the module does not hold it. (The distance sets both sides to the same level,
// so the sample's own scale does not matter.)
std::vector<double> instrumentSample(const std::vector<uint8_t>& bytes, int instrument) {
  std::vector<double> out;
  Player* player = offlineCreate();
  if (player && offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory, playTracker) == moduleLoaded &&
      instrument >= 1 && instrument <= player->song.instrumentCount) {
    const Instrument& chosen = player->song.instruments[instrument - 1];
    const Sample* sample = chosen.sampleCount > 0 ? chosen.samples[0] : nullptr;
    if (sample && sample->data) out.assign(sample->data, sample->data + sample->length);
  }
  offlineRelease(player);
  return out;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return !bytes.empty();
}

// ---- the players

bool renderQuorvel(const std::vector<uint8_t>& bytes, PlaybackMode mode, int frames, Pcm& out) {
  Player* player = offlineCreate();
  if (!player || offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory, mode) != moduleLoaded) {
    offlineRelease(player);
    return false;
  }
  out.assign(size_t(frames) * 2, 0);
  for (int done = 0; done < frames; done += blockFrames) {
    const int16_t* block = offlineRenderBlock(*player);
    int n = std::min(blockFrames, frames - done);
    std::memcpy(out.data() + size_t(done) * 2, block, size_t(n) * 2 * sizeof(int16_t));
  }
  offlineRelease(player);
  return true;
}

// Also the length of the first pass, in frames.
bool renderOpenmpt(const std::vector<uint8_t>& bytes, int& frames, Pcm& out) {
  openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
  if (!mod) return false;
  openmpt_module_set_repeat_count(mod, 0);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
  double seconds = std::min(maxSeconds, openmpt_module_get_duration_seconds(mod));
  frames = std::max(window, int(seconds * rate));
  out.assign(size_t(frames) * 2, 0);
  int done = 0;
  while (done < frames) {
    size_t got = openmpt_module_read_interleaved_stereo(mod, rate, size_t(std::min(4096, frames - done)),
                                                         out.data() + size_t(done) * 2);
    if (got == 0) break;
    done += int(got);
  }
  openmpt_module_destroy(mod);
  return true;
}

// ---- the judge

// One channel (0 left, 1 right) of a render.
std::vector<double> channelOf(const Pcm& pcm, int channel) {
  std::vector<double> out(pcm.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = pcm[i * 2 + size_t(channel)];
  return out;
}

double rms(const std::vector<double>& s) {
  double sum = 0;
  for (double v : s) sum += v * v;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

double windowDb(const std::vector<double>& s, size_t start) {
  double sum = 0;
  for (size_t i = start; i < start + window && i < s.size(); ++i) sum += s[i] * s[i];
  double mean = sum / window;
  return mean > 0 ? 10 * std::log10(mean / (32768.0 * 32768.0)) : -200;
}

// Decibels below full scale of one window's power in each third of an octave from 20 Hz
// to 4 kHz: coarse enough that a recording's own noise and resampling do not count, fine
// enough that a note a semitone or two away does.
std::vector<double> spectrum(const std::vector<double>& s, size_t start, double gain) {
  double fullScale = std::pow(32768.0 * window / 4, 2);
  std::vector<std::complex<double>> a(window);
  for (int i = 0; i < window; ++i) {
    double hann = 0.5 - 0.5 * std::cos(2 * pi * i / (window - 1));
    size_t at = start + size_t(i);
    a[size_t(i)] = (at < s.size() ? s[at] : 0) * gain * hann;
  }
  fft(a);
  std::vector<double> db;
  for (double low = lowHz; low < highHz; low *= bandRatio) {
    int first = int(std::ceil(low * window / rate)), last = int(std::ceil(low * bandRatio * window / rate)) - 1;
    double power = 0;
    for (int k = first; k <= last; ++k) power += std::norm(a[size_t(k)]);
    db.push_back(std::max(floorDb, 10 * std::log10(power / fullScale + 1e-30)));
  }
  return db;
}

// Spectral distance of b from a, over the frames both have.
double distance(const std::vector<double>& a, const std::vector<double>& b) {
  double ra = rms(a), rb = rms(b);
  double gain = rb > 0 ? ra / rb : 1;
  size_t frames = std::min(a.size(), b.size());
  double total = 0;
  int count = 0;
  for (size_t start = 0; start + window <= frames; start += hop) {
    ++count;
    if (windowDb(a, start) < silentWindowDb && windowDb(b, start) + 20 * std::log10(gain + 1e-30) < silentWindowDb)
      continue;
    auto x = spectrum(a, start, 1), y = spectrum(b, start, gain);
    double sum = 0;
    for (size_t k = 0; k < x.size(); ++k) sum += (x[k] - y[k]) * (x[k] - y[k]);
    total += std::sqrt(sum / double(x.size()));
  }
  return count ? total / count : 0;
}

double stereoDistance(const Pcm& a, const Pcm& b) {
  return (distance(channelOf(a, 0), channelOf(b, 0)) + distance(channelOf(a, 1), channelOf(b, 1))) / 2;
}

double loudestWindowDb(const Pcm& pcm) {
  double loudest = -200;
  for (int channel = 0; channel < 2; ++channel) {
    std::vector<double> s = channelOf(pcm, channel);
    for (size_t start = 0; start + window <= s.size(); start += hop) loudest = std::max(loudest, windowDb(s, start));
  }
  return loudest;
}

Kind kindOf(const std::string& name) {
  for (const Judged& j : kinds)
    if (name == j.name) return j.kind;
  return paired;
}

// The figure a render is judged by (lower is better) and whether it passes.
// (A paired module's render that stays silent where libopenmpt's does not has failed.)
double figure(Kind kind, const Pcm& render, const Pcm& openmpt, const std::vector<double>& recording = {}) {
  if (kind == quiet) return loudestWindowDb(render);
  if (kind == sampled) return recording.empty() ? 99 : distance(recording, channelOf(render, 0));
  if (kind == paired && loudestWindowDb(render) < quietDb && loudestWindowDb(openmpt) >= quietDb) return 99;
  if (kind == paired) return distance(channelOf(render, 1), channelOf(render, 0));
  return stereoDistance(openmpt, render);
}

bool passes(Kind kind, double value) {
  if (kind == quiet) return value < quietDb;
  if (kind == paired || kind == sampled) return value < pairedDb;
  return value < referenceDb;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "/work/shared/ft2-suite";
  bool verbose = false, markdown = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") == 0)
      verbose = true;
    else if (std::strcmp(argv[i], "--markdown") == 0)
      markdown = true;
    else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: quorvel-ft2-suite [--verbose] [--markdown] [FOLDER]\n");
      return 2;
    } else
      folder = argv[i];
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    std::printf("%s is not there: nothing measured\n", folder.c_str());
    return 0;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 3 && (name.compare(name.size() - 3, 3, ".xm") == 0 || name.compare(name.size() - 3, 3, ".XM") == 0))
      names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });

  const char* players[] = {"tracker", "viewer", "libxmp", "libopenmpt"};
  int passed[4] = {};
  if (markdown)
    std::printf("| module | judged by | %s | %s | %s | %s |\n|---|---|---|---|---|---|\n", players[0], players[1], players[2],
                players[3]);
  else
    std::printf("%-28s %-11s %13s %13s %13s %13s\n", "module", "judged by", players[0], players[1], players[2], players[3]);
  for (const std::string& name : names) {
    std::vector<uint8_t> bytes;
    Pcm openmpt, renders[4];
    int frames = 0;
    Kind kind = kindOf(name);
    if (!readFile(folder + "/" + name, bytes) || !renderOpenmpt(bytes, frames, openmpt)) {
      std::printf("%-28s cannot be read by libopenmpt\n", name.c_str());
      continue;
    }
    bool played[4] = {renderQuorvel(bytes, playTracker, frames, renders[0]),
                      renderQuorvel(bytes, playViewer, frames, renders[1]), peers::renderXmp(bytes, frames, -1, renders[2]), true};
    renders[3] = openmpt;
    std::vector<double> recording;
    for (const RecordingSample& r : recordingSamples)
      if (name == r.name) recording = instrumentSample(bytes, r.instrument);
    const char* judge = kind == quiet ? "quiet" : kind == paired ? "left/right" : kind == sampled ? "left/sample" : "openmpt/rec";
    if (markdown)
      std::printf("| %s | %s |", name.c_str(), judge);
    else
      std::printf("%-28s %-11s", name.c_str(), judge);
    for (int p = 0; p < 4; ++p) {
      bool ok = false;
      double value = 0;
      if (played[p]) {
        value = figure(kind, renders[p], openmpt, recording);
        ok = passes(kind, value);
        if (!ok && kind == reference) {
          double recorded = figure(paired, renders[p], openmpt);
          if (passes(paired, recorded)) {
            value = recorded;
            ok = true;
          }
        }
      }
      passed[p] += ok;
      if (markdown && verbose)
        std::printf(" %.2f %s |", value, ok ? "pass" : "**fail**");
      else if (markdown)
        std::printf(" %s |", ok ? "pass" : "**fail**");
      else if (verbose)
        std::printf(" %7.2f %-5s", value, ok ? "pass" : "FAIL");
      else
        std::printf(" %13s", ok ? "pass" : "FAIL");
    }
    std::printf("\n");
  }
  if (markdown) {
    std::printf("| passed | |");
    for (int p = 0; p < 4; ++p) std::printf(" %d of %zu |", passed[p], names.size());
  } else {
    std::printf("%-28s %-11s", "passed", "");
    for (int p = 0; p < 4; ++p) std::printf(" %10d/%zu", passed[p], names.size());
  }
  std::printf("\n");
  return 0;
}
