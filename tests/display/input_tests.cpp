// The window procedure's input state and the key state the viewer polls.
#include <gtest/gtest.h>

#include "display/display.h"
#include "platform/headless/control.h"
#include "platform/keys.h"

namespace {

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDisplayForTests();
    headlessReset();
  }
  void TearDown() override { resetDisplayForTests(); }
};

TEST_F(Input, MouseStartsAtZeroAndKeepsItsLastPosition) {
  EXPECT_EQ(mouseX(), 0);
  EXPECT_EQ(mouseY(), 0);
  EXPECT_EQ(leftButton(), 0);
  ASSERT_EQ(openDisplay("T", 800, 600), 1);
  headlessMouseMove(799, 17);
  EXPECT_EQ(mouseX(), 799);
  EXPECT_EQ(mouseY(), 17);
  // Beyond the right edge the position is clamped to the frame: the last one inside.
  headlessMouseMove(5000, 17);
  EXPECT_EQ(mouseX(), 799);
  headlessButton(true, true);
  headlessMouseMove(900, 900);
  EXPECT_EQ(leftButton(), 1);  // stays down until the release reaches the window
  headlessButton(true, false);
  EXPECT_EQ(leftButton(), 0);
  headlessButton(false, true);
  EXPECT_EQ(rightButton(), 1);
}

TEST_F(Input, KeyStateBits) {
  resetKeys();
  EXPECT_EQ(keyState(vkEscape), 0);
  keyEvent(vkEscape, true);
  EXPECT_EQ(keyState(vkEscape), 0x8001);  // down now and pressed since the last query
  EXPECT_EQ(keyState(vkEscape), 0x8000);  // held: the press was already reported
  keyEvent(vkEscape, false);
  EXPECT_EQ(keyState(vkEscape), 0);
  keyEvent(vkF1 + 2, true);
  keyEvent(vkF1 + 2, false);
  EXPECT_EQ(keyState(vkF1 + 2), 0x0001);  // a tap between two queries
  EXPECT_EQ(keyState(vkF1 + 2), 0);
  EXPECT_EQ(keyState(-1), 0);
  EXPECT_EQ(keyState(4096), 0);
}

TEST_F(Input, WithCloseEndsOffEscapeAndCloseLeaveTheProgramRunning) {
  setCloseEndsProgram(0);
  ASSERT_EQ(openDisplay("T", 800, 600), 1);
  headlessKey(vkEscape, true);
  headlessClose();
  EXPECT_TRUE(headlessWindowExists());
}

TEST(InputDeathTest, WithCloseEndsOnEscapeEndsTheProgramWithCodeZero) {
  EXPECT_EXIT(
      {
        resetDisplayForTests();
        headlessReset();
        if (openDisplay("T", 800, 600) != 1) std::exit(3);
        headlessKey(vkEscape, true);
        std::exit(4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
