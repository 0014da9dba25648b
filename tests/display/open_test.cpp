// Opening and closing the display on the headless backend: the options, the question,
// the modes tried, the format check, and presentation while active or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/convert.h"
#include "display/display.h"
#include "platform/headless/control.h"

namespace {

class DisplayOpen : public ::testing::Test {
 protected:
  Display display;
  void SetUp() override { headlessReset(); }
  void TearDown() override { closeDisplay(display); }
  // A fresh record on a fresh backend, for the next case of a table.
  void restart() {
    closeDisplay(display);
    display = Display{};
    headlessReset();
  }
};

TEST_F(DisplayOpen, NoOptionSetOpensAFramedWindowWithoutAsking) {
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  EXPECT_EQ(headlessQuestionsAsked(), 0);
  EXPECT_TRUE(headlessWindowExists());
  EXPECT_FALSE(headlessWindowBorderless());
  EXPECT_EQ(headlessFullScreenBits(), 0);
  EXPECT_FALSE(headlessScreenSaverEnabled());
}

TEST_F(DisplayOpen, AskingUsesThePromptAndTheAnswerDecides) {
  struct Case {
    int32_t ask;
    const char* prompt;
    int32_t windowed;
    int answer;
    int questions;
    const char* shownPrompt;
    int32_t fullScreenBits;
  };
  const Case cases[] = {
      {1, "GO FULL SCREEN?", 0, 0, 1, "GO FULL SCREEN?", 0},   // No: a window, whatever windowed says
      {1, "GO FULL SCREEN?", 1, 1, 1, "GO FULL SCREEN?", 32},  // Yes: full screen
      {1, "", 1, 0, 1, "Fullscreen Mode ?", 0},                // an empty prompt asks the default
      {1, nullptr, 1, 0, 1, "Fullscreen Mode ?", 0},
      {0, "x", 0, 1, 0, "", 32},  // ask 0: windowed is taken, no box
      {0, "x", 1, 1, 0, "", 0},
      {2, "x", 0, 1, 0, "", 0},  // ask 2: no box, and windowed keeps its default
  };
  for (const Case& c : cases) {
    restart();
    headlessSetAnswer(c.answer);
    setDisplayOptions(display, c.ask, c.prompt, c.windowed, 1);
    ASSERT_EQ(openDisplay(display, "QUORVEL", 800, 600), 1) << c.ask;
    EXPECT_EQ(headlessQuestionsAsked(), c.questions) << c.ask;
    if (c.questions) {
      EXPECT_EQ(std::string(headlessLastPrompt()), c.shownPrompt);
      EXPECT_EQ(std::string(headlessLastTitle()), "QUORVEL");
    }
    EXPECT_EQ(headlessFullScreenBits(), c.fullScreenBits) << c.ask << " " << c.windowed;
    if (!c.fullScreenBits) {
      EXPECT_TRUE(headlessWindowBorderless());
    }
  }
}

TEST_F(DisplayOpen, FullScreenTriesThirtyTwoThenTwentyFourThenSixteenBits) {
  setDisplayOptions(display, 0, "", 0, 0);
  headlessSetFullScreenBits(4);  // only 16 bits
  headlessSetFormat(PixelFormat{16, 0xF800, 0x7E0, 0x1F});
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  EXPECT_EQ(headlessFullScreenBits(), 16);
  closeDisplay(display);

  headlessSetFullScreenBits(0);  // none: a failure, not a window
  EXPECT_EQ(openDisplay(display, "T", 800, 600), 0);
}

TEST_F(DisplayOpen, AFormatWithoutConverterFails) {
  headlessSetFormat(PixelFormat{8, 0, 0, 0});
  EXPECT_EQ(openDisplay(display, "T", 800, 600), 0);
  restart();
  headlessSetVideoAvailable(false);
  EXPECT_EQ(openDisplay(display, "T", 800, 600), 0);
  EXPECT_FALSE(headlessWindowExists());
}

TEST_F(DisplayOpen, CloseTwiceReleasesOnce) {
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  EXPECT_EQ(headlessSurfacesAlive(), 1);
  closeDisplay(display);
  EXPECT_EQ(headlessSurfacesAlive(), 0);
  EXPECT_FALSE(headlessWindowExists());
  EXPECT_TRUE(headlessScreenSaverEnabled());
  closeDisplay(display);
  EXPECT_EQ(headlessSurfacesAlive(), 0);
}

struct Shown {
  std::vector<uint8_t> bytes;
  int64_t frame = -1;
  int count = 0;
};

void keep(const HeadlessFrame& frame, void* context) {
  Shown& shown = *static_cast<Shown*>(context);
  shown.frame = frame.frame;
  ++shown.count;
  shown.bytes.assign(frame.firstByte, frame.firstByte + size_t(frame.pitch) * size_t(frame.height));
}

TEST_F(DisplayOpen, PresentConvertsEveryRowAtThePitchWhileActive) {
  headlessSetFormat(PixelFormat{16, 0xF800, 0x7E0, 0x1F});
  Shown shown;
  headlessSetFrameHook(keep, &shown);
  ASSERT_EQ(openDisplay(display, "T", 5, 3), 1);
  const uint32_t frame[15] = {0xFFFFFF, 0x777777, 0x001122, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x777777};
  ASSERT_EQ(presentFrame(display, frame), 1);
  ASSERT_EQ(shown.count, 1);
  EXPECT_EQ(shown.frame, 0);
  int32_t pitch = int32_t(shown.bytes.size() / 3);
  EXPECT_GT(pitch, 10);
  EXPECT_EQ(shown.bytes[0], 0xFF);
  EXPECT_EQ(shown.bytes[2], 0xAE);
  EXPECT_EQ(shown.bytes[3], 0x73);
  EXPECT_EQ(shown.bytes[size_t(2 * pitch + 8)], 0xAE);
  for (int32_t k = 10; k < pitch; ++k) EXPECT_EQ(shown.bytes[size_t(k)], 0xA5) << k;  // untouched between rows

  // While inactive nothing is shown, but messages still arrive.
  headlessActivate(false);
  headlessMouseMove(3, 2);
  EXPECT_EQ(presentFrame(display, frame), 1);
  EXPECT_EQ(shown.count, 1);
  EXPECT_EQ(mouseX(display), 3);
  headlessActivate(true);
  EXPECT_EQ(presentFrame(display, frame), 1);
  EXPECT_EQ(shown.count, 2);
  EXPECT_EQ(shown.frame, 2);
}

// Where the surface keeps the frame shown, only the rows marked in the frames handed over
// since are converted, marks made while nothing is shown included.
TEST_F(DisplayOpen, PresentConvertsOnlyTheRowsMarkedSinceTheFrameShown) {
  headlessSetRowsKept(true);
  Shown shown;
  headlessSetFrameHook(keep, &shown);
  ASSERT_EQ(openDisplay(display, "T", 2, 3), 1);
  const int32_t pitch = 2 * 4 + 16;
  auto pixel = [&](int32_t row) { return uint32_t(shown.bytes[size_t(row * pitch)]); };
  uint32_t frame[6] = {1, 1, 2, 2, 3, 3};
  const uint8_t none[3] = {0, 0, 0}, middle[3] = {0, 1, 0};
  ASSERT_EQ(presentFrame(display, frame, none), 1);  // the first frame is converted whole, marked or not
  EXPECT_EQ(pixel(0) + pixel(1) + pixel(2), 6u);
  frame[0] = frame[2] = frame[4] = 9;
  ASSERT_EQ(presentFrame(display, frame, middle), 1);
  EXPECT_EQ(pixel(0), 1u);  // unmarked: left as shown
  EXPECT_EQ(pixel(1), 9u);
  headlessActivate(false);
  frame[4] = 8;
  const uint8_t last[3] = {0, 0, 1};
  ASSERT_EQ(presentFrame(display, frame, last), 1);
  headlessActivate(true);
  ASSERT_EQ(presentFrame(display, frame, none), 1);
  EXPECT_EQ(pixel(2), 8u);  // marked while hidden
  ASSERT_EQ(presentFrame(display, frame), 1);  // no marks given: every row
  EXPECT_EQ(pixel(0), 9u);
}

}  // namespace
