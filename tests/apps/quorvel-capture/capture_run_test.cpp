// The capture tool run as a user runs it: the messages and exit codes of scripts it
// refuses or cannot carry out, and the sound it records, which must be the same for the
// same span of time at every frame rate.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/version.h"
#include "tests/support/support.h"

#ifndef QUORVEL_CAPTURE
#error "QUORVEL_CAPTURE names the capture tool"
#endif

namespace {

class CaptureRun : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    char name[] = "/tmp/capture-run-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  bool exists(const std::string& name) const {
    struct stat info;
    return stat(path(name).c_str(), &info) == 0;
  }

  // Writes the script as s.script in the test's folder and runs the tool there on it,
  // with the options before the script's name.
  CommandOutcome capture(const std::string& script, const std::string& options = "") {
    if (!writeFileText(path("s.script"), script)) return {-1, "cannot write the script"};
    return run(options.empty() ? "s.script" : options + " s.script");
  }

  // Runs the tool in the test's folder with these words: its exit status and what it wrote
  // on standard output and error together.
  CommandOutcome run(const std::string& words) {
    return runCommand("cd '" + dir + "' && '" QUORVEL_CAPTURE "' " + words + " 2>&1 </dev/null");
  }
};

uint32_t little32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The command line: --help and --version end at once with 0, a wrong one with 2 and the
// usage.
TEST_F(CaptureRun, CommandLine) {
  const std::string usage =
      "usage: quorvel-capture [--issue DIR|NAME.qvi] SCRIPT\n"
      "       quorvel-capture --help | --version\n";
  const struct {
    const char* words;
    int status;
    std::string output;
  } cases[] = {
      {"--version", 0, std::string("quorvel-capture ") + quorvelVersion + "\n"},
      {"--help", 0, usage},
      {"", 2, usage},
      {"one.script two.script", 2, usage},
  };
  for (const auto& c : cases) {
    CommandOutcome o = run(c.words);
    EXPECT_EQ(o.status, c.status) << c.words;
    EXPECT_EQ(o.output, c.output) << c.words;
  }
}

TEST_F(CaptureRun, MessagesAndExitCodes) {
  struct Case {
    const char* script;
    int status;
    const char* output;
    const char* made;     // a file the run leaves, or empty
    const char* notMade;  // a file the run must not leave, or empty
  };
  const Case cases[] = {
      // A shot nobody can take is an error of the script: nothing runs.
      {"at 5 end\nat 10 shot late.png\n", 2,
       "s.script:2: shot at frame 10 is never shown: the script ends at frame 5 (line 1)\n", "", "late.png"},
      {"at 3 press Escape\nat 2 shot early.png\nat 4 shot late.png\nat 9 end\n", 2,
       "s.script:3: shot at frame 4 is never shown: Escape at frame 3 (line 1) ends the viewer first\n", "",
       "early.png"},
      // The frame before Escape is the last one shown.
      {"at 3 press Escape\nat 2 shot early.png\nat 9 end\n", 0, "", "early.png", ""},
      {"at 5 end\nat 5 shot last.png\n", 0, "", "last.png", ""},
      // A recording no WAV file can hold is refused before anything is written.
      {"fps 1\naudio big.wav\nat 100000000 end\n", 2,
       "s.script:2: audio would record 27777:46:41 of sound, more than a WAV file holds (6:45:47 at most)\n", "",
       "big.wav"},
      // A recording that cannot be written is reported, and no part of it is left.
      {"audio no/such/folder.wav\nat 3 end\n", 1, "quorvel-capture: cannot write no/such/folder.wav: No such file or directory\n",
       "", ""},
      {"audio /dev/full\nat 30 shot shown.png\n", 1, "quorvel-capture: cannot write /dev/full: No space left on device\n",
       "shown.png", ""},
      {"audio sound.wav\nat 3 end\n", 0, "", "sound.wav", ""},
      // Every problem of the script at once, each at its line.
      {"fps 0\nat 5 end\nat 3 dance\nat 9 shot late.png\n", 2,
       "s.script:1: fps takes a frame rate from 1 to 1000\ns.script:3: unknown action dance\n"
       "s.script:4: shot at frame 9 is never shown: the script ends at frame 5 (line 2)\n",
       "", "late.png"},
      {"at 240 click 2\nat 300 shot x.png\n", 2,
       "s.script:1: click at frame 240 comes before any move: the pointer is still at (0, 0), on the close box, "
       "which ends the viewer; move it first\n",
       "", "x.png"},
      // A shot that cannot be written says why, and the others are written all the same.
      {"at 0 move 400 400\nat 2 shot no/such/folder.png\nat 3 shot .\nat 4 shot /dev/full\nat 5 shot kept.png\n", 1,
       "quorvel-capture: cannot write no/such/folder.png: No such file or directory\n"
       "quorvel-capture: cannot write .: Is a directory\n"
       "quorvel-capture: cannot write /dev/full: No space left on device\n",
       "kept.png", ""},
      // The close box clicked on purpose ends the viewer: the run says so and what it left out.
      {"at 0 move 5 5\nat 20 shot before.png\nat 240 click 2\nat 300 shot after.png\nat 310 shot later.png\nat 400 end\n",
       1,
       "quorvel-capture: the click at frame 240 (line 3) hit the close box at (5, 5), and the viewer ended after frame "
       "240, before the script's end at frame 400; 2 shots (the first at line 4) were not taken\n",
       "before.png", "after.png"},
      {"at 0 move 5 5\nat 240 click 2\nat 400 end\n", 1,
       "quorvel-capture: the click at frame 240 (line 2) hit the close box at (5, 5), and the viewer ended after frame "
       "240, before the script's end at frame 400\n",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CommandOutcome o = capture(c.script);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.output, c.output);
    if (c.made[0]) {
      EXPECT_TRUE(exists(c.made)) << c.made;
    }
    if (c.notMade[0]) {
      EXPECT_FALSE(exists(c.notMade)) << c.notMade;
    }
    std::system(("rm -f '" + dir + "'/*.png '" + dir + "'/*.wav").c_str());
  }
}

