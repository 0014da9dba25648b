// The command-line player run as a user runs it: info and render on modules written by the
// XM writer and on the issue's module, the WAV files it writes, and its messages and exit
// codes for files it cannot use. The render must hold exactly what the player sends to the
// sound device when musicStart plays the same module.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "music/offline.h"
#include "music/player.h"
#include "platform/headless/audio_control.h"
#include "platform/version.h"
#include "tests/music/fixtures.h"
#include "tests/support/support.h"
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

using Outcome = CommandOutcome;

// The program with its stdout and stderr together. environment: words put in front of it
// (variables, a timeout, a ulimit;).
Outcome run(const std::string& arguments, const std::string& environment = "") {
  return runCommand(environment + " '" QUORVEL_XM "' " + arguments + " 2>&1 </dev/null");
}

uint32_t little32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Checks the header of a 16-bit stereo WAV file at `rate` and returns its frame count.
uint32_t wavFrames(const std::vector<uint8_t>& wav, uint32_t rate = 44100) {
  EXPECT_GE(wav.size(), wavHeaderBytes);
  if (wav.size() < wavHeaderBytes) return 0;
  const uint8_t* h = wav.data();
  EXPECT_EQ(0, std::memcmp(h, "RIFF", 4));
  EXPECT_EQ(0, std::memcmp(h + 8, "WAVEfmt ", 8));
  EXPECT_EQ(16u, little32(h + 16));
  EXPECT_EQ(1u, little16(h + 20));  // PCM
  EXPECT_EQ(2u, little16(h + 22));
  EXPECT_EQ(rate, little32(h + 24));
  EXPECT_EQ(rate * 4, little32(h + 28));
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

// The names are where musicians leave their greetings: listed as a tracker numbers them,
// code page 437 shown as UTF-8, control bytes as a dot and never raw, trailing spaces gone.
TEST_F(XmCli, InfoListsTheInstrumentAndSampleNames) {
  XmModule module = toneModule(2, 4);  // two patterns to skip before the instruments
  module.instruments[0].name = "greetings to all  ";
  module.instruments[0].samples[0].name = "caf\x82 \x01 \xB0\xDB";  // é, a control byte, a shade and a block
  XmSample second = module.instruments[0].samples[0];
  second.name = "";
  second.packing = xmPacking4Bit;  // its data is shorter than its length says
  module.instruments[0].samples.push_back(second);
  XmInstrument empty;
  empty.name = "by a musician";
  module.instruments.push_back(empty);
  XmInstrument third = module.instruments[0];
  third.name = "last one";
  module.instruments.push_back(third);
  Outcome r = run("info " + write(module, "names.xm"));
  ASSERT_EQ(0, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("names:\n"
                                             "  01  greetings to all\n"
                                             "    0 caf\u00e9 \u00b7 \u2591\u2588\n"
                                             "    1\n"
                                             "  02  by a musician\n"
                                             "  03  last one\n"
                                             "    0 caf\u00e9 \u00b7 \u2591\u2588\n"
                                             "    1\n"))
      << r.output;
  EXPECT_EQ(std::string::npos, r.output.find('\x01')) << r.output;

  // --json: one line a file, the names with their samples, the title's quote escaped.
  module.title = "say \"hi\"";
  Outcome json = run("info --json " + write(module, "json.xm"));
  ASSERT_EQ(0, json.status) << json.output;
  EXPECT_NE(std::string::npos, json.output.find("\"title\":\"say \\\"hi\\\"\",\"channels\":2,")) << json.output;
  EXPECT_NE(std::string::npos,
            json.output.find(",\"names\":[{\"instrument\":\"greetings to all\",\"samples\":[\"caf\u00e9 \u00b7 "
                             "\u2591\u2588\",\"\"]},{\"instrument\":\"by a musician\",\"samples\":[]},"
                             "{\"instrument\":\"last one\",\"samples\":[\"caf\u00e9 \u00b7 \u2591\u2588\",\"\"]}]}\n"))
      << json.output;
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
    Outcome r = run("render --force " + write(c.module, "m.xm") + " " + out);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(c.frames, wavFrames(readFileBytes(out)));
  }
}

TEST_F(XmCli, RenderForSeconds) {
  std::string module = write(toneModule(1, 8), "m.xm");
  for (auto [seconds, frames] : {std::pair{"1.5", 66150u}, {"3", 132300u}}) {
    std::string out = path("s.wav");
    Outcome r = run("render --force " + module + " " + out + " --seconds " + seconds);
    ASSERT_EQ(0, r.status) << r.output;
    std::vector<uint8_t> wav = readFileBytes(out);
    EXPECT_EQ(frames, wavFrames(wav)) << seconds;
    EXPECT_GT(peak(wav), 1000);
  }
  // Output only on a terminal: a render into a pipe says nothing.
  EXPECT_EQ("", run("render --force " + module + " " + path("q.wav")).output);
}

