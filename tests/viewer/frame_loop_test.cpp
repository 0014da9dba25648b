// The whole viewer on the headless backend: start-up, the frame loop's order, shutdown
// and the exit codes.
#include <gtest/gtest.h>

#include <vector>

#include "display/display.h"
#include "music/source_kind.h"
#include "platform/headless/control.h"
#include "platform/keys.h"
#include "viewer/viewer.h"

namespace {

struct MusicCall {
  const void* reference;
  uint32_t size;
  int32_t sourceKind;
  bool stop = false;
};
std::vector<MusicCall> musicCalls;

Viewer viewer;

// A script of input: at frame `frame` do `what`.
struct Step {
  int64_t frame;
  enum { escapeDown, escapeUp, move, buttonDown, buttonUp, close, hide, show, keyDown, keyUp, wheel } what;
  int32_t x = 0;
  int32_t y = 0;
};
std::vector<Step> steps;
int64_t lastFrameShown = -1;

void feed(int64_t frame, void*) {
  for (const Step& s : steps) {
    if (s.frame != frame) continue;
    switch (s.what) {
      case Step::escapeDown: headlessKey(vkEscape, true); break;
      case Step::escapeUp: headlessKey(vkEscape, false); break;
      case Step::move: headlessMouseMove(s.x, s.y); break;
      case Step::buttonDown: headlessButton(true, true); break;
      case Step::buttonUp: headlessButton(true, false); break;
      case Step::close: headlessClose(); break;
      case Step::hide: headlessActivate(false); break;
      case Step::show: headlessActivate(true); break;
      case Step::keyDown: headlessKey(s.x, true); break;
      case Step::keyUp: headlessKey(s.x, false); break;
      case Step::wheel: headlessWheel(s.x); break;
    }
  }
}

std::vector<uint8_t> keptFrame;  // the frame shown in pass keptPass
int64_t keptPass = -1;

std::vector<uint64_t> frameSums;  // every frame shown, in order (FNV-1a of its bytes)

void shown(const HeadlessFrame& frame, void*) {
  lastFrameShown = frame.frame;
  uint64_t sum = 1469598103934665603u;
  for (size_t i = 0; i < size_t(frame.pitch) * size_t(frame.height); ++i) sum = (sum ^ frame.firstByte[i]) * 1099511628211u;
  frameSums.push_back(sum);
  if (frame.frame == keptPass) keptFrame.assign(frame.firstByte, frame.firstByte + size_t(frame.pitch) * size_t(frame.height));
}

class FrameLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    closeDisplay(viewer.display);
    viewer.display = Display{};
    headlessReset();
    musicCalls.clear();
    steps.clear();
    lastFrameShown = -1;
    frameSums.clear();
    headlessSetInputHook(feed, nullptr);
    headlessSetFrameHook(shown, nullptr);
  }
  void TearDown() override {
    headlessSetInputHook(nullptr, nullptr);
    headlessSetFrameHook(nullptr, nullptr);
    closeDisplay(viewer.display);
    viewer.display = Display{};
  }
};

}  // namespace

extern "C" int __wrap__Z10musicStartPKvji(const void* reference, uint32_t size, int32_t sourceKind) {
  musicCalls.push_back({reference, size, sourceKind});
  return reference != nullptr;
}
// The music's rules, which the viewer hands on from the manifest, are not looked at here.
extern "C" int __wrap__Z14musicStartModePKvji12PlaybackMode(const void* reference, uint32_t size, int32_t sourceKind,
                                                            PlaybackMode) {
  return __wrap__Z10musicStartPKvji(reference, size, sourceKind);
}

extern "C" int __wrap__Z9musicStopv() {
  musicCalls.push_back({nullptr, 0, 0, true});
  return 0;
}

