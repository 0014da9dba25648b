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

namespace {

// A finger on a touch screen: the text follows it, and glides on after a flick.
class TouchTest : public ScrollTest {
 protected:
  static void swipe(int32_t pixels) {
    windowProcedure(viewer.display, WindowMessage{messageTouchScroll, uint32_t(pixels), 0});
  }
  static void glide(int32_t speed) {
    windowProcedure(viewer.display, WindowMessage{messageTouchGlide, uint32_t(speed), 0});
  }
  // One frame with a finger's swipe; returns how far the text moved up.
  static int32_t swipeFrame(int32_t pixels) {
    int32_t before = travel();
    swipe(pixels);
    frame();
    return travel() - before;
  }
};

TEST_F(TouchTest, TheTextFollowsAFingerPixelForPixel) {
  loadPage(viewer, 1);
  ASSERT_EQ(travel(), -13);
  // Slowly, a pixel a frame, across several lines and back; then in larger moves.
  for (int32_t f = 1; f <= 40; ++f) {
    ASSERT_EQ(swipeFrame(1), 1) << "frame " << f;
    ASSERT_GE(now().pixelOffset, 1);
    ASSERT_LE(now().pixelOffset, travel() < 0 ? 13 : 12);
  }
  for (int32_t f = 1; f <= 40; ++f) ASSERT_EQ(swipeFrame(-1), -1) << "frame " << f;
  EXPECT_EQ(now(), (Scroll{0, 13, 0}));  // where the page started
  const int32_t moves[] = {5, 17, -3, 250, -121, 1};
  for (int32_t move : moves) ASSERT_EQ(swipeFrame(move), move);
  EXPECT_EQ(travel(), -13 + 149);
  // Moves between two frames add up.
  swipe(4);
  swipe(-1);
  swipe(9);
  frame();
  EXPECT_EQ(travel(), -13 + 161);
  // The keys go on from where the finger left the text.
  frame({vkDown});
  EXPECT_EQ(travel(), -13 + 162);
  frame({vkUp});
  EXPECT_EQ(travel(), -13 + 162);  // the speed from -1 back to 0 first, as ever
}

TEST_F(TouchTest, ADragStopsAtEitherEndAndComesBackOnlyTowardsThem) {
  loadPage(viewer, 3);  // 41 lines: the arrows stop the text with line 7 on top, 7 pixels up
  EXPECT_EQ(swipeFrame(1000), 91 + 13);
  EXPECT_EQ(now(), (Scroll{8, 5, 0}));  // the same picture, with End's top line
  EXPECT_EQ(swipeFrame(1), 0);
  for (int32_t f = 0; f < 5; ++f) ASSERT_EQ(frame({vkDown}), (Scroll{8, 5, 0}));
  EXPECT_EQ(swipeFrame(-1000), -91 - 13);
  EXPECT_EQ(now(), (Scroll{0, 13, 0}));
  EXPECT_EQ(swipeFrame(-1), 0);

  loadPage(viewer, 6);  // 20 lines: neither the arrows nor a finger move it
  EXPECT_EQ(swipeFrame(50), 0);
  EXPECT_EQ(swipeFrame(-50), 0);

  // Beyond the ends, where the arrows and End can leave the text, a finger takes it only
  // back towards them, never further.
  struct Beyond {
    Scroll at;
    int32_t away, back;
  };
  const Beyond cases[] = {
      {{8, -7, 0}, 5, -5},  // End after the arrows' last step: 12 pixels past
      {{0, 19, 0}, -3, 3},  // Up held at the top from offset 12
  };
  for (const Beyond& c : cases) {
    loadPage(viewer, 3);
    viewer.state.view.firstLine = c.at.firstLine;
    viewer.state.view.pixelOffset = c.at.pixelOffset;
    EXPECT_EQ(swipeFrame(c.away), 0) << c.at;
    EXPECT_EQ(swipeFrame(c.back), c.back) << c.at;
  }
}

TEST_F(TouchTest, AFlickGlidesOnSlowingDownUntilItStops) {
  for (int32_t direction : {1, -1}) {
    loadPage(viewer, 1);
    if (direction < 0) swipeFrame(400);
    glide(direction * 10 * 256);  // 10 pixels a frame
    std::vector<int32_t> steps;
    for (int32_t f = 0; f < 200; ++f) {
      int32_t before = travel();
      frame();
      steps.push_back(direction * (travel() - before));
    }
    EXPECT_EQ(steps[0], 10);
    int32_t total = 0;
    size_t moving = 0;
    for (size_t f = 0; f < steps.size(); ++f) {
      total += steps[f];
      if (steps[f] > 0) moving = f + 1;
      if (f > 0) {
        ASSERT_LE(steps[f], steps[f - 1] + 1) << "frame " << f + 1;  // whole pixels of a falling speed
      }
      ASSERT_GE(steps[f], 0) << "frame " << f + 1;
    }
    // About 16 times the first step, over about a second at 60 frames a second.
    EXPECT_GE(total, 140) << direction;
    EXPECT_LE(total, 165) << direction;
    EXPECT_GE(moving, size_t(40)) << direction;
    EXPECT_LE(moving, size_t(80)) << direction;
    EXPECT_EQ(viewer.state.view.glide, 0);
  }
}

TEST_F(TouchTest, AGlideStopsAtAnEndOrAsTheReaderTakesOver) {
  loadPage(viewer, 3);
  glide(40 * 256);
  for (int32_t f = 0; f < 10; ++f) frame();
  EXPECT_EQ(travel(), 91);
  EXPECT_EQ(viewer.state.view.glide, 0);

  struct TakeOver {
    const char* what;
    int32_t key;  // held for the frame; 0: none
    int32_t notches, swipe;
    bool stop;  // a finger touching again
  };
  const TakeOver cases[] = {
      {"Down", vkDown, 0, 0, false},          {"Up", vkUp, 0, 0, false},     {"Home", vkHome, 0, 0, false},
      {"End", vkEnd, 0, 0, false},            {"Page Down", vkPageDown, 0, 0, false},
      {"the wheel", 0, 1, 0, false},          {"F2", functionKey(2), 0, 0, false},
      {"a swipe", 0, 0, 3, false},            {"a touch", 0, 0, 0, true},
  };
  // The frame of the input does what it does without a glide, and the text stays after it.
  auto takeOver = [](const TakeOver& c, bool gliding) {
    loadPage(viewer, 1);
    swipeFrame(200);
    if (gliding) {
      glide(10 * 256);
      frame();
      frame();
      EXPECT_NE(viewer.state.view.glide, 0) << c.what;
    } else {
      swipeFrame(19);  // as far as the two frames of the glide take it
    }
    if (c.notches) windowProcedure(viewer.display, WindowMessage{messageWheel, uint32_t(c.notches), 0});
    if (c.swipe) swipe(c.swipe);
    if (c.stop) glide(0);
    if (c.key) keyEvent(c.key, true);
    Scroll after = frame();
    if (c.key) keyEvent(c.key, false);
    int32_t at = travel();
    for (int32_t f = 0; f < 10; ++f) frame();
    EXPECT_EQ(travel(), at) << c.what;
    EXPECT_EQ(viewer.state.view.glide, 0) << c.what;
    return std::pair<Scroll, int32_t>{after, at};
  };
  for (const TakeOver& c : cases) {
    auto still = takeOver(c, false);
    auto gliding = takeOver(c, true);
    EXPECT_EQ(gliding.first, still.first) << c.what;
    EXPECT_EQ(gliding.second, still.second) << c.what;
  }
}

}  // namespace