// The render in viewer mode holds the very samples that musicStart's ring gets, block
// after block.
TEST_F(XmCli, RenderIsWhatThePlayerPlays) {
  constexpr uint32_t frames = 5 * 44100;
  for (std::string module : {write(toneModule(4, 12), "m.xm"), std::string(QUORVEL_ISSUE_MODULE)}) {
    SCOPED_TRACE(module);
    std::string out = path("r.wav");
    // --mode viewer: the viewer's rules, bit for bit what it plays.
    Outcome r = run("render --force '" + module + "' " + out + " --seconds 5 --mode viewer");
    ASSERT_EQ(0, r.status) << r.output;
    std::vector<uint8_t> wav = readFileBytes(out);
    ASSERT_EQ(frames, wavFrames(wav));

    headlessAudioReset();
    headlessAudioSetMode(headlessAudioAuto);
    headlessAudioReserve(uint64_t(frames) * 4 + 65536 * 2);
    ASSERT_NE(0, musicStart(module.c_str(), 0, sourceFile));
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
  ASSERT_TRUE(writeFileText(path("text.xm"), "This is a plain text file, not a module at all.\n"));
  ASSERT_TRUE(writeFileText(path("empty.xm"), ""));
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
      {"dance " + good, 2, "no such command or file: dance"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.arguments);
    EXPECT_EQ(c.status, r.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << c.arguments << "\n" << r.output;
  }
  EXPECT_NE(0, std::system(("test -e " + path("o.wav")).c_str())) << "no output for a refused module";
}

// A module of 2,920 bytes whose header asks for 65535 ticks a row at 65535 BPM (a tick of
// one frame), 32 channels and 256 orders: its length is found by its rows, at once (walked
// by its ticks it took minutes). The tracker's rules hold the header to what the tracker
// can set; the viewer's take it as it stands.
TEST_F(XmCli, InfoOfAHugeTempo) {
  XmModule module = hugeTempoModule();
  size_t size = writeXmModule(module).size();
  ASSERT_LT(size, 2920u);
  std::vector<int8_t>& pcm = module.instruments[0].samples[0].pcm8;
  pcm.assign(pcm.size() + 2920 - size, 40);
  ASSERT_EQ(2920u, writeXmModule(module).size());
  std::string file = write(module, "huge.xm");

  Outcome viewer = run("info --mode viewer " + file);
  EXPECT_EQ(0, viewer.status) << viewer.output;
  EXPECT_NE(std::string::npos, viewer.output.find("tempo:         65535 ticks a row, 65535 BPM\n")) << viewer.output;
  // 256 x 64 rows of 65535 frames.
  EXPECT_NE(std::string::npos, viewer.output.find("duration:      6:45:47.5\n")) << viewer.output;

  Outcome tracker = run("info " + file);
  EXPECT_EQ(0, tracker.status) << tracker.output;
  EXPECT_NE(std::string::npos, tracker.output.find("tempo:         31 ticks a row, 255 BPM\n")) << tracker.output;
  // 256 x 64 rows of 31 ticks of 110250 / 255 frames.
  EXPECT_NE(std::string::npos, tracker.output.find("duration:      1:22:55.3\n")) << tracker.output;
}

// The command line's mistakes and the files it cannot use: the exit code and the message.
TEST_F(XmCli, CommandLineTable) {
  std::string good = write(toneModule(1, 8), "good.xm");  // 0.96 s once through
  std::string out = path("o.wav");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  std::vector<Case> cases = {
      {"--help", 0, "--loop-forever"},
      {"render --help", 0, "usage:"},
      {"--version", 0, std::string("quorvel-xm ") + quorvelVersion + "\n"},
      {"info " + dir, 1, dir + " is a directory"},
      {"render " + dir + " -o " + out, 1, "is a directory"},
      {"info /dev/zero", 1, "/dev/zero is not an XM module"},  // not read for ever
      {"info /dev/null", 1, "/dev/null is empty"},
      {"info " + good + " " + path("missing.xm"), 1, "title:         cli fixture"},  // the good one still described
      {"render " + good + " -o " + out + " --seconds 1 --seconds 2", 2, "--seconds given more than once"},
      {"render " + good + " -o " + out + " --seconds 0", 2, "--seconds wants a number of seconds above 0"},
      {"render " + good + " -o " + out + " --rate 7999", 2, "--rate wants a whole number of Hz from 8000 to 192000"},
      {"render " + good + " -o " + out + " --rate 192001", 2, "--rate wants"},
      {"render " + good + " -o " + out + " --rate 48000.5", 2, "--rate wants"},
      {"render " + good + " -o " + out + " --rate 48000 --rate 8000", 2, "--rate given more than once"},
      {"render " + good + " -o " + out + " -o " + path("p.wav"), 2, "-o given more than once"},
      {"render " + good, 2, "render wants -o OUT.wav"},
      {"render " + good + " " + out + " " + path("p.wav"), 2, "render takes one FILE"},
      {"render " + good + " -o " + out + " " + path("p.wav"), 2, "render takes one FILE"},
      {"render " + good + " -o", 2, "-o wants a value"},
      {"render " + good + " -o " + out + " --start -1", 2, "--start wants seconds"},
      {"render " + good + " -o " + out + " --loop-forever", 2, "render --loop-forever needs --seconds"},
      {"render " + good + " -o " + out + " --loop 0", 2, "--loop wants a whole number of times from 1"},
      {"render " + good + " -o " + out + " --loop 2 --loop-forever", 2, "given more than once"},
      {"--bogus " + good, 2, "unknown option --bogus"},
      {"--mode piano " + good, 2, "--mode wants viewer or tracker, not \"piano\""},
      {"info --mode viewer --mode viewer " + good, 2, "--mode given more than once"},
      {"info --loop 2 " + good, 2, "info takes only --mode, --tempo and --json"},
      {"render --json -o " + out + " " + good, 2, "--json is for info"},
      {"play --rate 48000 " + good, 2, "--rate is for render"},
      {"info -o " + out + " " + good, 2, "-o is for render"},
      {"info", 2, "no file given"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.arguments);
    EXPECT_EQ(c.status, r.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << c.arguments << "\n" << r.output;
  }
  EXPECT_NE(0, std::system(("test -e " + out).c_str())) << "no output for a refused command";
}

// Every value out of range is refused naming both its limits; a --start past the end of
// a song names the song's length, for render and play alike.
TEST_F(XmCli, RangeErrorsNameTheLimits) {
  std::string good = write(toneModule(1, 8), "good.xm");  // 0.96 s once through
  std::string render = "render --force " + good + " -o " + path("o.wav") + " ";
  std::string play = "play " + good + " ";
  struct Case {
    std::string arguments;
    int status;
    std::string message;  // the first line of what it says
  };
  std::vector<Case> cases = {
      {render + "--start 99999", 2, "--start wants seconds from 0 to 86400, not \"99999\""},
      {render + "--start -1", 2, "--start wants seconds from 0 to 86400, not \"-1\""},
      {play + "--start nan", 2, "--start wants seconds from 0 to 86400, not \"nan\""},
      {render + "--seconds 86401", 2, "--seconds wants a number of seconds above 0, at most 86400, not \"86401\""},
      {play + "--seconds 0", 2, "--seconds wants a number of seconds above 0, at most 86400, not \"0\""},
      {render + "--rate 7999", 2, "--rate wants a whole number of Hz from 8000 to 192000, not \"7999\""},
      {render + "--rate 192001", 2, "--rate wants a whole number of Hz from 8000 to 192000, not \"192001\""},
      {render + "--loop 0", 2, "--loop wants a whole number of times from 1 to 100000, not \"0\""},
      {play + "--loop 100001", 2, "--loop wants a whole number of times from 1 to 100000, not \"100001\""},
      {play + "--loop 1.5", 2, "--loop wants a whole number of times from 1 to 100000, not \"1.5\""},
      {render + "--start 5", 1, "--start 5 is past the end of " + good + " (the song lasts 00:00.9)"},
      {render + "--start 0.96", 1, "--start 0.96 is past the end of " + good + " (the song lasts 00:00.9)"},
      {render + "--start 2 --loop 2", 1, "--start 2 is past the end of " + good + " (the song lasts 00:01.9)"},
      {play + "--start 5", 1, "--start 5 is past the end of " + good + " (the song lasts 00:00.9)"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.arguments, "SDL_AUDIODRIVER=dummy timeout 20");
    EXPECT_EQ(c.status, r.status) << c.arguments << "\n" << r.output;
    EXPECT_EQ("quorvel-xm: " + c.message, r.output.substr(0, r.output.find('\n'))) << c.arguments;
  }
  // Within the limits: the song from there, or as long as asked.
  EXPECT_EQ(0, run(render + "--start 0.5").status);
  EXPECT_EQ(0, run(render + "--start 1.5 --loop 2").status);
}

// What info, --help and --version print must reach standard output: a full device or a
// closed stream fails the command with the reason on stderr, once.
TEST_F(XmCli, StandardOutputThatCannotBeWritten) {
  std::string good = write(toneModule(1, 8), "good.xm");
  struct Case {
    const char* output;  // the shell's redirection of standard output
    const char* message;
  };
  for (const Case& c : {Case{">/dev/full", "quorvel-xm: write error: No space left on device\n"},
                        Case{">&-", "quorvel-xm: write error: Bad file descriptor\n"}}) {
    for (std::string arguments : {"info " + good, "info " + good + " " + good, std::string("--help"),
                                  std::string("render --help"), std::string("--version")}) {
      SCOPED_TRACE(arguments + " " + c.output);
      // stderr into the pipe, then standard output redirected; the rest of the line is a comment.
      Outcome r = run(arguments + " 2>&1 " + c.output + " #");
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(c.message, r.output);
    }
  }
  Outcome written = run("info " + good + " 2>&1 >/dev/null #");
  EXPECT_EQ(0, written.status) << written.output;
  EXPECT_EQ("", written.output);
}

// The trace of a module built in code: the notes, volumes and key-offs on the ticks they
// fall on, in both modes, and --channel and --ticks cutting it down.
TEST_F(XmCli, TraceShowsEachTick) {
  XmModule module = toneModule(1, 4);
  module.tempo = 3;
  module.patterns[0].cells.assign(size_t(4) * module.channels, XmCell{});
  auto cell = [&](int row, int channel) -> XmCell& { return module.patterns[0].cells[size_t(row) * module.channels + channel]; };
  cell(0, 0) = XmCell{49, 1, 0x30, 0, 0};       // C-4, volume 32
  cell(1, 0) = XmCell{0, 0, 0, 0x0A, 0x01};     // A01: one down on each later tick
  cell(2, 0) = XmCell{xmKeyOff, 0, 0, 0, 0};
  cell(2, 1) = XmCell{51, 1, 0, 0x0C, 0x20};    // D-4, C20
  std::string file = write(module, "trace.xm");
  struct Expected {
    const char* where;               // the line's start
    std::vector<const char*> shows;  // on that line
  };
  std::vector<Expected> expected = {
      {"ord 0 pat 0 row 0 tick 0 frame 0 ", {" speed 3 ", " tickframes 882 ", " global 64"}},
      {"ord 0 pat 0 row 0 tick 0 ch 1 ", {" C-4 01 30 ... ", " note C-4 ", " ins 1 ", " vol 32 ", " keyoff 0 ", " pos 0"}},
      {"ord 0 pat 0 row 0 tick 0 ch 2 ", {" ... .. .. ... ", " idle"}},
      {"ord 0 pat 0 row 1 tick 0 frame 2646 ", {}},
      {"ord 0 pat 0 row 1 tick 0 ch 1 ", {" ... .. .. A01 ", " vol 32 "}},
      {"ord 0 pat 0 row 1 tick 1 ch 1 ", {" vol 31 "}},
      {"ord 0 pat 0 row 1 tick 2 ch 1 ", {" vol 30 "}},
      {"ord 0 pat 0 row 2 tick 0 frame 5292 ", {}},
      {"ord 0 pat 0 row 2 tick 0 ch 1 ", {" off .. .. ... ", " note C-4 ", " keyoff 1 "}},
      {"ord 0 pat 0 row 2 tick 0 ch 2 ", {" D-4 01 .. C20 ", " note D-4 ", " vol 32 ", " pos 0"}},
      {"ord 0 pat 0 row 3 tick 2 ch 2 ", {" note D-4 ", " vol 32 "}},
  };
  for (const char* mode : {"tracker", "viewer"}) {
    SCOPED_TRACE(mode);
    Outcome r = run(std::string("trace --mode ") + mode + " " + file);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(0u, r.output.find("# " + file + ", " + mode + " mode, 2 channels\n")) << r.output;
    for (const Expected& e : expected) {
      size_t at = r.output.find(std::string("\n") + e.where);
      ASSERT_NE(std::string::npos, at) << e.where << "\n" << r.output;
      std::string line = r.output.substr(at + 1, r.output.find('\n', at + 1) - at - 1);
      for (const char* shown : e.shows) EXPECT_NE(std::string::npos, line.find(shown)) << shown << " in\n" << line;
    }
    // Once through: 4 rows of 3 ticks, a line for each tick and each channel.
    EXPECT_EQ(size_t(1 + 4 * 3 * 3), size_t(std::count(r.output.begin(), r.output.end(), '\n'))) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("row 0 tick 0", r.output.find("row 3 tick 2"))) << "no second pass";
  }
  // Channel 2 alone, seven ticks: seven tick lines, each with channel 2's line.
  Outcome one = run("trace --channel 2 --ticks 7 " + file);
  ASSERT_EQ(0, one.status) << one.output;
  EXPECT_EQ(size_t(1 + 7 * 2), size_t(std::count(one.output.begin(), one.output.end(), '\n'))) << one.output;
  EXPECT_EQ(std::string::npos, one.output.find(" ch 1 ")) << one.output;
  EXPECT_NE(std::string::npos, one.output.find("ord 0 pat 0 row 2 tick 0 ch 2 D-4")) << one.output;
  // --seconds: the ticks that start within it (882 frames a tick: 0.1 s holds five).
  Outcome seconds = run("trace --channel 1 --seconds 0.1 " + file);
  EXPECT_EQ(size_t(1 + 5 * 2), size_t(std::count(seconds.output.begin(), seconds.output.end(), '\n'))) << seconds.output;
  // What it refuses.
  for (auto [arguments, message] : {std::pair{"trace --channel 3 " + file, "--channel 3: " + file + " has 2 channels"},
                                    {"trace --ticks 0 " + file, "--ticks wants a whole number of ticks from 1 to 10000000"},
                                    {"trace --channel 33 " + file, "--channel wants a channel from 1 to 32"},
                                    {"trace --ticks 2 --seconds 1 " + file, "trace takes --ticks or --seconds, not both"},
                                    {"trace --loop 2 " + file, "trace takes only --mode, --ticks, --seconds and --channel"},
                                    {"trace " + file + " " + file, "trace takes one FILE"},
                                    {"render --ticks 2 " + file + " -o " + path("o.wav"), "--ticks and --channel are for trace"}}) {
    Outcome r = run(arguments);
    EXPECT_NE(0, r.status) << arguments;
    EXPECT_NE(std::string::npos, r.output.find(message)) << arguments << "\n" << r.output;
  }
}

// Modules cut short, built in code. One that ends inside its 336-byte header is no
// module; one that ends later plays, what it lacks as silence, and says how much that is.
TEST_F(XmCli, TruncatedModules) {
  XmModule module = toneModule(2, 8);
  module.instruments[0].samples[0].pcm8.resize(400, 7);
  module.instruments[0].samples[0].loopType = xmLoopNone;
  module.instruments[0].samples[0].loopLength = 0;
  std::vector<uint8_t> whole = writeXmModule(module);
  auto cut = [&](size_t keep, const char* name) {
    EXPECT_TRUE(writeFileText(path(name), std::string(whole.begin(), whole.begin() + ptrdiff_t(keep))));
    return path(name);
  };
  struct Case {
    std::string file;
    int status;
    std::string message;  // on stderr; empty: none at all
  };
  std::vector<Case> cases = {
      {cut(17, "17.xm"), 1, "17.xm is not a module: it ends inside the module header (17 of 336 bytes)"},
      {cut(19, "19.xm"), 1, "19.xm is not a module: it ends inside the module header (19 of 336 bytes)"},
      {cut(60, "60.xm"), 1, "60.xm is not a module: it ends inside the module header (60 of 336 bytes)"},
      {cut(335, "335.xm"), 1, "(335 of 336 bytes)"},
      {cut(whole.size() - 150, "sample.xm"), 0, "sample.xm is truncated: at least 150 bytes are missing; they play as silence"},
      {cut(whole.size() - 400, "data.xm"), 0, "data.xm is truncated: at least 400 bytes are missing"},
      {cut(400, "patterns.xm"), 0, "patterns.xm is truncated: at least "},
      {cut(whole.size(), "whole.xm"), 0, ""},
  };
  for (const Case& c : cases) {
    for (std::string command : {"info ", "render "}) {
      std::string arguments = command + c.file + (command == "render " ? " --force -o " + path("t.wav") : "");
      Outcome r = run(arguments);
      EXPECT_EQ(c.status, r.status) << arguments << "\n" << r.output;
      if (c.message.empty())
        EXPECT_EQ(std::string::npos, r.output.find("truncated")) << r.output;
      else
        EXPECT_NE(std::string::npos, r.output.find(c.message)) << arguments << "\n" << r.output;
      if (command == "render ") {
        if (c.status == 0) {
          EXPECT_EQ(2u * 8 * 6 * framesPerTick125, wavFrames(readFileBytes(path("t.wav"))));
        }
        std::remove(path("t.wav").c_str());
      }
    }
  }
}

TEST_F(XmCli, RenderOptions) {
  std::string module = write(toneModule(3, 8), "m.xm");
  const uint32_t once = 3 * 8 * 6 * framesPerTick125;
  std::string out = path("o.wav");
  ASSERT_EQ(0, run("render --force " + module + " -o " + out).status);
  std::vector<uint8_t> full = readFileBytes(out);
  ASSERT_EQ(once, wavFrames(full));

  // Standard output, also through a pipe (whose header is written first).
  Outcome piped = run("render --force " + module + " -o - 2>/dev/null | cat > " + path("piped.wav") + " #");
  EXPECT_EQ(0, piped.status) << piped.output;
  EXPECT_EQ(full, readFileBytes(path("piped.wav")));

  // --start: the same samples as the whole render from there on.
  ASSERT_EQ(0, run("render --force " + module + " -o " + out + " --start 1").status);
  std::vector<uint8_t> tail = readFileBytes(out);
  ASSERT_EQ(once - 44100, wavFrames(tail));
  EXPECT_TRUE(std::equal(tail.begin() + wavHeaderBytes, tail.end(), full.begin() + wavHeaderBytes + 44100 * 4));

  // --loop 2: twice through, the second pass as the first here.
  ASSERT_EQ(0, run("render --force " + module + " -o " + out + " --loop 2").status);
  EXPECT_EQ(2 * once, wavFrames(readFileBytes(out)));

  // --seconds with --start: that much from there, the song repeating as needed.
  ASSERT_EQ(0, run("render --force " + module + " -o " + out + " --start 2 --seconds 3").status);
  EXPECT_EQ(3u * 44100, wavFrames(readFileBytes(out)));

  // --rate: the song lasts as long at any rate.
  for (uint32_t rate : {8000u, 48000u, 192000u}) {
    ASSERT_EQ(0, run("render --force " + module + " -o " + out + " --rate " + std::to_string(rate)).status);
    EXPECT_EQ(uint64_t(once) * rate / 44100, wavFrames(readFileBytes(out), rate)) << rate;
  }
  ASSERT_EQ(0, run("render --force " + module + " -o " + out + " --rate 44100").status);
  EXPECT_EQ(full, readFileBytes(out));
}

// A render stopped by a signal ends its block, writes the header for what it rendered,
// says so and exits 128 + the signal.
TEST_F(XmCli, RenderInterrupted) {
  std::string module = write(toneModule(1, 8), "m.xm");
  for (auto [name, number] : {std::pair{"INT", 2}, {"TERM", 15}, {"HUP", 1}}) {
    SCOPED_TRACE(name);
    std::string out = path("long.wav");
    Outcome r = run("render --force " + module + " -o " + out + " --seconds 20000",
                    std::string("timeout --preserve-status -s ") + name + " 1");
    EXPECT_EQ(128 + number, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("interrupted after ")) << r.output;
    std::vector<uint8_t> wav = readFileBytes(out);
    EXPECT_LT(wavFrames(wav), 20000u * 44100);  // the header names exactly what the file holds
    EXPECT_EQ("0\n", runCommand("ls '" + dir + "' | grep -c partial").output);  // renamed into place
  }
}

// A render that cannot be written whole leaves no file behind.
TEST_F(XmCli, RenderThatFails) {
  std::string module = write(toneModule(1, 8), "m.xm");
  std::string out = path("big.wav");
  Outcome r = run("render --force " + module + " -o " + out + " --seconds 60", "ulimit -f 64;");
  EXPECT_EQ(1, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("cannot write " + out + ": File too large (the unfinished file is removed)"))
      << r.output;
  EXPECT_NE(0, std::system(("test -e " + out).c_str()));
}

// No file is lost: an existing file is replaced only with --force, an input (by any name)
// never, nor a module named as the older form's output (refused by its extension); a device and a pipe are written as
// they are; a render written beside its target and renamed leaves nothing else behind.
TEST_F(XmCli, OutputsAreNeverLost) {
  std::string module = write(toneModule(1, 8), "m.xm");
  std::string other = write(toneModule(1, 4), "other.xm");
  std::vector<uint8_t> moduleBytes = readFileBytes(module), otherBytes = readFileBytes(other);
  std::string keep = path("keep.wav"), link = path("link.wav"), symlink = path("sym.wav"), fifo = path("fifo");
  ASSERT_EQ(0, ::link(module.c_str(), link.c_str()));
  ASSERT_EQ(0, ::symlink(module.c_str(), symlink.c_str()));
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string mine = "a file of the user's own\n";
  struct Case {
    std::string arguments;
    std::string environment;
    int status;
    std::string message;
    bool written;  // keep.wav holds the render afterwards
  };
  const std::vector<Case> cases = {
      {"-o " + keep, "", 1, keep + " exists: give --force to replace it", false},
      {keep, "", 1, keep + " exists: give --force to replace it", false},
      {other, "", 2, "cannot write .xm", false},
      {other + " --force", "", 2, "cannot write .xm", false},
      {"-o " + module + " --force", "", 2, "cannot write .xm", false},
      {"-o " + link + " --force", "", 1, "will not write over the input " + module, false},
      {"-o " + symlink + " --force", "", 1, "will not write over the input " + module, false},
      {"-o " + keep + " --force --seconds 60", "ulimit -f 64;", 1, "File too large (the unfinished file is removed)", false},
      {"-o /dev/null", "", 0, "", false},
      {"-o " + fifo, "cat '" + fifo + "' >/dev/null &", 0, "", false},
      {"-o " + keep + " --force", "", 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ASSERT_TRUE(writeFileText(keep, mine));
    Outcome r = run("render " + module + " " + c.arguments, c.environment);
    EXPECT_EQ(c.status, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
    if (c.written)
      EXPECT_EQ(8u * 6 * framesPerTick125, wavFrames(readFileBytes(keep)));
    else
      EXPECT_EQ(mine, readFileText(keep));
    EXPECT_EQ(moduleBytes, readFileBytes(module));
    EXPECT_EQ(otherBytes, readFileBytes(other));
    EXPECT_EQ(0, std::system(("test -L " + symlink + " && test -p " + fifo).c_str()));
    Outcome left = runCommand("ls '" + dir + "' | grep -c partial");
    EXPECT_EQ("0\n", left.output);
  }
  // An input named as a sound file is never written over either.
  std::string named = write(toneModule(1, 4), "in.wav");
  Outcome r = run("render --force " + named + " -o " + named);
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.output.find("will not write over the input " + named)) << r.output;
  EXPECT_EQ(otherBytes, readFileBytes(named));
  // A new file appears whole under its own name.
  std::string fresh = path("new.wav");
  ASSERT_EQ(0, run("render " + module + " " + fresh).status);
  EXPECT_EQ(8u * 6 * framesPerTick125, wavFrames(readFileBytes(fresh)));
}

// The 32-bit samples a sound file holds, as sox reads it back (no dither).
std::vector<int32_t> decoded(const std::string& file, const std::string& to) {
  std::vector<int32_t> samples;
  if (runCommand("sox -D '" + file + "' -t raw -e signed -b 32 '" + to + "' 2>&1").status != 0) return samples;
  std::vector<uint8_t> bytes = readFileBytes(to);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) samples.push_back(int32_t(little32(&bytes[i])));
  return samples;
}

// Every output format by extension, --format and --mono: its header as sox reads it, and
// its samples those of the 16-bit stereo render (at the player's own rate the render is
// 16-bit, so the wider formats hold the same values exactly; mono is the two channels'
// mean); raw files are the WAV files' data; FLAC passes flac's own test.
TEST_F(XmCli, OutputFormats) {
  std::string module = write(toneModule(2, 8), "m.xm");
  std::string reference = path("s16.wav");
  ASSERT_EQ(0, run("render " + module + " -o " + reference).status);
  std::vector<uint8_t> wav = readFileBytes(reference);
  uint32_t frames = wavFrames(wav);
  std::vector<int32_t> stereo, mono16, mono;
  for (uint32_t i = 0; i < frames; ++i) {
    int32_t left = int16_t(little16(&wav[wavHeaderBytes + 4 * i])), right = int16_t(little16(&wav[wavHeaderBytes + 4 * i + 2]));
    stereo.push_back(left * 65536);
    stereo.push_back(right * 65536);
    mono16.push_back(int32_t(std::nearbyint((left + right) / 2.0)) * 65536);
    mono.push_back((left + right) * 32768);
  }
  struct Case {
    const char* name;
    const char* options;
    const char* encoding;  // soxi -e
    int bits;
    int channels;
    const std::vector<int32_t>* samples;
  };
  const std::vector<Case> cases = {
      {"s16.flac", "", "FLAC", 16, 2, &stereo},
      {"s24.flac", "--format s24", "FLAC", 24, 2, &stereo},
      {"s24m.flac", "--format s24 --mono", "FLAC", 24, 1, &mono},
      {"s24.wav", "--format s24", "Signed Integer PCM", 24, 2, &stereo},
      {"f32.wav", "--format f32", "Floating Point PCM", 32, 2, &stereo},
      {"m16.wav", "--mono", "Signed Integer PCM", 16, 1, &mono16},
      {"m24.wav", "--mono --format s24", "Signed Integer PCM", 24, 1, &mono},
      {"f32m.wav", "--format f32 --mono", "Floating Point PCM", 32, 1, &mono},
      {"UPPER.FLAC", "", "FLAC", 16, 2, &stereo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = path(c.name);
    Outcome r = run("render " + module + " -o " + out + " " + c.options);
    ASSERT_EQ(0, r.status) << r.output;
    Outcome info = runCommand("soxi -e '" + out + "' && soxi -b '" + out + "' && soxi -c '" + out + "' && soxi -s '" + out + "' 2>&1");
    EXPECT_EQ(std::string(c.encoding) + "\n" + std::to_string(c.bits) + "\n" + std::to_string(c.channels) + "\n" +
                  std::to_string(frames) + "\n",
              info.output);
    EXPECT_EQ(*c.samples, decoded(out, path("decoded.s32")));
    if (std::strstr(c.name, "FLAC") || std::strstr(c.name, "flac")) {
      Outcome test = runCommand("flac -s -t '" + out + "' 2>&1");
      EXPECT_EQ(0, test.status) << test.output;
    }
  }
  // sox warns of nothing in the headers.
  Outcome quiet = runCommand("soxi '" + path("f32.wav") + "' '" + path("s24.wav") + "' '" + path("m16.wav") + "' 2>&1 >/dev/null");
  EXPECT_EQ("", quiet.output);
  // Raw PCM: the WAV file's data, without its header.
  for (auto [options, from, header] : {std::tuple{"", "s16.wav", 44}, {"--format f32", "f32.wav", 58}, {"--format s24 --mono", "m24.wav", 68}}) {
    std::string out = path("pcm.raw");
    ASSERT_EQ(0, run("render --force " + module + " -o " + out + " " + options).status);
    std::vector<uint8_t> whole = readFileBytes(path(from));
    ASSERT_GT(whole.size(), size_t(header));
    EXPECT_EQ(std::vector<uint8_t>(whole.begin() + header, whole.end()), readFileBytes(out)) << options;
  }
  // What cannot be written is refused, and nothing is left.
  for (auto [arguments, message] :
       {std::pair{"-o " + path("x.mp3"), std::string("cannot write .mp3: the formats are .wav, .flac and .raw")},
        {path("other.xm"), "cannot write .xm: the formats are .wav, .flac and .raw"},
        {"-o " + path("x.flac") + " --format f32", "FLAC holds whole samples: --format s16 or s24, not f32"},
        {"-o " + path("x.wav") + " --format s8", "--format wants s16, s24 or f32, not \"s8\""},
        {"-o " + path("x.wav") + " --format s16 --format s24", "--format given more than once"}}) {
    Outcome r = run("render " + module + " " + arguments);
    EXPECT_EQ(2, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(message)) << r.output;
  }
  Outcome info = run("info --mono " + module);
  EXPECT_EQ(2, info.status);
  EXPECT_NE(std::string::npos, info.output.find("--format and --mono are for render")) << info.output;
  EXPECT_EQ("0\n", runCommand("ls '" + dir + "' | grep -c 'x\\.\\|other'").output);
}

// --stereo, --gain and --interp reach the render (the library's own tests check their sums):
// --stereo 0 gives equal channels, a gain of -6.02 dB halves every sample; their ranges
// are said, and they are not for info or trace.
TEST_F(XmCli, StereoAndGain) {
  XmModule module = toneModule(1, 8);
  module.instruments[0].samples[0].panning = 40;
  std::string file = write(module, "m.xm");
  std::string plain = path("plain.wav"), mono = path("mono.wav"), half = path("half.wav");
  ASSERT_EQ(0, run("render " + file + " -o " + plain).status);
  ASSERT_EQ(0, run("render " + file + " -o " + mono + " --stereo 0").status);
  ASSERT_EQ(0, run("render " + file + " -o " + half + " --gain -6.0206").status);
  std::vector<uint8_t> p = readFileBytes(plain), m = readFileBytes(mono), h = readFileBytes(half);
  ASSERT_EQ(wavFrames(p), wavFrames(m));
  ASSERT_EQ(wavFrames(p), wavFrames(h));
  bool panned = false;
  for (size_t i = wavHeaderBytes; i + 3 < p.size(); i += 4) {
    int16_t l = int16_t(little16(&p[i])), r = int16_t(little16(&p[i + 2]));
    panned = panned || l != r;
    ASSERT_EQ(little16(&m[i]), little16(&m[i + 2])) << i;
    ASSERT_NEAR(l / 2.0, int16_t(little16(&h[i])), 0.51) << i;
  }
  EXPECT_TRUE(panned);
  // --interp: linear is the default to the byte; the others change the sound, not its length.
  for (const char* interp : {"linear", "none", "cubic", "sinc"}) {
    std::string out = path("interp.wav");
    ASSERT_EQ(0, run("render --force " + file + " -o " + out + " --interp " + interp).status) << interp;
    std::vector<uint8_t> wav = readFileBytes(out);
    EXPECT_EQ(wavFrames(p), wavFrames(wav)) << interp;
    EXPECT_EQ(std::strcmp(interp, "linear") == 0, wav == p) << interp;
  }
  for (auto [arguments, message] : {std::pair{"--stereo 201", "--stereo wants a percentage from 0 to 200, not \"201\""},
                                    {"--interp spline", "--interp wants none, linear, cubic or sinc, not \"spline\""},
                                    {"--gain 25", "--gain wants decibels from -96 to 24, not \"25\""},
                                    {"--gain x", "--gain wants decibels"},
                                    {"--stereo 50 --stereo 60", "--stereo given more than once"}}) {
    Outcome r = run("render " + file + " -o " + path("x.wav") + " " + arguments);
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.output.find(message)) << r.output;
  }
  EXPECT_EQ(2, run("info --gain 3 " + file).status);
  EXPECT_EQ(2, run("trace --stereo 0 " + file).status);
  EXPECT_EQ(2, run("info --interp sinc " + file).status);
}

// --tempo and --pitch reach the render (the library's tests check the sound): --tempo 2
// renders half as many frames, and every time counts the seconds heard at the tempo
// (--seconds, --start and its message, info's duration, the status line); --pitch 12st
// is --pitch 2 to the byte; at 1 both leave the render as it was in either mode. Their
// ranges are said, and they go only where they mean something.
TEST_F(XmCli, TempoAndPitch) {
  std::string file = write(toneModule(3, 8), "m.xm");  // 2.88 s
  auto render = [&](const std::string& arguments) {
    std::string out = path("t.wav");
    Outcome r = run("render --force " + file + " -o " + out + " " + arguments);
    EXPECT_EQ(0, r.status) << arguments << "\n" << r.output;
    return readFileBytes(out);
  };
  for (const char* mode : {"tracker", "viewer"}) {
    std::string m = std::string("--mode ") + mode;
    std::vector<uint8_t> plain = render(m);
    EXPECT_EQ(3u * 8 * 6 * framesPerTick125, wavFrames(plain)) << mode;
    EXPECT_EQ(plain, render(m + " --tempo 1 --pitch 1")) << mode;
    EXPECT_EQ(plain, render(m + " --pitch 0st")) << mode;
    EXPECT_EQ(3u * 8 * 6 * framesPerTick125 / 2, wavFrames(render(m + " --tempo 2"))) << mode;
    std::vector<uint8_t> octave = render(m + " --pitch 2");
    EXPECT_EQ(wavFrames(plain), wavFrames(octave)) << mode;
    EXPECT_NE(plain, octave) << mode;
    EXPECT_EQ(octave, render(m + " --pitch +12st")) << mode;
  }
  EXPECT_EQ(44100u, wavFrames(render("--tempo 2 --seconds 1")));
  EXPECT_EQ(3u * 8 * 6 * framesPerTick125 * 2 - 44100, wavFrames(render("--tempo 0.5 --start 1")));
  Outcome past = run("render --tempo 2 --start 2 " + file + " -o " + path("x.wav"));
  EXPECT_EQ(1, past.status);
  EXPECT_NE(std::string::npos, past.output.find("(the song lasts 00:01.4)")) << past.output;
  Outcome info = run("info --tempo 2 " + file);
  EXPECT_EQ(0, info.status) << info.output;
  EXPECT_NE(std::string::npos, info.output.find("duration:      00:01.4 at --tempo 2\n")) << info.output;
  EXPECT_NE(std::string::npos, run("info --tempo 2 --json " + file).output.find("\"duration\":1.440,"));

  std::string x = " " + file + " -o " + path("x.wav");
  struct Case {
    std::string arguments;
    std::string message;  // the first line of what it says
  };
  std::vector<Case> cases = {
      {"render --tempo 0.2" + x, "--tempo wants a factor from 0.25 to 4, not \"0.2\""},
      {"render --tempo 4.5" + x, "--tempo wants a factor from 0.25 to 4, not \"4.5\""},
      {"play --tempo fast " + file, "--tempo wants a factor from 0.25 to 4, not \"fast\""},
      {"render --tempo 2 --tempo 3" + x, "--tempo given more than once"},
      {"render --pitch 0" + x, "--pitch wants a factor from 0.25 to 4 or semitones from -24st to +24st, not \"0\""},
      {"render --pitch 4.01" + x, "--pitch wants a factor from 0.25 to 4 or semitones from -24st to +24st, not \"4.01\""},
      {"play --pitch -3 " + file, "--pitch wants a factor from 0.25 to 4 or semitones from -24st to +24st, not \"-3\""},
      {"render --pitch 25st" + x, "--pitch wants a factor from 0.25 to 4 or semitones from -24st to +24st, not \"25st\""},
      {"render --pitch st" + x, "--pitch wants a factor from 0.25 to 4 or semitones from -24st to +24st, not \"st\""},
      {"render --pitch 2 --pitch 3st" + x, "--pitch given more than once"},
      {"render --pitch", "--pitch wants a value"},
      {"info --pitch 2 " + file, "info takes only --mode, --tempo and --json"},
      {"trace --tempo 2 " + file, "trace takes only --mode, --ticks, --seconds and --channel"},
      {"trace --pitch 2 " + file, "trace takes only --mode, --ticks, --seconds and --channel"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.arguments, "SDL_AUDIODRIVER=dummy timeout 20");
    EXPECT_EQ(2, r.status) << c.arguments << "\n" << r.output;
    EXPECT_EQ("quorvel-xm: " + c.message, r.output.substr(0, r.output.find('\n'))) << c.arguments;
  }
  // The extremes are taken.
  EXPECT_EQ(0, run("render --tempo 4 --pitch -24st" + x + " --force").status);
  EXPECT_EQ(0, run("render --tempo 0.25 --pitch 4" + x + " --force --seconds 1").status);
}

// Several files once through each, one of them missing: the others still play.
TEST_F(XmCli, PlayEachOnceThrough) {
  std::string a = write(toneModule(1, 4), "a.xm");  // 0.48 s
  Outcome r = run("play " + a + " " + path("missing.xm") + " " + a, "SDL_AUDIODRIVER=dummy timeout 20");
  EXPECT_EQ(1, r.status) << r.output;
  size_t first = r.output.find("playing " + a);
  ASSERT_NE(std::string::npos, first) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("playing " + a, first + 1)) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("cannot open " + path("missing.xm"))) << r.output;
  // Without the word play, twice through.
  Outcome twice = run(a + " --loop 2", "SDL_AUDIODRIVER=dummy timeout 20");
  EXPECT_EQ(0, twice.status) << twice.output;
  EXPECT_NE(std::string::npos, twice.output.find("(00:00.9)")) << twice.output;
}

