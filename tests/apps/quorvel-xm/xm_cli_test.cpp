// The command-line player run as a user runs it: info and render on modules written by the
// XM writer and on the issue's module, the WAV files it writes, and its messages and exit
// codes for files it cannot use. The render must hold exactly what the player sends to the
// sound device when musicStart plays the same module.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "music/offline.h"
#include "music/player.h"
#include "platform/headless/audio_control.h"
#include "tools/xm/xm_writer.h"

#ifndef QUORVEL_XM
#error "QUORVEL_XM names the command-line player"
#endif
#ifndef QUORVEL_ISSUE_MODULE
#error "QUORVEL_ISSUE_MODULE names the issue's module"
#endif

namespace {

constexpr uint32_t framesPerTick125 = 882;  // 110250 / 125
constexpr uint32_t wavHeaderBytes = 44;

struct Outcome {
  int status;          // the exit code, or -1 when the program did not exit normally
  std::string output;  // stdout and stderr together
};

Outcome run(const std::string& arguments, const std::string& environment = "") {
  std::string command = environment + " '" QUORVEL_XM "' " + arguments + " 2>&1 </dev/null";
  Outcome result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

uint32_t little32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Checks the header of a 44100 Hz 16-bit stereo WAV file and returns its frame count.
uint32_t wavFrames(const std::vector<uint8_t>& wav) {
  EXPECT_GE(wav.size(), wavHeaderBytes);
  if (wav.size() < wavHeaderBytes) return 0;
  const uint8_t* h = wav.data();
  EXPECT_EQ(0, std::memcmp(h, "RIFF", 4));
  EXPECT_EQ(0, std::memcmp(h + 8, "WAVEfmt ", 8));
  EXPECT_EQ(16u, little32(h + 16));
  EXPECT_EQ(1u, little16(h + 20));  // PCM
  EXPECT_EQ(2u, little16(h + 22));
  EXPECT_EQ(44100u, little32(h + 24));
  EXPECT_EQ(176400u, little32(h + 28));
  EXPECT_EQ(4u, little16(h + 32));
  EXPECT_EQ(16u, little16(h + 34));
  EXPECT_EQ(0, std::memcmp(h + 36, "data", 4));
  uint32_t data = little32(h + 40);
  EXPECT_EQ(data + 36, little32(h + 4));
  EXPECT_EQ(size_t(data) + wavHeaderBytes, wav.size());
  return data / 4;
}

int32_t peak(const std::vector<uint8_t>& wav) {
  int32_t top = 0;
  for (size_t i = wavHeaderBytes; i + 1 < wav.size(); i += 2) top = std::max(top, std::abs(int32_t(int16_t(little16(&wav[i])))));
  return top;
}

// A module of `patterns` patterns of `rows` rows, one channel, a looped sample struck on
// each pattern's row 0, speed 6 at BPM 125 (a row lasts 6 x 882 frames).
XmModule toneModule(int32_t patterns, int32_t rows) {
  XmModule module;
  module.title = "cli fixture";
  module.channels = 2;
  XmSample sample;
  for (int32_t i = 0; i < 64; ++i) sample.pcm8.push_back(int8_t(i < 32 ? 60 : -60));
  sample.loopType = xmLoopForward;
  sample.loopStart = 0;
  sample.loopLength = 64;
  XmInstrument instrument;
  instrument.samples.push_back(sample);
  module.instruments.push_back(instrument);
  for (int32_t p = 0; p < patterns; ++p) {
    XmPattern pattern;
    pattern.rows = uint16_t(rows);
    pattern.cells.resize(size_t(rows) * module.channels);
    pattern.cells[0].note = uint8_t(49 + p);
    pattern.cells[0].instrument = 1;
    module.patterns.push_back(pattern);
    module.orders.push_back(uint8_t(p));
  }
  return module;
}

class XmCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quorvel-xm-cli-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const char* name) const { return dir + "/" + name; }
  std::string write(const XmModule& module, const char* name) {
    std::string p = path(name);
    EXPECT_NE(0, writeXmFile(module, p.c_str()));
    return p;
  }
  std::string dir;
};