// The command line: an empty folder name is refused, not taken for the issue built in.
TEST_F(CaptureRun, AnEmptyIssueFolderIsAUsageError) {
  CommandOutcome o = capture("at 3 shot a.png\n", "--issue ''");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.output,
            "quorvel-capture: --issue takes a folder, not an empty name\nusage: quorvel-capture [--issue DIR|NAME.qvi] SCRIPT\n"
            "       quorvel-capture --help | --version\n");
  EXPECT_FALSE(exists("a.png"));
}

// Four seconds of the issue at 1, 2, 13 and 60 frames per second: at 1 and 2 a pass is
// longer than the device's ring, at 13 it is not a whole number of sound frames (3392.3),
// at 60 it is what the golden recordings are made at. All four must be the same file.
TEST_F(CaptureRun, TheSameSpanOfTimeRecordsTheSameSoundAtEveryFrameRate) {
  constexpr uint32_t seconds = 4;
  constexpr uint32_t dataBytes = seconds * 44100 * 4;
  const uint32_t rates[] = {60, 1, 2, 13};
  std::vector<uint8_t> first;
  for (uint32_t fps : rates) {
    SCOPED_TRACE(fps);
    std::string name = "fps" + std::to_string(fps) + ".wav";
    CommandOutcome o = capture("fps " + std::to_string(fps) + "\naudio " + name + "\nat " + std::to_string(seconds * fps - 1) +
                        " end\n");
    ASSERT_EQ(o.status, 0) << o.output;
    std::vector<uint8_t> wav = readFileBytes(path(name));
    ASSERT_EQ(wav.size(), 44u + dataBytes);
    EXPECT_EQ(little32(wav, 4), 36u + dataBytes);  // RIFF size
    EXPECT_EQ(little32(wav, 40), dataBytes);       // data size
    if (first.empty()) {
      first = wav;
      // Music, not silence: most blocks of 1024 frames hold sound.
      size_t sounding = 0;
      for (size_t block = 44; block + 4096 <= wav.size(); block += 4096) {
        bool any = false;
        for (size_t i = block; i < block + 4096 && !any; ++i) any = wav[i] != 0;
        sounding += any;
      }
      EXPECT_GT(sounding, size_t(dataBytes / 4096 * 9 / 10));
      continue;
    }
    size_t differ = 0;
    while (differ < wav.size() && wav[differ] == first[differ]) ++differ;
    EXPECT_EQ(differ, wav.size()) << "first difference at sound frame " << (differ - 44) / 4;
  }
}

}  // namespace
