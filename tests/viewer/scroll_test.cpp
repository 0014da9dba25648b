// handleKeys' scrolling, frame by frame.
#include <vector>

#include "platform/keys.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

struct Scroll {
  int32_t firstLine;
  int32_t pixelOffset;
  int32_t velocity;
};

bool operator==(const Scroll& a, const Scroll& b) {
  return a.firstLine == b.firstLine && a.pixelOffset == b.pixelOffset && a.velocity == b.velocity;
}

std::ostream& operator<<(std::ostream& out, const Scroll& s) {
  return out << "{line " << s.firstLine << ", offset " << s.pixelOffset << ", speed " << s.velocity << "}";
}

class ScrollTest : public ViewerTest {
 protected:
  static Scroll now() {
    const ViewState& v = viewer.state.view;
    return {v.firstLine, v.pixelOffset, v.velocity};
  }
  // How far the text has moved up, in pixels.
  static int32_t travel() { return viewer.state.view.firstLine * 12 - viewer.state.view.pixelOffset; }
  // One live frame with the given keys held; returns the scroll state after it.
  static Scroll frame(std::initializer_list<int32_t> held = {}) {
    for (int32_t key : held) keyEvent(key, true);
    beginFrame();
    handleButtons(viewer);
    handleKeys(viewer);
    for (int32_t key : held) keyEvent(key, false);
    return now();
  }
  static void holdFrames(int32_t count, std::initializer_list<int32_t> held) {
    for (int32_t i = 0; i < count; ++i) frame(held);
  }
};

TEST_F(ScrollTest, DownHeldFromAFreshPageBuildsUpSpeed) {
  loadPage(viewer, 1);
  const Scroll expected[] = {
      {0, 12, -1}, {0, 10, -2}, {0, 7, -3}, {0, 3, -4}, {1, 10, -5}, {1, 4, -6},
      {2, 9, -7},  {2, 2, -7},  {3, 7, -7}, {3, 0, -7}, {4, 5, -7},  {5, 10, -7},
  };
  for (size_t f = 0; f < std::size(expected); ++f) ASSERT_EQ(frame({vkDown}), expected[f]) << "frame " << f + 1;
  for (int32_t f = 13; f <= 200; ++f) {
    int32_t before = travel();
    frame({vkDown});
    ASSERT_EQ(travel() - before, 7) << "frame " << f;
  }
  // Let go: the text stops at once and the speed drains.
  Scroll held = now();
  for (int32_t speed = -6; speed <= 0; ++speed) ASSERT_EQ(frame(), (Scroll{held.firstLine, held.pixelOffset, speed}));
  EXPECT_EQ(frame(), (Scroll{held.firstLine, held.pixelOffset, 0}));
}

TEST_F(ScrollTest, DownArrowButtonScrollsLikeTheDownKey) {
  loadPage(viewer, 1);
  std::vector<Scroll> byKey;
  for (int32_t f = 0; f < 30; ++f) byKey.push_back(frame({vkDown}));
  loadPage(viewer, 1);
  viewer.state.frameMouseX = 720;
  viewer.state.frameMouseY = 190;
  viewer.state.frameLeftButton = 1;
  for (int32_t f = 0; f < 30; ++f) ASSERT_EQ(frame(), byKey[f]) << "frame " << f + 1;
}

TEST_F(ScrollTest, DownStopsAtTheEndOfA41LinePage) {
  loadPage(viewer, 3);
  int32_t frames = 0;
  while (now().firstLine < 7 && frames < 100) {
    frame({vkDown});
    ++frames;
  }
  ASSERT_EQ(now().firstLine, 7);
  // Let go right at the limit: the offset is still inside the band.
  EXPECT_GE(now().pixelOffset, 5);
  EXPECT_LE(now().pixelOffset, 11);
  holdFrames(10, {});
  Scroll stopped = now();
  EXPECT_EQ(stopped.velocity, 0);
  // The speed cannot build up at the limit, so Down no longer moves the text.
  for (int32_t f = 0; f < 5; ++f) ASSERT_EQ(frame({vkDown}), stopped);

  // Held through the limit, the last step carries the offset below 0 and there it stays.
  loadPage(viewer, 3);
  holdFrames(60, {vkDown});
  EXPECT_EQ(now().firstLine, 7);
  EXPECT_GE(now().pixelOffset, -7);
  EXPECT_LE(now().pixelOffset, -1);
  Scroll end = now();
  holdFrames(10, {});
  EXPECT_EQ(frame({vkDown}), (Scroll{end.firstLine, end.pixelOffset, 0}));
}

