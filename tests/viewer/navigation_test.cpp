// The menu, the buttons, the function keys and the music switch.
#include "music/source_kind.h"
#include "platform/keys.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

constexpr Color highlightOverBlack = 0x0C1967;

class NavigationTest : public ViewerTest {
 protected:
  static void pointAt(int32_t x, int32_t y, int32_t button) {
    viewer.state.frameMouseX = x;
    viewer.state.frameMouseY = y;
    viewer.state.frameLeftButton = button;
  }
  // Whether every lit pixel lies inside the rectangle and at least its centre is lit.
  static bool onlyLit(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t y = 0; y < frameHeight; ++y)
      for (int32_t x = 0; x < frameWidth; ++x)
        if (pixel(x, y) != 0 && (x < left || x > right || y < top || y > bottom)) return false;
    return pixel((left + right) / 2, (top + bottom) / 2) != 0;
  }
  // One live frame's interface steps, with the given keys held.
  static void frame(std::initializer_list<int32_t> held = {}) {
    for (int32_t key : held) keyEvent(key, true);
    beginFrame();
    clearFrame();
    handleMenu(viewer);
    handleButtons(viewer);
    handleKeys(viewer);
    for (int32_t key : held) keyEvent(key, false);
  }
};

TEST_F(NavigationTest, MenuGeometry) {
  const MenuGeometry& menu = issueMenu;
  EXPECT_EQ(menu.left, 582);
  EXPECT_EQ(menu.width, 200);
  EXPECT_EQ(menu.entryHeight, 10);
  const int32_t tops[menuEntries] = {8, 20, 32, 43, 54, 66, 77, 89, 100, 112, 123};
  for (int32_t n = 0; n < menuEntries; ++n) EXPECT_EQ(menu.tops[n], tops[n]) << "entry " << n + 1;
}

TEST_F(NavigationTest, MenuBounds) {
  struct Case {
    int32_t x, y;
    int32_t entry;  // highlighted and chosen by a click; 0 for none
  };
  const Case cases[] = {
      {582, 12, 0}, {782, 12, 0}, {583, 12, 1}, {781, 12, 1},  // x: both ends excluded
      {700, 7, 0},  {700, 8, 1},  {700, 18, 1}, {700, 19, 0},  // y: both ends included
      {700, 20, 2}, {700, 42, 3}, {700, 43, 4}, {700, 123, 11},
      {700, 133, 11}, {700, 134, 0}, {700, 300, 0},
  };
  for (const Case& c : cases) {
    for (int32_t button : {0, 1}) {
      clearFrame();
      beginFrame();
      pointAt(c.x, c.y, button);
      handleMenu(viewer);
      int32_t chosen = button ? c.entry : 0;
      EXPECT_EQ(viewer.state.menuSelection, chosen) << c.x << ", " << c.y << " button " << button;
      if (c.entry == 0) {
        EXPECT_EQ(litPixels(), 0) << c.x << ", " << c.y;
      } else {
        int32_t top = issueMenu.tops[c.entry - 1];
        EXPECT_TRUE(onlyLit(582, top, 782, top + 10)) << c.x << ", " << c.y;
        EXPECT_EQ(pixel(590, top + 5), highlightOverBlack);
      }
    }
  }
}