// The files play prints it plays, in the order it plays them (their names alone).
std::vector<std::string> playedNames(const std::string& output) {
  std::vector<std::string> names;
  std::regex playing("playing [^\n]*/([^/:\n]+): ");
  for (auto i = std::sregex_iterator(output.begin(), output.end(), playing); i != std::sregex_iterator(); ++i)
    names.push_back((*i)[1]);
  return names;
}

// A list: its comments left out, its paths taken from its own folder, an entry that names no
// file said and skipped (the others play, the exit code says one failed).
TEST_F(XmCli, PlayAList) {
  write(toneModule(1, 4), "a.xm");  // 0.48 s each
  ASSERT_EQ(0, mkdir(path("sub").c_str(), 0755));
  write(toneModule(1, 4), "sub/b.xm");
  ASSERT_TRUE(writeFileText(path("list.m3u"), "#EXTM3U\n#EXTINF:1,A\na.xm\r\nsub/b.xm\ngone.xm\nhttp://host/c.xm\n\n" + path("a.xm") + "\n"));
  // From another folder: the entries are the list's folder's.
  Outcome r = runCommand("cd / && SDL_AUDIODRIVER=dummy timeout 20 '" QUORVEL_XM "' " + path("list.m3u") + " 2>&1 </dev/null");
  EXPECT_EQ(1, r.status) << r.output;
  EXPECT_EQ((std::vector<std::string>{"a.xm", "b.xm", "a.xm"}), playedNames(r.output)) << r.output;
  EXPECT_NE(std::string::npos, r.output.find(path("list.m3u") + " line 5: cannot open " + path("gone.xm") + ": No such file or directory (skipped)")) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("line 6: not a file: http://host/c.xm (skipped)")) << r.output;
  Outcome missing = run("play " + path("none.m3u"), "SDL_AUDIODRIVER=dummy timeout 20");
  EXPECT_EQ(1, missing.status) << missing.output;
  EXPECT_NE(std::string::npos, missing.output.find("cannot open the list " + path("none.m3u"))) << missing.output;
  EXPECT_NE(std::string::npos, missing.output.find("no file to play")) << missing.output;
}