TEST_F(ScrollTest, ShortPageDoesNotMoveAtAll) {
  loadPage(viewer, 6);
  for (int32_t f = 0; f < 20; ++f) ASSERT_EQ(frame({vkDown}), (Scroll{0, 13, 0})) << "frame " << f + 1;
}

TEST_F(ScrollTest, UpAtTheTopAfterALoadOnlyBuildsUpSpeed) {
  loadPage(viewer, 1);
  for (int32_t speed = 1; speed <= 7; ++speed) ASSERT_EQ(frame({vkUp}), (Scroll{0, 13, speed}));
  EXPECT_EQ(frame({vkUp}), (Scroll{0, 13, 7}));
  for (int32_t speed = 6; speed >= 0; --speed) ASSERT_EQ(frame(), (Scroll{0, 13, speed}));
}

TEST_F(ScrollTest, UpAtTheTopWithOffset0MovesUntilPastTheBand) {
  loadPage(viewer, 1);
  viewer.state.view.pixelOffset = 0;
  const Scroll expected[] = {{0, 1, 1}, {0, 3, 2}, {0, 6, 3}, {0, 10, 4}, {0, 15, 5}, {0, 15, 6}, {0, 15, 7}, {0, 15, 7}};
  for (size_t f = 0; f < std::size(expected); ++f) ASSERT_EQ(frame({vkUp}), expected[f]) << "frame " << f + 1;
}

TEST_F(ScrollTest, UpReturnsLinesAfterScrollingDown) {
  loadPage(viewer, 1);
  holdFrames(20, {vkDown});
  holdFrames(10, {});
  int32_t before = travel();
  const int32_t moves[] = {1, 2, 3, 4, 5, 6, 7, 7};
  for (int32_t move : moves) {
    frame({vkUp});
    ASSERT_EQ(before - travel(), move);
    before = travel();
    ASSERT_GE(now().pixelOffset, 1);
    ASSERT_LE(now().pixelOffset, 12);
  }
}

TEST_F(ScrollTest, DownAndUpTogetherCreepByOnePixel) {
  loadPage(viewer, 1);
  for (int32_t f = 1; f <= 30; ++f) {
    int32_t before = travel();
    Scroll s = frame({vkDown, vkUp});
    ASSERT_EQ(travel() - before, 1) << "frame " << f;
    ASSERT_EQ(s.velocity, 0);
  }
}

TEST_F(ScrollTest, HomeAndEnd) {
  loadPage(viewer, 1);
  EXPECT_EQ(frame({vkEnd}), (Scroll{422, 13, 0}));
  loadPage(viewer, 6);  // 20 lines: End stays at the top
  EXPECT_EQ(frame({vkEnd}), (Scroll{0, 13, 0}));

  loadPage(viewer, 1);
  holdFrames(9, {vkDown});
  Scroll scrolled = now();
  ASSERT_EQ(scrolled, (Scroll{3, 7, -7}));
  frame({vkHome});  // keeps the offset; the speed drains as usual
  EXPECT_EQ(now(), (Scroll{0, 7, -6}));
}

TEST_F(ScrollTest, HeldFunctionKeyReloadsEveryFrame) {
  loadPage(viewer, 1);
  for (int32_t f = 0; f < 10; ++f) {
    ASSERT_EQ(frame({functionKey(3), vkDown}), (Scroll{0, 12, -1})) << "frame " << f + 1;
    ASSERT_EQ(viewer.state.view.lineCount, 41);
  }
}

