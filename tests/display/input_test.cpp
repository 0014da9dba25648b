// The window procedure's input state and the key state the viewer polls.
#include <gtest/gtest.h>

#include "display/display.h"
#include "platform/headless/control.h"
#include "platform/keys.h"

namespace {

class Input : public ::testing::Test {
 protected:
  Display display;
  void SetUp() override { headlessReset(); }
  void TearDown() override { closeDisplay(display); }
  void key(int32_t virtualKey, bool down) {
    windowProcedure(display, WindowMessage{down ? messageKeyDown : messageKeyUp, uint32_t(virtualKey), 0});
  }
};

TEST_F(Input, MouseStartsAtZeroAndKeepsItsLastPosition) {
  EXPECT_EQ(mouseX(display), 0);
  EXPECT_EQ(mouseY(display), 0);
  EXPECT_EQ(leftButton(display), 0);
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  headlessMouseMove(799, 17);
  EXPECT_EQ(mouseX(display), 799);
  EXPECT_EQ(mouseY(display), 17);
  // Beyond the right edge the position is clamped to the frame: the last one inside.
  headlessMouseMove(5000, 17);
  EXPECT_EQ(mouseX(display), 799);
  headlessButton(true, true);
  headlessMouseMove(900, 900);
  EXPECT_EQ(leftButton(display), 1);  // stays down until the release reaches the window
  beginInputFrame(display);
  headlessButton(true, false);
  EXPECT_EQ(leftButton(display), 0);
  headlessButton(false, true);
  EXPECT_EQ(rightButton(display), 1);
}

// A press and a release that reach the window between two frames both count: the frame
// reads the first change, the next frame the state after it. A tap on a touch screen, a
// quick click and a touchpad's tap come as such a pair.
TEST_F(Input, APressAndReleaseBetweenTwoFramesAreBothRead) {
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  struct Case {
    bool left;
    bool heldBefore;  // the button is down as the frame begins
    int32_t firstFrame, nextFrame;
  };
  const Case cases[] = {
      {true, false, 1, 0},  // press and release: a click
      {true, true, 0, 1},   // release and press again: the release is read
      {false, false, 1, 0},
      {false, true, 0, 1},
  };
  for (const Case& c : cases) {
    struct Pair {
      bool left, heldBefore;
    } pair{c.left, c.heldBefore};
    // The pair arrives inside the frame's message pump, as the backend would deliver it.
    headlessSetInputHook(
        [](int64_t, void* context) {
          const Pair& p = *static_cast<const Pair*>(context);
          headlessButton(p.left, !p.heldBefore);
          headlessButton(p.left, p.heldBefore);
        },
        &pair);
    headlessButton(c.left, c.heldBefore);
    beginInputFrame(display);
    static const uint32_t frame[800 * 600] = {};
    presentFrame(display, frame);
    headlessSetInputHook(nullptr, nullptr);
    auto button = [&] { return c.left ? leftButton(display) : rightButton(display); };
    EXPECT_EQ(button(), c.firstFrame) << c.left << c.heldBefore;
    presentFrame(display, frame);
    EXPECT_EQ(button(), c.nextFrame) << c.left << c.heldBefore;
    presentFrame(display, frame);
    EXPECT_EQ(button(), c.nextFrame) << c.left << c.heldBefore;
    headlessButton(c.left, false);
    beginInputFrame(display);
  }
}

TEST_F(Input, KeyStateBits) {
  setCloseEndsProgram(display, 0);
  EXPECT_EQ(keyState(display, vkEscape), 0);
  key(vkEscape, true);
  EXPECT_EQ(keyState(display, vkEscape), 0x8001);  // down now and pressed since the last query
  EXPECT_EQ(keyState(display, vkEscape), 0x8000);  // held: the press was already reported
  key(vkEscape, false);
  EXPECT_EQ(keyState(display, vkEscape), 0);
  key(vkF1 + 2, true);
  key(vkF1 + 2, false);
  EXPECT_EQ(keyState(display, vkF1 + 2), 0x0001);  // a tap between two queries
  EXPECT_EQ(keyState(display, vkF1 + 2), 0);
  EXPECT_EQ(keyState(display, -1), 0);
  EXPECT_EQ(keyState(display, 4096), 0);
}

TEST_F(Input, KeysFromTheBackendReachTheKeyStateThroughTheWindow) {
  setCloseEndsProgram(display, 0);
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  headlessKey(vkF1, true);
  EXPECT_EQ(keyState(display, vkF1), 0x8001);
  headlessKey(vkF1, false);
  EXPECT_EQ(keyState(display, vkF1), 0);
}

TEST_F(Input, WithCloseEndsOffEscapeAndCloseLeaveTheProgramRunning) {
  setCloseEndsProgram(display, 0);
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  headlessKey(vkEscape, true);
  EXPECT_FALSE(closeRequested(display));  // Escape asks nothing of the window
  headlessClose();
  EXPECT_TRUE(headlessWindowExists());
  EXPECT_TRUE(closeRequested(display));  // noted for the caller to end in its own order
}

// With closeEnds set, Escape and the close command are answered with a quit request and
// noted; the program ends in the next presentFrame, after the pump, with the display
// closed and exit code 0. Other keys ask nothing.
TEST_F(Input, WithCloseEndsOnEscapeAndCloseAreQuitRequests) {
  ASSERT_EQ(openDisplay(display, "T", 800, 600), 1);
  EXPECT_EQ(windowProcedure(display, WindowMessage{messageKeyDown, uint32_t(vkF1), 0}), 0);
  EXPECT_FALSE(display.input.endAsked);
  EXPECT_EQ(windowProcedure(display, WindowMessage{messageKeyDown, uint32_t(vkEscape), 0}), windowQuitRequest);
  EXPECT_TRUE(display.input.endAsked);
  display.input.endAsked = false;
  EXPECT_EQ(windowProcedure(display, WindowMessage{messageClose, 0, 0}), windowQuitRequest);
  EXPECT_TRUE(display.input.endAsked);
  EXPECT_TRUE(headlessWindowExists());  // nothing ended inside the procedure
  EXPECT_FALSE(closeRequested(display));
  display.input.endAsked = false;
}

TEST(InputDeathTest, WithCloseEndsOnEscapeEndsTheProgramWithCodeZero) {
  for (bool byClose : {false, true}) {
    EXPECT_EXIT(
        {
          static Display display;
          static uint32_t frame[800 * 600];
          headlessReset();
          if (openDisplay(display, "T", 800, 600) != 1) std::exit(3);
          if (byClose)
            headlessClose();
          else
            headlessKey(vkEscape, true);
          if (!headlessWindowExists()) std::exit(5);
          presentFrame(display, frame);
          std::exit(4);
        },
        ::testing::ExitedWithCode(0), "")
        << (byClose ? "close" : "Escape");
  }
}

}  // namespace