// --shuffle=SEED: every file once, in the same order for the same seed; without a seed the
// one taken is said, and gives that order again. --loop-list plays the list round again.
TEST_F(XmCli, PlayShuffledAndLooped) {
  std::string files;
  std::vector<std::string> names;
  for (char c = 'a'; c <= 'f'; ++c) {
    std::string name = std::string(1, c) + ".xm";
    files += " " + write(toneModule(1, 1), name.c_str());  // 0.12 s each
    names.push_back(name);
  }
  auto played = [&](const std::string& options) {
    Outcome r = run("play " + options + files, "SDL_AUDIODRIVER=dummy timeout 20");
    EXPECT_EQ(0, r.status) << r.output;
    return playedNames(r.output);
  };
  std::vector<std::string> first = played("--shuffle=7");
  EXPECT_EQ(first, played("--shuffle=7"));
  EXPECT_NE(names, first);
  std::vector<std::string> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
  EXPECT_NE(first, played("--shuffle=8"));
  Outcome unseeded = run("play --shuffle" + files, "SDL_AUDIODRIVER=dummy timeout 20");
  std::smatch seed;
  ASSERT_TRUE(std::regex_search(unseeded.output, seed, std::regex("shuffled with --shuffle=(\\d+)\n"))) << unseeded.output;
  EXPECT_EQ(playedNames(unseeded.output), played("--shuffle=" + seed[1].str()));
  // Round and round until stopped: the shuffled order each time.
  Outcome looped = run("play --loop-list --shuffle=7" + files, "SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT 2.5");
  EXPECT_EQ(0, looped.status) << looped.output;
  std::vector<std::string> rounds = playedNames(looped.output);
  ASSERT_GT(rounds.size(), names.size() + 2) << looped.output;
  for (size_t i = 0; i < rounds.size(); ++i) EXPECT_EQ(first[i % first.size()], rounds[i]) << i;
  EXPECT_EQ(2, run("render --shuffle" + files + " -o x.wav").status);
  EXPECT_EQ(2, run("play --shuffle=x" + files).status);
  EXPECT_EQ(2, run("play --shuffle=-1" + files).status);
  EXPECT_EQ(2, run("play --loop-list --loop-forever" + files).status);
}