TEST_F(NavigationTest, ButtonBounds) {
  struct Case {
    int32_t x, y;
    bool quit;
    int32_t scroll;
    int32_t left, top, right, bottom;  // the highlight; right < 0 for none
  };
  const Case cases[] = {
      {0, 0, true, 0, 0, 0, 12, 8},        {9, 9, true, 0, 0, 0, 12, 8},
      {10, 0, false, 0, 0, 0, -1, 0},      {0, 10, false, 0, 0, 0, -1, 0},
      {712, 182, false, 1, 712, 182, 729, 198}, {728, 197, false, 1, 712, 182, 729, 198},
      {711, 190, false, 0, 0, 0, -1, 0},   {729, 190, false, 0, 0, 0, -1, 0},
      {720, 181, false, 0, 0, 0, -1, 0},   {720, 198, false, 0, 0, 0, -1, 0},
      {739, 182, false, -1, 739, 182, 756, 198}, {755, 197, false, -1, 739, 182, 756, 198},
      {738, 190, false, 0, 0, 0, -1, 0},   {756, 190, false, 0, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    for (int32_t button : {0, 1}) {
      clearFrame();
      beginFrame();
      pointAt(c.x, c.y, button);
      handleButtons(viewer);
      EXPECT_EQ(viewer.state.quitRequested, button && c.quit) << c.x << ", " << c.y;
      EXPECT_EQ(viewer.state.scrollButton, button ? c.scroll : 0) << c.x << ", " << c.y;
      if (c.right < 0)
        EXPECT_EQ(litPixels(), 0) << c.x << ", " << c.y;
      else
        EXPECT_TRUE(onlyLit(c.left, c.top, c.right, c.bottom)) << c.x << ", " << c.y;
    }
  }
  // The close box's highlight reaches past its hit area.
  clearFrame();
  pointAt(5, 5, 0);
  handleButtons(viewer);
  EXPECT_EQ(pixel(11, 4), highlightOverBlack);
}

TEST_F(NavigationTest, LaterFunctionKeyOverridesKeysAndClicks) {
  frame({functionKey(2), functionKey(5)});
  EXPECT_EQ(viewer.state.view.lineCount, testPageLines[4]);
  pointAt(700, 25, 1);  // entry 2 clicked
  frame();
  EXPECT_EQ(viewer.state.view.lineCount, testPageLines[1]);
  frame({functionKey(7)});  // the key beats the click of the same frame
  EXPECT_EQ(viewer.state.menuSelection, 7);
  EXPECT_EQ(viewer.state.view.lineCount, testPageLines[6]);
  pointAt(700, 300, 1);  // a click beside the entries chooses nothing
  frame();
  EXPECT_EQ(viewer.state.menuSelection, 0);
  EXPECT_EQ(viewer.state.view.lineCount, testPageLines[6]);
}

// A held F11 or a held click on entry 11 switches the music every 40 frames, off first.
TEST_F(NavigationTest, MusicSwitchLockout) {
  static const uint8_t module[16] = {};
  for (bool byMenu : {false, true}) {
    SetUp();
    viewer.moduleBytes = module;
    viewer.state.moduleSize = 205568;
    if (byMenu) pointAt(700, 128, 1);
    std::vector<int32_t> switchFrames;
    for (int32_t f = 0; f <= 120; ++f) {
      size_t calls = musicCalls.size();
      if (byMenu)
        frame();
      else
        frame({vkF11});
      if (musicCalls.size() != calls) switchFrames.push_back(f);
    }
    EXPECT_EQ(switchFrames, (std::vector<int32_t>{0, 40, 80, 120})) << (byMenu ? "entry 11" : "F11");
    ASSERT_EQ(musicCalls.size(), 4u);
    for (size_t i = 0; i < musicCalls.size(); ++i) {
      const MusicCall& call = musicCalls[i];
      bool on = i % 2 == 1;
      EXPECT_EQ(call.stop, !on);
      if (!on) continue;
      EXPECT_EQ(call.reference, module);
      EXPECT_EQ(call.size, 205568u);
      EXPECT_EQ(call.sourceKind, sourceMemory);
    }
    EXPECT_FALSE(viewer.state.musicOff);
    EXPECT_EQ(viewer.state.musicLockout, 40);
  }
}

TEST_F(NavigationTest, SingleTapOfF11SwitchesOnce) {
  keyEvent(vkF11, true);
  keyEvent(vkF11, false);  // down and up before the frame: still counts once
  for (int32_t f = 0; f < 100; ++f) frame();
  EXPECT_EQ(musicCalls.size(), 1u);
  EXPECT_TRUE(viewer.state.musicOff);
}

}  // namespace