TEST_F(XmCli, InfoDescribesTheModule) {
  XmModule module = toneModule(3, 16);
  module.restart = 1;
  module.flags = 0;  // Amiga table
  module.tempo = 5;
  module.bpm = 140;
  Outcome r = run("info " + write(module, "a.xm"));
  ASSERT_EQ(0, r.status) << r.output;
  for (const char* line : {"title:         cli fixture\n", "channels:      2\n", "patterns:      3\n", "instruments:   1\n",
                           "samples:       1\n", "song length:   3\n", "restart:       1\n",
                           "tempo:         5 ticks a row, 140 BPM\n", "frequencies:   Amiga\n"})
    EXPECT_NE(std::string::npos, r.output.find(line)) << line << "in\n" << r.output;

  Outcome issue = run("info '" QUORVEL_ISSUE_MODULE "'");
  ASSERT_EQ(0, issue.status) << issue.output;
  EXPECT_NE(std::string::npos, issue.output.find("frequencies:   linear\n")) << issue.output;
  EXPECT_NE(std::string::npos, issue.output.find("duration:      0")) << issue.output;
}

// By default the render ends where the song first comes back to a position it has played:
// its wrap to the restart position, or a jump back.
TEST_F(XmCli, RenderPlaysTheSongOnceThrough) {
  struct Case {
    const char* what;
    XmModule module;
    uint32_t frames;  // played before the song comes back
  };
  XmModule jump = toneModule(3, 8);
  jump.patterns[1].cells[size_t(3) * jump.channels] = XmCell{0, 0, 0, 0x0B, 0x00};  // B00 on row 3
  XmModule restart = toneModule(3, 8);
  restart.restart = 2;
  XmModule breakTo = toneModule(2, 8);
  breakTo.patterns[0].cells[size_t(1) * breakTo.channels + 1] = XmCell{0, 0, 0, 0x0D, 0x05};  // D05 on row 1
  XmModule tempo = toneModule(1, 8);
  tempo.patterns[0].cells[1] = XmCell{0, 0, 0, 0x0F, 0x03};                          // speed 3
  tempo.patterns[0].cells[size_t(4) * tempo.channels + 1] = XmCell{0, 0, 0, 0x0F, 80};  // BPM 80
  std::vector<Case> cases = {
      {"one pattern", toneModule(1, 8), 8 * 6 * framesPerTick125},
      {"restart at 2", restart, 24 * 6 * framesPerTick125},
      {"jump back from order 1, row 3", jump, (8 + 4) * 6 * framesPerTick125},
      {"break into row 5 of order 1", breakTo, (2 + 3) * 6 * framesPerTick125},
      {"speed 3, then BPM 80 from row 4", tempo, 4 * 3 * framesPerTick125 + 4 * 3 * (110250 / 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = path("out.wav");
    Outcome r = run("render " + write(c.module, "m.xm") + " " + out);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(c.frames, wavFrames(readFile(out)));
  }
}

TEST_F(XmCli, RenderForSeconds) {
  std::string module = write(toneModule(1, 8), "m.xm");
  for (auto [seconds, frames] : {std::pair{"1.5", 66150u}, {"3", 132300u}}) {
    std::string out = path("s.wav");
    Outcome r = run("render " + module + " " + out + " --seconds " + seconds);
    ASSERT_EQ(0, r.status) << r.output;
    std::vector<uint8_t> wav = readFile(out);
    EXPECT_EQ(frames, wavFrames(wav)) << seconds;
    EXPECT_GT(peak(wav), 1000);
  }
  // Output only on a terminal: a render into a pipe says nothing.
  EXPECT_EQ("", run("render " + module + " " + path("q.wav")).output);
}

// The render holds the very samples that musicStart's ring gets, block after block.
TEST_F(XmCli, RenderIsWhatThePlayerPlays) {
  constexpr uint32_t frames = 5 * 44100;
  for (std::string module : {write(toneModule(4, 12), "m.xm"), std::string(QUORVEL_ISSUE_MODULE)}) {
    SCOPED_TRACE(module);
    std::string out = path("r.wav");
    Outcome r = run("render '" + module + "' " + out + " --seconds 5");
    ASSERT_EQ(0, r.status) << r.output;
    std::vector<uint8_t> wav = readFile(out);
    ASSERT_EQ(frames, wavFrames(wav));

    headlessAudioReset();
    headlessAudioSetMode(headlessAudioAuto);
    headlessAudioReserve(uint64_t(frames) * 4 + 65536 * 2);
    ASSERT_NE(0, musicStart(module.c_str(), 0, 2));
    while (headlessAudioRecordedBytes() < uint64_t(frames) * 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    musicStop();
    const int16_t* played = headlessAudioRecording();
    uint32_t differing = 0;
    for (uint32_t i = 0; i < frames * 2; ++i)
      if (int16_t(little16(&wav[wavHeaderBytes + 2 * i])) != played[i]) ++differing;
    EXPECT_EQ(0u, differing);
    EXPECT_GT(peak(wav), 1000);
  }
}

TEST_F(XmCli, FilesItCannotUse) {
  XmModule damaged = toneModule(1, 8);
  damaged.instruments[0].sampleCount = 17;  // more samples than an instrument may have
  writeBytes(path("text.xm"), "This is a plain text file, not a module at all.\n");
  writeBytes(path("empty.xm"), "");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  std::string good = write(toneModule(1, 8), "good.xm");
  std::vector<Case> cases = {
      {"info " + path("missing.xm"), 1, "cannot open " + path("missing.xm") + ": No such file or directory"},
      {"render " + path("missing.xm") + " " + path("o.wav"), 1, "cannot open"},
      {"info " + path("text.xm"), 1, "is not an XM module"},
      {"render " + path("text.xm") + " " + path("o.wav"), 1, "is not an XM module"},
      {"play " + path("text.xm"), 1, "is not an XM module"},
      {"info " + path("empty.xm"), 1, "is empty"},
      {"info " + write(damaged, "damaged.xm"), 1, "cannot load"},
      {"render " + good + " " + path("no/such/dir/o.wav"), 1, "cannot write"},
      {"render " + good + " " + path("o.wav") + " --seconds abc", 2, "--seconds wants a number"},
      {"render " + good + " " + path("o.wav") + " --seconds -1", 2, "--seconds wants a number"},
      {"render " + good, 2, "usage:"},
      {"", 2, "usage:"},
      {"dance " + good, 2, "usage:"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.arguments);
    EXPECT_EQ(c.status, r.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << c.arguments << "\n" << r.output;
  }
  EXPECT_NE(0, std::system(("test -e " + path("o.wav")).c_str())) << "no output for a refused module";
}

TEST_F(XmCli, PlayWithoutASoundDevice) {
  Outcome r = run("play " + write(toneModule(1, 8), "m.xm"), "SDL_AUDIODRIVER=no-such-driver");
  EXPECT_EQ(3, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("no sound device")) << r.output;
}

// SDL's dummy driver plays at about real time; Ctrl-C ends the program normally.
TEST_F(XmCli, PlayUntilInterrupted) {
  Outcome r = run("play " + write(toneModule(1, 8), "m.xm"), "SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT 1.5");
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("cli fixture")) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("00:00.")) << r.output;
}

// A song that does not come back within the limit is cut there.
TEST(OfflineSongFrames, StopsAtTheLimit) {
  std::vector<uint8_t> bytes = writeXmModule(toneModule(1, 8));
  Player* player = offlineCreate();
  ASSERT_EQ(moduleLoaded, offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), 1));
  bool wrapped = true;
  EXPECT_EQ(10000u, offlineSongFrames(*player, 10000, &wrapped));
  EXPECT_FALSE(wrapped);
  ASSERT_EQ(moduleLoaded, offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), 1));
  EXPECT_EQ(8u * 6 * framesPerTick125, offlineSongFrames(*player, 1u << 30, &wrapped));
  EXPECT_TRUE(wrapped);
  offlineRelease(player);
}

// Modules made by others with other trackers: Debian's heroes-sound-tracks, when installed.
// Each renders 30 seconds without a fault (the sanitizer builds run this too), and sound
// comes out.
TEST_F(XmCli, RealModulesRender) {
  const std::string folder = "/usr/share/games/heroes/mod";
  std::vector<std::string> modules;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".xm") == 0) modules.push_back(folder + "/" + name);
    }
    closedir(d);
  }
  if (modules.empty()) GTEST_SKIP() << "no modules in " << folder << " (Debian's heroes-sound-tracks is not installed)";
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    std::string out = path("real.wav");
    Outcome r = run("render '" + module + "' " + out + " --seconds 30");
    ASSERT_EQ(0, r.status) << r.output;
    std::vector<uint8_t> wav = readFile(out);
    EXPECT_EQ(30u * 44100, wavFrames(wav));
    EXPECT_GT(peak(wav), 2000);
  }
}

}  // namespace