// A module on standard input: what render writes of it is what it writes of the file.
TEST_F(XmCli, StandardInput) {
  std::string module = write(toneModule(2, 16), "m.xm");
  auto withInput = [](const std::string& arguments, const std::string& input) {
    return runCommand("SDL_AUDIODRIVER=dummy timeout 20 '" QUORVEL_XM "' " + arguments + " 2>&1 <" + input);
  };
  ASSERT_EQ(0, run("render " + module + " -o " + path("file.wav")).status);
  Outcome piped = withInput("render - -o " + path("piped.wav"), module);
  EXPECT_EQ(0, piped.status) << piped.output;
  EXPECT_EQ(readFileBytes(path("file.wav")), readFileBytes(path("piped.wav")));
  Outcome through = runCommand("cat " + module + " | '" QUORVEL_XM "' render - -o - 2>/dev/null");
  EXPECT_EQ(0, through.status);
  std::vector<uint8_t> wav = readFileBytes(path("file.wav"));
  EXPECT_EQ(std::string(wav.begin(), wav.end()), through.output);
  Outcome info = withInput("info -", module);
  EXPECT_EQ(0, info.status) << info.output;
  EXPECT_NE(std::string::npos, info.output.find("cli fixture")) << info.output;
  Outcome played = withInput("-", module);  // play, with no word for it
  EXPECT_EQ(0, played.status) << played.output;
  EXPECT_NE(std::string::npos, played.output.find("playing -: cli fixture")) << played.output;
  Outcome empty = withInput("render - -o " + path("e.wav"), "/dev/null");
  EXPECT_EQ(1, empty.status);
  EXPECT_NE(std::string::npos, empty.output.find("standard input is empty")) << empty.output;
  Outcome text = withInput("info -", path("file.wav"));
  EXPECT_EQ(1, text.status);
  EXPECT_NE(std::string::npos, text.output.find("standard input is not an XM module")) << text.output;
  EXPECT_EQ(2, withInput("trace -", module).status);
}

