/*
 * Gives the viewer tests one static Viewer, which SetUp returns to a known state before each test,
 * and stands in for the music entry points. Music starts and stops are recorded in musicCalls
 * instead of playing, and SetUp empties that list so a test sees only its own calls. The test
 * pages and font are synthetic, which lets tests predict exactly which pixels are lit.
 */
#include "tests/viewer/viewer_fixture.h"

#include <algorithm>
#include <string>

#include "viewer/pages.h"

std::vector<MusicCall> musicCalls;

// The linker's --wrap option sends calls for a symbol to its __wrap_ twin. The rest of the name is
// the mangled signature, so changing musicStart's parameters means renaming this too.
extern "C" int __wrap__Z10musicStartPKvji(const void* reference, uint32_t size, int32_t sourceKind) {
  musicCalls.push_back({reference, size, sourceKind});
  return 1;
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

Viewer ViewerTest::viewer;

void keyEvent(int32_t virtualKey, bool down) {
  windowProcedure(ViewerTest::viewer.display, WindowMessage{down ? messageKeyDown : messageKeyUp, uint32_t(virtualKey), 0});
}

const std::string_view* ViewerTest::testPages() {
  static std::string texts[pageCount];
  static std::string_view views[pageCount];
  // Built on the first call only. The views point into static strings, so each is taken after its
  // text has stopped growing.
  if (texts[0].empty()) {
    for (int32_t p = 0; p < pageCount; ++p) {
      for (int32_t i = 0; i < testPageLines[p]; ++i)
        texts[p] += "p" + std::to_string(p + 1) + " line " + std::to_string(i) + "\n";
      views[p] = texts[p];
    }
  }
  return views;
}

void ViewerTest::SetUp() {
  viewer.display = Display{};
  setCloseEndsProgram(viewer.display, 0);
  musicCalls.clear();
  viewer.state = ViewerState{};
  viewer.state.splashDone = true;
  viewer.state.view.lineCount = 1;
  viewer.state.frameMouseX = 400;  // over the text, away from every control
  viewer.state.frameMouseY = 300;
  TextRenderer& text = viewer.text;
  text.window = {42, 765, 185, 579};
  static uint8_t palette[fontPaletteFileSize];
  static uint8_t bitmap[fontStripSize];
  // Static storage starts at zero, so only entry 255, the one value the inked glyph pixels use,
  // needs a colour.
  palette[3 * 255] = palette[3 * 255 + 1] = palette[3 * 255 + 2] = 0xFF;
  for (int32_t row = 0; row < glyphHeight; ++row)
    for (int32_t x = 0; x < fontStripWidth; ++x)
      bitmap[row * fontStripWidth + x] = x < glyphWidth || x >= 224 * glyphWidth ? 0 : 255;
  prepareFont(text, palette, bitmap);
  std::fill(std::begin(text.rowColors.colors), std::end(text.rowColors.colors), testRowColor);
  fillPageTableFrom(viewer, testPages());
  clearFrame();
}

void ViewerTest::TearDown() { viewer.display = Display{}; }

void ViewerTest::beginFrame() {
  ViewerState& state = viewer.state;
  state.menuSelection = 0;
  // Counts down one per frame and rests at 0: a lockout of 2 reads 1, then 0, then 0.
  if (state.musicLockout >= 1) --state.musicLockout;
  state.scrollButton = 0;
  state.quitRequested = false;
}

void ViewerTest::clearFrame() { std::fill(std::begin(viewer.frame.pixels), std::end(viewer.frame.pixels), Color{0}); }

int32_t ViewerTest::litPixels() {
  return static_cast<int32_t>(
      std::count_if(std::begin(viewer.frame.pixels), std::end(viewer.frame.pixels), [](Color c) { return c != 0; }));
}
