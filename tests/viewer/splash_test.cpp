// The splash sequence frame by frame, on the headless clock (one pump = one frame).
#include <gtest/gtest.h>

#include "display/display.h"
#include "platform/clock.h"
#include "platform/headless/control.h"
#include "platform/window.h"
#include "viewer/viewer.h"

namespace {

Viewer viewer;

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    closeDisplay(viewer.display);
    viewer.display = Display{};
    headlessReset();
    viewer.state = ViewerState{};
    viewer.state.splashStep = 100;
    for (Color& c : viewer.splashPicture.pixels) c = 0xFFFFFF;
    viewer.state.startTime = clockSeconds();
  }
  void TearDown() override { closeDisplay(viewer.display); }

  static double elapsed() { return clockSeconds() - viewer.state.startTime; }
  // One pass of the frame loop as far as the splash goes: a black background, the
  // splash step when due, then the clock moves on by a frame.
  static void pass() {
    clearFramebuffer(viewer.frame);
    if (elapsed() > 1.0 && !viewer.state.splashDone) updateSplash(viewer);
    pumpMessages();
  }
  static int32_t splashPixels() {
    int32_t n = 0;
    for (Color c : viewer.frame.pixels) n += c == 0xFFFFFF;
    return n;
  }
  static void runUntil(double seconds) {
    while (elapsed() <= seconds) pass();
  }
};

TEST_F(Splash, DissolvesInOverNinetyNineFramesHoldsAndDissolvesOut) {
  runUntil(1.0);  // frames 0..60 show black
  EXPECT_EQ(splashPixels(), 0);
  pass();  // the first call copies with stride 100: 4800 pixels, then narrows the stride
  EXPECT_EQ(splashPixels(), 4800);
  EXPECT_EQ(viewer.frame.pixels[479900], 0xFFFFFFu);
  EXPECT_EQ(viewer.frame.pixels[1], 0u);
  EXPECT_EQ(viewer.state.splashStep, 99);
  for (int i = 0; i < 98; ++i) pass();
  EXPECT_EQ(viewer.state.splashStep, 1);
  pass();
  EXPECT_EQ(splashPixels(), framePixels);
  EXPECT_EQ(viewer.state.splashStep, 1);  // never below 1
  runUntil(18.0);
  EXPECT_EQ(viewer.state.splashStep, 1);
  EXPECT_FALSE(viewer.state.splashDone);
  // From 18 s the stride grows by one a frame to 150; the frame after that ends it.
  int32_t frames = 0;
  while (!viewer.state.splashDone && frames < 1000) {
    pass();
    ++frames;
  }
  EXPECT_EQ(frames, 150);
  EXPECT_EQ(viewer.state.splashStep, 150);
}

TEST_F(Splash, AButtonHeldAtTheFirstSecondCopiesOnceAndEnds) {
  runUntil(1.0);
  openDisplay(viewer.display, "T", 800, 600);
  headlessButton(true, true);
  pass();
  EXPECT_TRUE(viewer.state.splashDone);
  EXPECT_EQ(splashPixels(), 4800);
  EXPECT_EQ(viewer.state.splashStep, 100);  // the skip made elapsed 20 s: no narrowing
  EXPECT_NEAR(elapsed(), 20.0 + 1.0 / 60, 1e-9);
}

TEST_F(Splash, AtALowFrameRateTheGrowingWindowClosesFirst) {
  headlessSetFramesPerSecond(10);
  viewer.state.startTime = clockSeconds();
  runUntil(40.0);
  // About 140 frames fall between 18 and 32 s at 10 per second: too few to reach 150,
  // so the splash stays at its last stride until a click.
  EXPECT_FALSE(viewer.state.splashDone);
  EXPECT_GE(viewer.state.splashStep, 1 + 139);
  EXPECT_LE(viewer.state.splashStep, 1 + 141);
}

}  // namespace

namespace {

TEST_F(Splash, SpaceOrReturnSkipsTheCoverAsAClickDoes) {
  for (int32_t key : {vkSpace, vkReturn}) {
    SetUp();
    openDisplay(viewer.display, "T", 800, 600);
    runUntil(3.0);
    headlessKey(key, true);
    pass();
    EXPECT_TRUE(viewer.state.splashDone) << key;
    EXPECT_NEAR(elapsed(), 20.0 + 1.0 / 60, 1e-9);
    // The press is taken by the skip: the live interface's paging sees the key only held.
    EXPECT_EQ(keyState(viewer.display, key), keyDownNow);
    headlessKey(key, false);
    closeDisplay(viewer.display);
  }
}

}  // namespace