// A program on a pseudo-terminal, and everything it writes there.
struct Pty {
  int master = -1;
  pid_t child = -1;
  std::string screen;

  // Runs program with arguments (argv[0] included) and SDL's dummy sound device, on a
  // terminal of 160 columns (the status line is cut to the terminal's width).
  bool start(const std::vector<std::string>& argv, const std::vector<std::pair<const char*, const char*>>& environment = {}) {
    winsize size{};
    size.ws_col = 160;
    size.ws_row = 40;
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return false;
    if (child == 0) {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      for (auto [name, value] : environment) setenv(name, value, 1);
      std::vector<char*> words;
      for (const std::string& a : argv) words.push_back(const_cast<char*>(a.c_str()));
      words.push_back(nullptr);
      execv(words[0], words.data());
      _exit(127);
    }
    return true;
  }
  // Reads what the program writes for ms, or until `until` shows up after `from`; true
  // when it did.
  bool pump(int ms, const char* until = nullptr, size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (until && screen.find(until, from) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0) {
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return false;
        screen.append(buffer, size_t(n));
      }
    }
  }
  bool type(const std::string& keys) { return write(master, keys.data(), keys.size()) == ssize_t(keys.size()); }
  // The exit code, or -1 when it did not exit normally.
  int wait() {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// play on a terminal: the status line, the keys, and the terminal as it was on every way
// out. The program runs on a pseudo-terminal with SDL's dummy sound device.
struct TerminalRun {
  int status = -1;
  std::string screen;  // everything written to the terminal
  bool rawWhilePlaying = false;
  bool restored = false;
};

TerminalRun onTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& keys, int endSignal,
                       const char* ready = " vol ") {
  TerminalRun result;
  Pty pty;
  std::vector<std::string> argv{QUORVEL_XM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (!pty.start(argv)) return result;
  pty.pump(10000, ready);  // the first status line: the terminal is set up by then
  termios mode{};
  tcgetattr(pty.master, &mode);
  result.rawWhilePlaying = !(mode.c_lflag & ICANON) && !(mode.c_lflag & ECHO);
  for (const std::string& key : keys) {
    if (!pty.type(key)) break;
    pty.pump(400);
  }
  if (endSignal) kill(pty.child, endSignal);
  pty.pump(800);
  result.status = pty.wait();
  tcgetattr(pty.master, &mode);
  result.restored = (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
  close(pty.master);
  result.screen = pty.screen;
  return result;
}

TEST_F(XmCli, PlayOnATerminal) {
  std::string module = write(toneModule(4, 64), "long.xm");  // 30.7 s
  // Right arrow: ten seconds on; space twice: pause and go on; minus: volume 60; q quits.
  TerminalRun keys = onTerminal({module}, {"\033[C", " ", " ", "-", "q"}, 0);
  EXPECT_EQ(0, keys.status) << keys.screen;
  EXPECT_TRUE(keys.rawWhilePlaying);
  EXPECT_TRUE(keys.restored);
  EXPECT_NE(std::string::npos, keys.screen.find("00:00.")) << keys.screen;
  EXPECT_NE(std::string::npos, keys.screen.find("00:10.")) << keys.screen;
  EXPECT_NE(std::string::npos, keys.screen.find("/00:30.7")) << keys.screen;
  EXPECT_NE(std::string::npos, keys.screen.find("paused")) << keys.screen;
  EXPECT_NE(std::string::npos, keys.screen.find("vol 60")) << keys.screen;
  EXPECT_NE(std::string::npos, keys.screen.find("[1/1] long.xm  cli fixture")) << keys.screen;
  EXPECT_NE(std::string::npos, keys.screen.find("ord 1 pat 1 row")) << keys.screen;
  // Stopped by signals: the terminal is put back all the same.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TerminalRun stopped = onTerminal({module}, {}, signal);
    EXPECT_TRUE(stopped.rawWhilePlaying) << signal;
    EXPECT_TRUE(stopped.restored) << signal;
    EXPECT_EQ(0, stopped.status) << signal << stopped.screen;
  }
  // At --tempo 2 the status line counts the seconds heard: half the length, ten more a key.
  TerminalRun fast = onTerminal({module, "--tempo", "2", "--pitch", "-5st"}, {"\033[C", "q"}, 0);
  EXPECT_EQ(0, fast.status) << fast.screen;
  EXPECT_NE(std::string::npos, fast.screen.find("/00:15.3")) << fast.screen;
  EXPECT_NE(std::string::npos, fast.screen.find("00:10.")) << fast.screen;
  // A render of more than five seconds shows its progress on a terminal; one of less does not.
  TerminalRun bar = onTerminal({"render", module, "-o", path("bar.wav")}, {}, 0, "100%");
  EXPECT_EQ(0, bar.status) << bar.screen;
  EXPECT_NE(std::string::npos, bar.screen.find("[##############################] 100%  00:30.7 / 00:30.7")) << bar.screen;
  TerminalRun none = onTerminal({"render", module, "-o", path("bar.wav"), "--force", "--seconds", "4"}, {}, 0, "\n");
  EXPECT_EQ(0, none.status) << none.screen;
  EXPECT_EQ(std::string::npos, none.screen.find("%")) << none.screen;
}

// A module of four channels, each striking the tone on row 0 of every pattern at its own
// volume (channel c at 16 (c + 1)), so that the meter tells the channels apart.
XmModule fourChannels(int32_t patterns) {
  XmModule module = toneModule(patterns, 64);
  module.channels = 4;
  for (XmPattern& pattern : module.patterns) {
    std::vector<XmCell> cells(size_t(pattern.rows) * 4);
    for (int c = 0; c < 4; ++c) cells[size_t(c)] = XmCell{pattern.cells[0].note, 1, uint8_t(0x10 + 16 * (c + 1)), 0, 0};
    pattern.cells = cells;
  }
  return module;
}

// The last status line drawn (after the last carriage return).
std::string lastLine(const std::string& screen) {
  size_t at = screen.rfind('\r');
  return at == std::string::npos ? screen : screen.substr(at + 1);
}

// The meter between its bars on a status line.
std::string meterOf(const std::string& line) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("\\|([^|]*)\\|"))) return "";
  return m[1];
}

