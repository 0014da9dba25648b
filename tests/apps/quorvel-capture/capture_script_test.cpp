// The capture tool's scripts: the instructions, the events they make, and errors with
// their line numbers before anything runs.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "apps/quorvel-capture/capture_script.h"

namespace {

// The problems as the tool shows them, one "line N: what" a line.
std::string said(const std::vector<ScriptProblem>& problems) {
  std::string text;
  for (const ScriptProblem& p : problems) text += (text.empty() ? "" : "\n") + ("line " + std::to_string(p.line) + ": " + p.what);
  return text;
}

TEST(CaptureScript, InstructionsAndTheirEvents) {
  CaptureScript s;
  std::vector<ScriptProblem> error;
  ASSERT_TRUE(parseCaptureScript(
      "fps 30   # comment\n\nanswer yes\nformat rgb565\nat 30 move 600 25\nat 40 click 3\n"
      "at 100 press F3\nat 100 hold Down 200\nat 700 shot page3.png\nat 900 end\naudio a.wav\n",
      s, error))
      << said(error);
  EXPECT_EQ(s.fps, 30u);
  EXPECT_EQ(s.answer, 1);
  EXPECT_EQ(s.formatIndex, 4);
  EXPECT_EQ(s.endFrame, 900);
  EXPECT_EQ(s.audioPath, "a.wav");
  struct Want {
    int64_t frame;
    int32_t kind;
    int32_t a;
  };
  const Want want[] = {{30, captureMove, 600},          {40, captureButtonDown, 0}, {43, captureButtonUp, 0},
                       {100, captureKeyDown, vkF1 + 2}, {100, captureKeyDown, vkDown}, {101, captureKeyUp, vkF1 + 2},
                       {300, captureKeyUp, vkDown},     {700, captureShot, 0}};
  ASSERT_EQ(s.events.size(), std::size(want));
  for (size_t i = 0; i < s.events.size(); ++i) {
    EXPECT_EQ(s.events[i].frame, want[i].frame) << i;
    EXPECT_EQ(s.events[i].kind, want[i].kind) << i;
    EXPECT_EQ(s.events[i].a, want[i].a) << i;
  }
}

TEST(CaptureScript, WithoutEndTheLastNamedFrameEnds) {
  CaptureScript s;
  std::vector<ScriptProblem> error;
  ASSERT_TRUE(parseCaptureScript("at 10 shot a.png\nat 5 hold Up 20\n", s, error));
  EXPECT_EQ(s.endFrame, 25);
}

TEST(CaptureScript, MalformedLinesAreErrorsWithTheirNumber) {
  const char* bad[] = {"fps 0", "answer maybe", "format rgb332", "at x move 1 2", "at 1 move 1", "at 1 press F12",
                       "at 1 hold Up", "at 1 click 0", "at 1 dance", "jump 3", "at 1 shot", "at 1 end now"};
  for (const char* line : bad) {
    CaptureScript s;
    std::vector<ScriptProblem> error;
    EXPECT_FALSE(parseCaptureScript(std::string("fps 60\n") + line + "\n", s, error)) << line;
    ASSERT_EQ(error.size(), 1u) << line << " -> " << said(error);
    EXPECT_EQ(error[0].line, 2) << line << " -> " << said(error);
  }
}


// Every problem of a script is told at once, in the order of the lines, and a wrong line
// leaves out only itself.
TEST(CaptureScript, EveryProblemIsToldInTheOrderOfItsLines) {
  CaptureScript s;
  std::vector<ScriptProblem> error;
  EXPECT_FALSE(parseCaptureScript("at 30 shot late.png\nfps 0\nat 1 dance\nat 5 move 1 2\nanswer maybe\nat 9 end\n"
                                  "at 20 shot later.png\nat x end\n",
                                  s, error));
  EXPECT_EQ(said(error),
            "line 1: shot at frame 30 is never shown: the script ends at frame 9 (line 6)\n"
            "line 2: fps takes a frame rate from 1 to 1000\n"
            "line 3: unknown action dance\n"
            "line 5: answer takes yes or no\n"
            "line 7: shot at frame 20 is never shown: the script ends at frame 9 (line 6)\n"
            "line 8: at takes a frame number and an action");
  EXPECT_EQ(s.fps, 60u);
  ASSERT_EQ(s.events.size(), 3u);  // the move and the two shots
  EXPECT_EQ(s.events[0].kind, captureMove);
}

// Scripts whose every line is well formed but which ask for what no run can give: each is
// refused before anything runs, at the line that asks for it.
TEST(CaptureScript, WhatNoRunCanGiveIsRefusedAtItsLine) {
  struct Case {
    const char* script;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"at 5 end\nat 10 shot a.png\n", "line 2: shot at frame 10 is never shown: the script ends at frame 5 (line 1)"},
      {"at 30 shot b.png\nat 20 shot a.png\nat 5 end\n",
       "line 1: shot at frame 30 is never shown: the script ends at frame 5 (line 3)\n"
       "line 2: shot at frame 20 is never shown: the script ends at frame 5 (line 3)"},
      {"at 5 end\nat 5 shot a.png\n", ""},
      {"at 3 hold Escape 2\nat 7 shot a.png\nat 9 end\n",
       "line 2: shot at frame 7 is never shown: Escape at frame 3 (line 1) ends the viewer first"},
      {"at 3 press Escape\nat 3 shot a.png\n",
       "line 2: shot at frame 3 is never shown: Escape at frame 3 (line 1) ends the viewer first"},
      {"at 3 press Escape\nat 2 shot a.png\nat 9 end\n", ""},
      {"at 9 end\nat 12 press Escape\nat 10 shot a.png\n",
       "line 3: shot at frame 10 is never shown: the script ends at frame 9 (line 1)"},
      // A WAV file holds 1,073,741,814 frames: 24347.9 s.
      {"fps 1\naudio a.wav\nat 24346 end\n", ""},
      {"fps 1\naudio a.wav\nat 24347 end\n",
       "line 2: audio would record 6:45:48 of sound, more than a WAV file holds (6:45:47 at most)"},
      {"fps 1\naudio big.wav\nat 100000000 end\n",
       "line 2: audio would record 27777:46:41 of sound, more than a WAV file holds (6:45:47 at most)"},
      {"at 100000000 end\naudio a.wav\n",
       "line 2: audio would record 462:57:47 of sound, more than a WAV file holds (6:45:47 at most)"},
      {"fps 1\naudio a.wav\nat 100 press Escape\nat 100000000 end\n", ""},  // Escape stops the recording
      {"fps 1\nat 100000000 end\n", ""},                                      // no sound, nothing to hold
      // The pointer starts on the close box: a click before any move would end the viewer.
      {"at 40 click 2\nat 50 move 400 400\nat 60 shot a.png\n",
       "line 1: click at frame 40 comes before any move: the pointer is still at (0, 0), on the close box, which "
       "ends the viewer; move it first"},
      {"at 50 move 400 400\nat 40 move 5 5\nat 40 click 2\n", ""},  // the move of the same frame comes first
      {"at 40 move 0 0\nat 41 click 2\n", ""},                       // on purpose
  };
  for (const Case& c : cases) {
    CaptureScript s;
    std::vector<ScriptProblem> error;
    bool accepted = parseCaptureScript(c.script, s, error);
    EXPECT_EQ(accepted, c.error[0] == 0) << c.script;
    EXPECT_EQ(said(error), c.error) << c.script;
  }
}

TEST(CaptureScript, TheRunStopsAtTheEndOrAtTheFirstEscape) {
  struct Case {
    const char* script;
    int64_t stopFrame;
    uint64_t audioFrames;
  };
  const Case cases[] = {
      {"at 119 end\n", 120, 88200},
      {"fps 13\nat 51 end\n", 52, 176400},
      {"fps 7\nat 3 end\n", 4, 25200},
      {"fps 1000\nat 0 end\n", 1, 44},  // a pass of 44.1 frames, rounded down
      {"at 50 press Escape\nat 40 hold Escape 20\nat 90 end\n", 40, 29400},
      {"at 90 end\nat 95 press Escape\n", 91, 66885},
  };
  for (const Case& c : cases) {
    CaptureScript s;
    std::vector<ScriptProblem> error;
    ASSERT_TRUE(parseCaptureScript(c.script, s, error)) << c.script << said(error);
    EXPECT_EQ(captureStopFrame(s), c.stopFrame) << c.script;
    EXPECT_EQ(captureAudioFrames(s), c.audioFrames) << c.script;
  }
}

}  // namespace