namespace {

// A finger's scroll adds up between two queries, within bounds; of its glide requests the
// last one counts.
TEST(TouchInput, ScrollAddsUpAndTheLastGlideCounts) {
  Display display;
  auto send = [&](int32_t kind, int32_t value) {
    windowProcedure(display, WindowMessage{kind, uint32_t(value), 0});
  };
  int32_t speed = 7;
  EXPECT_EQ(touchScrolled(display), 0);
  EXPECT_FALSE(touchGlideAsked(display, speed));
  EXPECT_EQ(speed, 7);
  send(messageTouchScroll, 5);
  send(messageTouchScroll, -12);
  send(messageTouchScroll, 3);
  EXPECT_EQ(touchScrolled(display), -4);
  EXPECT_EQ(touchScrolled(display), 0);
  for (int32_t i = 0; i < 5; ++i) send(messageTouchScroll, 0x7FFFFFFF);
  EXPECT_EQ(touchScrolled(display), 100000);
  for (int32_t i = 0; i < 5; ++i) send(messageTouchScroll, -0x7FFFFFFF);
  EXPECT_EQ(touchScrolled(display), -100000);
  send(messageTouchGlide, -2560);
  send(messageTouchGlide, 0);  // a finger down again
  ASSERT_TRUE(touchGlideAsked(display, speed));
  EXPECT_EQ(speed, 0);
  EXPECT_FALSE(touchGlideAsked(display, speed));
  send(messageTouchGlide, -2560);
  ASSERT_TRUE(touchGlideAsked(display, speed));
  EXPECT_EQ(speed, -2560);
}

}  // namespace