// The keys for the channels and the help: the status line says which channels are muted or
// soloed, and the meter (the sound's real level) goes silent for them; h lists the keys; l
// and z show the loop and the shuffle.
TEST_F(XmCli, PlayMutesAndSolos) {
  std::string module = write(fourChannels(4), "four.xm");  // 30.7 s
  Pty pty;
  ASSERT_TRUE(pty.start({QUORVEL_XM, module}));
  ASSERT_TRUE(pty.pump(10000, " vol ")) << pty.screen;
  pty.pump(600);
  std::string heard = meterOf(lastLine(pty.screen));
  ASSERT_EQ(4u, heard.size()) << pty.screen;
  for (char c : heard) EXPECT_NE(' ', c) << heard;
  // Louder channels show more: the meter's shades rise from channel 1 to 4.
  static const std::string shades = " .:-=+*#%@";
  EXPECT_LT(shades.find(heard[0]), shades.find(heard[3])) << heard;

  struct Step {
    const char* keys;
    const char* shows;  // on the status line; "" nothing of mutes
    const char* meter;  // x muted; . sounding; ' ' silent
  };
  EXPECT_EQ(std::string::npos, lastLine(pty.screen).find(" ch ")) << "no channel selected yet";
  for (Step step : {Step{"2", "| ch 2 mute 2", ".x.."}, Step{"4", "| ch 4 mute 2,4", ".x.x"}, Step{"u", "| ch 4 [", "...."},
                    Step{"[s", "| ch 3 solo 3", "xx.x"}, Step{"s", "| ch 3 [", "...."}, Step{"m", "| ch 3 mute 3", "..x."}}) {
    SCOPED_TRACE(step.keys);
    pty.type(step.keys);
    pty.pump(900);  // the ring's 0.37 s of sound queued, then a few lines more
    std::string line = lastLine(pty.screen);
    std::string meter = meterOf(line);
    ASSERT_EQ(4u, meter.size()) << line;
    for (int c = 0; c < 4; ++c) {
      if (step.meter[c] == 'x')
        EXPECT_EQ('x', meter[size_t(c)]) << line;
      else
        EXPECT_NE(' ', meter[size_t(c)]) << line;
    }
    size_t bar = line.find('|', line.find('|') + 1);
    EXPECT_EQ(step.shows, line.substr(bar, std::strlen(step.shows))) << line;
  }
  size_t before = pty.screen.size();
  pty.type("h");
  pty.pump(500);
  std::string help = pty.screen.substr(before);
  for (const char* key : {"keys:", "space", "1..9 0", "solo the selected channel", "q Escape"})
    EXPECT_NE(std::string::npos, help.find(key)) << key << help;
  pty.type("llz");
  pty.pump(500);
  EXPECT_NE(std::string::npos, lastLine(pty.screen).find(" loop-list shuffle [1/1] four.xm")) << lastLine(pty.screen);
  pty.type("q");
  pty.pump(800);
  EXPECT_EQ(0, pty.wait());
  close(pty.master);
  // - on a terminal: what is typed is no module, and is not waited for.
  TerminalRun typed = onTerminal({"-"}, {}, 0, "which is a terminal");
  EXPECT_EQ(1, typed.status) << typed.screen;
  EXPECT_NE(std::string::npos, typed.screen.find("- reads a module from standard input, which is a terminal")) << typed.screen;
}

