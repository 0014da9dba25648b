// A Viewer in static storage with a test font, the ten test pages and the frame loop's
// per-frame request clearing, shared by the viewer's tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "viewer/viewer.h"

// F1..F10.
constexpr int32_t functionKey(int32_t k) { return 112 + k - 1; }

// Text lines of pages 1..10, as in the issue.
constexpr int32_t testPageLines[pageCount] = {455, 1374, 41, 26, 47, 20, 161, 40, 36, 20};

// Every glyph but the space's is a full 9 x 12 block of ink, so any drawn character
// shows in every pixel of its cell. Text rows are all drawn in this colour.
constexpr Color testRowColor = 0xABCDEF;

// What the music switch handed to the player, one entry per call: a start with its
// arguments, or a stop.
struct MusicCall {
  const void* reference;
  uint32_t size;
  int32_t sourceKind;
  bool stop = false;
};
extern std::vector<MusicCall> musicCalls;

// A key going down or up, as the window's messages bring it to the viewer's display.
void keyEvent(int32_t virtualKey, bool down);

class ViewerTest : public ::testing::Test {
  friend void keyEvent(int32_t virtualKey, bool down);

 protected:
  static Viewer viewer;
  static const std::string_view* testPages();  // texts of pages 1..10: "p<page> line <i>"

  void SetUp() override;
  void TearDown() override;

  // What the frame loop does at the top of each pass.
  static void beginFrame();
  static void clearFrame();
  static Color pixel(int32_t x, int32_t y) { return viewer.frame.pixels[y * frameWidth + x]; }
  static int32_t litPixels();
};