namespace {

TEST_F(FrameLoop, NoDisplayEndsAtOnceWithMinusOneNoMusicAndThePointerShown) {
  headlessSetVideoAvailable(false);
  EXPECT_EQ(runViewer(viewer), -1);
  EXPECT_TRUE(musicCalls.empty());
  EXPECT_TRUE(headlessSystemPointerShown());
  EXPECT_EQ(headlessFramesShown(), 0);
}

TEST_F(FrameLoop, EscapeAtTheFirstPollEndsBeforeAnythingIsDrawn) {
  steps = {{0, Step::escapeDown}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(headlessFramesShown(), 0);
  // Start-up asked the question, hid the pointer, started the module from memory;
  // shutdown stopped it and closed the display.
  EXPECT_EQ(headlessQuestionsAsked(), 1);
  EXPECT_STREQ(headlessLastPrompt(), "GO FULL SCREEN?");
  EXPECT_FALSE(headlessSystemPointerShown());
  ASSERT_EQ(musicCalls.size(), 2u);
  EXPECT_NE(musicCalls[0].reference, nullptr);
  EXPECT_EQ(musicCalls[0].size, uint32_t(viewer.state.moduleSize));
  EXPECT_EQ(musicCalls[0].sourceKind, sourceMemory);
  EXPECT_FALSE(musicCalls[0].stop);
  EXPECT_TRUE(musicCalls[1].stop);
  EXPECT_FALSE(headlessWindowExists());
}

TEST_F(FrameLoop, OnlyAFreshEscapePressEnds) {
  // Held from frame 3: the poll of frame 3 sees 0x8001 and ends; the frames before it
  // were shown.
  steps = {{3, Step::escapeDown}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(lastFrameShown, 2);

  // A press and release between two polls reads 0x0001 and does not count.
  SetUp();
  steps = {{3, Step::escapeDown}, {3, Step::escapeUp}, {10, Step::escapeDown}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(lastFrameShown, 9);
}

TEST_F(FrameLoop, AClickOnTheCloseBoxEndsTheSplashAndTheLoopAtTheNextPass) {
  // At 60 frames per second the splash first runs in pass 61 (61/60 s > 1 s). A click
  // there skips it; the live interface in the same pass sees the click on the close box;
  // that pass is still shown and the next pass ends the loop.
  steps = {{0, Step::move, 5, 5}, {61, Step::buttonDown}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(lastFrameShown, 61);
  EXPECT_TRUE(viewer.state.splashDone);
}

TEST_F(FrameLoop, TheWindowsCloseCommandEndsAtTheNextExitTestInTheNormalOrder) {
  // Like Escape at the same frame: the message arrives in the pump of pass 9, and the exit
  // test of pass 10 ends the loop; the music is stopped and the display closed.
  steps = {{10, Step::close}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(lastFrameShown, 9);
  ASSERT_EQ(musicCalls.size(), 2u);
  EXPECT_TRUE(musicCalls[1].stop);
  EXPECT_FALSE(headlessWindowExists());
  EXPECT_TRUE(headlessScreenSaverEnabled());

  // A second close during the same pass changes nothing.
  SetUp();
  steps = {{10, Step::close}, {10, Step::close}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(lastFrameShown, 9);
}

TEST_F(FrameLoop, WhileNothingCanBeSeenTheStateMovesOnAndTheFrameIsWholeWhenShownAgain) {
  // The ticker runs from the skip at pass 61; hidden from pass 400 to 500, nothing is
  // drawn or shown, yet the frame of pass 600 is the one of a run never hidden.
  keptPass = 600;
  steps = {{0, Step::move, 790, 590}, {61, Step::buttonDown}, {63, Step::buttonUp}, {700, Step::escapeDown}};
  EXPECT_EQ(runViewer(viewer), 0);
  std::vector<uint8_t> always = keptFrame;
  TickerState ticker = viewer.state.ticker;
  int64_t framesAlways = headlessFramesShown();

  SetUp();
  keptPass = 600;
  keptFrame.clear();
  steps = {{0, Step::move, 790, 590}, {61, Step::buttonDown}, {63, Step::buttonUp},
           {400, Step::hide},         {500, Step::show},      {700, Step::escapeDown}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(headlessFramesShown(), framesAlways - 100);
  ASSERT_FALSE(always.empty());
  EXPECT_EQ(keptFrame, always);
  EXPECT_EQ(viewer.state.ticker.tickerPos, ticker.tickerPos);
  EXPECT_EQ(viewer.state.ticker.tickerX, ticker.tickerX);
  keptPass = -1;
}

TEST_F(FrameLoop, FramesDrawnOverTheKeptPictureAndTextAreTheWholeRedrawsToTheByte) {
  // The pointer over every menu entry, the buttons, the close box and the corners; the
  // arrows held, the wheel, F3, a menu click, Page Down, End and Home; hidden and shown;
  // the pointer dragged across the text; each stretch followed by frames at rest.
  auto script = [] {
    std::vector<Step> s = {{0, Step::move, 790, 590}, {61, Step::buttonDown}, {63, Step::buttonUp}};
    for (int32_t i = 0; i < menuEntries - 1; ++i) s.push_back({100 + 4 * i, Step::move, 600, issueMenu.tops[i] + 3});
    const int32_t places[][2] = {{720, 190}, {745, 190}, {5, 5}, {11, 9}, {0, 0}, {799, 599}, {400, 595}, {400, 300}};
    for (int32_t i = 0; i < 8; ++i) s.push_back({150 + 5 * i, Step::move, places[i][0], places[i][1]});
    s.insert(s.end(), {{200, Step::keyDown, vkDown}, {230, Step::keyUp, vkDown}, {260, Step::wheel, 1},
                       {280, Step::wheel, -1}, {300, Step::keyDown, vkF1 + 2}, {302, Step::keyUp, vkF1 + 2},
                       {320, Step::move, 600, 23}, {330, Step::buttonDown}, {332, Step::buttonUp},
                       {340, Step::move, 400, 300}, {360, Step::hide}, {380, Step::show},
                       {400, Step::keyDown, vkPageDown}, {401, Step::keyUp, vkPageDown},
                       {420, Step::keyDown, vkEnd}, {421, Step::keyUp, vkEnd}, {440, Step::keyDown, vkHome},
                       {441, Step::keyUp, vkHome}, {460, Step::move, 720, 190}, {462, Step::buttonDown},
                       {480, Step::buttonUp}});
    for (int32_t i = 0; i < 40; ++i) s.push_back({500 + i, Step::move, 40 + 19 * i, 200 + 9 * i});
    s.push_back({600, Step::escapeDown});
    return s;
  };
  steps = script();
  viewer.start.redrawWhole = true;
  EXPECT_EQ(runViewer(viewer), 0);
  std::vector<uint64_t> whole = frameSums;
  viewer.start.redrawWhole = false;

  // Drawn over the kept base, and shown as a window shows them: only the rows each frame
  // marks are converted into a surface that keeps the rest.
  SetUp();
  headlessSetRowsKept(true);
  steps = script();
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_TRUE(viewer.base.kept);  // at rest at the end: drawn over the kept base
  ASSERT_EQ(frameSums.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(frameSums[i], whole[i]) << "frame " << i;
}

TEST_F(FrameLoop, DuringTheFirstSecondTheButtonDoesNothing) {
  steps = {{0, Step::move, 5, 5}, {10, Step::buttonDown}, {20, Step::buttonUp}, {40, Step::escapeDown}};
  EXPECT_EQ(runViewer(viewer), 0);
  EXPECT_EQ(lastFrameShown, 39);
  EXPECT_FALSE(viewer.state.splashDone);
  EXPECT_EQ(viewer.state.splashStep, 100);
}

}  // namespace