// The song times the status lines show from `from` on, in seconds.
std::vector<double> shownTimes(const std::string& screen, size_t from) {
  std::vector<double> times;
  std::regex time("\r(\\d\\d):(\\d\\d)\\.(\\d)/");
  for (auto i = std::sregex_iterator(screen.begin() + ptrdiff_t(from), screen.end(), time); i != std::sregex_iterator(); ++i)
    times.push_back(std::stoi((*i)[1]) * 60 + std::stoi((*i)[2]) + std::stoi((*i)[3]) / 10.0);
  return times;
}

// Its state letter (R running, S sleeping, T stopped) and the CPU ticks it has used.
std::pair<char, long> processState(pid_t pid) {
  std::vector<uint8_t> stat = readFileBytes("/proc/" + std::to_string(pid) + "/stat");
  std::string text(stat.begin(), stat.end());
  size_t name = text.rfind(')');
  if (name == std::string::npos) return {'?', 0};
  std::istringstream fields(text.substr(name + 2));
  std::string state, skip;
  fields >> state;
  for (int i = 0; i < 10; ++i) fields >> skip;  // ppid .. cmajflt
  long user = 0, system = 0;
  fields >> user >> system;
  return {state.empty() ? '?' : state[0], user + system};
}

// Ctrl-Z in a shell with job control, as a user types it: the player stops (and uses no
// CPU while stopped), fg plays on from where it stopped, q ends it with 0.
TEST_F(XmCli, PlayStoppedAndContinued) {
  std::string module = write(toneModule(4, 64), "long.xm");  // 30.7 s
  Pty shell;
  ASSERT_TRUE(shell.start({"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}, {{"PS1", "$ "}}));
  ASSERT_TRUE(shell.pump(5000, "$ ")) << shell.screen;
  // The job says its number first; it then becomes the player.
  shell.type("/bin/sh -c 'echo \"player $$\"; exec \"$0\" \"$1\"' '" QUORVEL_XM "' " + module + "\n");
  ASSERT_TRUE(shell.pump(10000, " vol ")) << shell.screen;
  std::smatch number;
  ASSERT_TRUE(std::regex_search(shell.screen, number, std::regex("\nplayer (\\d+)"))) << shell.screen;
  pid_t player = pid_t(std::stol(number[1]));
  // Whatever fails below, the player does not outlive the test.
  std::unique_ptr<pid_t, void (*)(pid_t*)> ended(&player, [](pid_t* pid) { kill(*pid, SIGKILL); });
  shell.pump(1000);
  size_t typed = shell.screen.size();
  shell.type("\x1a");
  ASSERT_TRUE(shell.pump(5000, "Stopped", typed)) << shell.screen.substr(typed);
  std::vector<double> before = shownTimes(shell.screen, 0);
  ASSERT_FALSE(before.empty()) << shell.screen;
  auto [state, ticks] = processState(player);
  EXPECT_EQ('T', state);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto [stateLater, ticksLater] = processState(player);
  EXPECT_EQ('T', stateLater);
  EXPECT_EQ(ticks, ticksLater) << "CPU used while stopped";

  size_t continued = shell.screen.size();
  shell.type("fg\n");
  shell.pump(1500);
  std::vector<double> after = shownTimes(shell.screen, continued);
  ASSERT_FALSE(after.empty()) << shell.screen.substr(continued);
  EXPECT_GE(after.front(), before.back());
  EXPECT_LT(after.front(), before.back() + 0.5) << "the sound went on while stopped";
  EXPECT_GT(after.back(), after.front() + 0.5) << "the sound does not play on";

  size_t quit = shell.screen.size();
  shell.type("q");
  shell.pump(1000);
  shell.type("echo \"status=$?\"\n");
  EXPECT_TRUE(shell.pump(3000, "\nstatus=0\r\n", quit)) << shell.screen.substr(quit);
  if (shell.screen.find("\nstatus=", quit) != std::string::npos) ended.release();  // the shell has its status
  shell.type("exit\n");
  shell.pump(1000);
  EXPECT_EQ(0, shell.wait());
  close(shell.master);
}

TEST_F(XmCli, PlayWithoutASoundDevice) {
  Outcome r = run("play " + write(toneModule(1, 8), "m.xm"), "SDL_AUDIODRIVER=no-such-driver");
  EXPECT_EQ(3, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("no sound device")) << r.output;
  // and why, in the words the viewer uses
  EXPECT_NE(std::string::npos, r.output.find("stereo): ")) << r.output;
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
  ASSERT_EQ(moduleLoaded, offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory));
  bool wrapped = true;
  EXPECT_EQ(10000u, offlineSongFrames(*player, 10000, &wrapped));
  EXPECT_FALSE(wrapped);
  ASSERT_EQ(moduleLoaded, offlineLoad(*player, bytes.data(), uint32_t(bytes.size()), sourceMemory));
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
    Outcome r = run("render --force '" + module + "' " + out + " --seconds 30");
    ASSERT_EQ(0, r.status) << r.output;
    std::vector<uint8_t> wav = readFileBytes(out);
    EXPECT_EQ(30u * 44100, wavFrames(wav));
    EXPECT_GT(peak(wav), 2000);
  }
}

}  // namespace