TEST_F(ScrollTest, VisibleLinesFollowTheScroll) {
  loadPage(viewer, 6);  // 20 lines from row 186: rows 186..425 lit, nothing below
  drawVisibleLines(viewer);
  EXPECT_EQ(pixel(42, 425), testRowColor);
  EXPECT_EQ(pixel(42, 426), 0u);

  clearFrame();
  loadPage(viewer, 1);
  viewer.state.view = {5, -7, 0, 455};  // row 0 at 166: cut at the top; 36 rows reach the bottom
  drawVisibleLines(viewer);
  EXPECT_EQ(pixel(42, 184), 0u);
  EXPECT_EQ(pixel(42, 185), testRowColor);
  EXPECT_EQ(pixel(42, 579), testRowColor);
  EXPECT_EQ(pixel(42, 580), 0u);

  clearFrame();
  viewer.state.view = {450, 13, 0, 455};  // only lines 450..454 are drawn
  drawVisibleLines(viewer);
  EXPECT_EQ(pixel(42, 245), testRowColor);
  EXPECT_EQ(pixel(42, 246), 0u);
}

}  // namespace

namespace {

// The paging added to the viewer's own keys: Page Down, Space, Page Up, their keypad twins
// and the wheel.
class PagingTest : public ScrollTest {
 protected:
  static void wheel(int32_t notches) {
    windowProcedure(viewer.display, WindowMessage{messageWheel, uint32_t(notches), 0});
  }
};

TEST_F(PagingTest, PageKeysSpaceAndTheWheelJumpByWholeLinesWithinThePage) {
  loadPage(viewer, 3);  // 41 lines: End's position is line 8
  EXPECT_EQ(frame({vkPageDown}), (Scroll{8, 13, 0}));  // 32 lines, held back at End's position
  EXPECT_EQ(frame({vkPageUp}), (Scroll{0, 13, 0}));
  loadPage(viewer, 1);  // 455 lines
  struct Step {
    std::vector<int32_t> keys;
    int32_t notches;
    int32_t firstLine;
  };
  const Step steps[] = {
      {{vkPageDown}, 0, 32}, {{vkSpace}, 0, 64},         {{vkKeypadPageDown}, 0, 96}, {{vkPageUp}, 0, 64},
      {{vkKeypadPageUp}, 0, 32}, {{}, 1, 35},            {{}, -2, 29},                 {{}, 3, 38},
      {{vkPageDown, vkPageUp}, 0, 38},  // together they cancel
      {{}, -100, 0},               {{}, 1000, 422},  // the wheel stops at the top and at End's position
  };
  for (const Step& s : steps) {
    for (int32_t key : s.keys) keyEvent(key, true);
    if (s.notches) wheel(s.notches);
    beginFrame();
    handleKeys(viewer);
    for (int32_t key : s.keys) keyEvent(key, false);
    EXPECT_EQ(viewer.state.view.firstLine, s.firstLine) << "after " << s.keys.size() << " keys, " << s.notches << " notches";
    EXPECT_EQ(viewer.state.view.pixelOffset, 13);
  }
}

TEST_F(PagingTest, AHeldPageKeyActsOnItsPressAndOnTheKeyboardsRepeatsOnly) {
  loadPage(viewer, 1);
  keyEvent(vkPageDown, true);
  beginFrame();
  handleKeys(viewer);
  beginFrame();
  handleKeys(viewer);  // still held, no new press
  EXPECT_EQ(viewer.state.view.firstLine, 32);
  keyEvent(vkPageDown, true);  // the keyboard's own repeat
  beginFrame();
  handleKeys(viewer);
  EXPECT_EQ(viewer.state.view.firstLine, 64);
  keyEvent(vkPageDown, false);
}

TEST_F(PagingTest, TheKeypadsKeysAreTheirMainKeysTwins) {
  loadPage(viewer, 1);
  std::vector<Scroll> main, pad;
  for (int32_t f = 0; f < 20; ++f) main.push_back(frame({vkDown}));
  main.push_back(frame({vkUp}));
  main.push_back(frame({vkEnd}));
  main.push_back(frame({vkHome}));
  loadPage(viewer, 1);
  for (int32_t f = 0; f < 20; ++f) pad.push_back(frame({vkKeypadDown}));
  pad.push_back(frame({vkKeypadUp}));
  pad.push_back(frame({vkKeypadEnd}));
  pad.push_back(frame({vkKeypadHome}));
  EXPECT_EQ(main, pad);
  EXPECT_EQ(main[21].firstLine, 422);
}

}  // namespace
