// The capture tool's scripts: the instructions, the events they make, and errors with
// their line numbers before anything runs.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "apps/quorvel-capture/capture_script.h"

namespace {

TEST(CaptureScript, InstructionsAndTheirEvents) {
  CaptureScript s;
  std::string error;
  ASSERT_TRUE(parseCaptureScript(
      "fps 30   # comment\n\nanswer yes\nformat rgb565\nat 30 move 600 25\nat 40 click 3\n"
      "at 100 press F3\nat 100 hold Down 200\nat 700 shot page3.png\nat 900 end\naudio a.wav\n",
      s, error))
      << error;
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
  std::string error;
  ASSERT_TRUE(parseCaptureScript("at 10 shot a.png\nat 5 hold Up 20\n", s, error));
  EXPECT_EQ(s.endFrame, 25);
}

TEST(CaptureScript, MalformedLinesAreErrorsWithTheirNumber) {
  const char* bad[] = {"fps 0", "answer maybe", "format rgb332", "at x move 1 2", "at 1 move 1", "at 1 press F12",
                       "at 1 hold Up", "at 1 click 0", "at 1 dance", "jump 3", "at 1 shot", "at 1 end now"};
  for (const char* line : bad) {
    CaptureScript s;
    std::string error;
    EXPECT_FALSE(parseCaptureScript(std::string("fps 60\n") + line + "\n", s, error)) << line;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << line << " -> " << error;
  }
}

}  // namespace
