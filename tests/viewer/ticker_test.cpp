// The ticker line, frame by frame. With the test font every character but the space is a
// full block, so the colour in the middle column of a character's cell tells what was drawn.
#include <algorithm>
#include <string>

#include "platform/embedded.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/ticker.h"

namespace {

constexpr Color white = 0xFFFFFF;
constexpr Color red = 0xFF5555;
constexpr Color green = 0x55FF55;
constexpr Color blue = 0x5555FF;
constexpr Color grey = 0xBBBBBB;

// Positions of the message after the 101 leading spaces:
// A102 B103 {104 R105 }106 C107 D108 {109 X110 }111 E112 F113 {114 G115 }116 G117 H118
const std::string_view shortPieces[] = {"AB{R}CD", "{X}EF{G}", "GH"};

class TickerTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    composeTickerFrom(viewer, shortPieces, 3);
    frames = 0;
  }
  // One frame of the bar: the frame loop draws a fresh background before the ticker.
  // Only the glyph rows are cleared and counted, which keeps the long runs quick.
  void tickerFrame() {
    std::fill(viewer.frame.pixels + glyphTop * frameWidth, viewer.frame.pixels + (glyphTop + glyphHeight) * frameWidth,
              Color{0});
    drawTicker(viewer);
    ++frames;
  }
  static int32_t barLit() {
    return static_cast<int32_t>(std::count_if(viewer.frame.pixels + glyphTop * frameWidth,
                                              viewer.frame.pixels + (glyphTop + glyphHeight) * frameWidth,
                                              [](Color c) { return c != 0; }));
  }
  static constexpr int32_t glyphTop = 587;
  void runUntilFrame(int32_t frame) {
    while (frames <= frame) tickerFrame();
  }
  // From frame 9 on, the character at 1-based position q sits at x = 8q - frame.
  static Color colorAt(int32_t q, int32_t frame) { return pixel(8 * q - frame + 4, 590); }
  int32_t frames;
};

TEST_F(TickerTest, ComposesSpacesThenPieces) {
  EXPECT_EQ(viewer.ticker.length, 118);
  std::string_view text(viewer.ticker.text, viewer.ticker.length);
  EXPECT_EQ(text, std::string(101, ' ') + "AB{R}CD{X}EF{G}GH");
  const TickerState& state = viewer.state.ticker;
  EXPECT_EQ(state.tickerPos, 0);
  EXPECT_EQ(state.tickerX, 0);
  EXPECT_EQ(state.tickerColor, white);
  EXPECT_EQ(state.tickerStartColor, white);
}

TEST_F(TickerTest, ComposesTheEmbeddedPiecesOnePerLine) {
  composeTicker(viewer);
  EmbeddedData data = findEmbeddedData("ticker.txt");
  ASSERT_NE(data.bytes, nullptr);
  std::string expected(101, ' ');
  for (uint32_t i = 0; i < data.size; ++i)
    if (data.bytes[i] != '\n') expected += static_cast<char>(data.bytes[i]);
  expected.resize(std::min<size_t>(expected.size(), tickerCapacity));
  EXPECT_EQ(std::string_view(viewer.ticker.text, viewer.ticker.length), expected);
}

TEST_F(TickerTest, TextPastTheCapacityIsDropped) {
  const std::string piece(3000, 'a');
  const std::string_view pieces[] = {piece};
  composeTickerFrom(viewer, pieces, 1);
  EXPECT_EQ(viewer.ticker.length, tickerCapacity);
}

TEST_F(TickerTest, PositionAndXFrameByFrame) {
  const TickerState& state = viewer.state.ticker;
  for (int32_t f = 0; f < 9; ++f) {
    ASSERT_EQ(state.tickerPos, 0) << "frame " << f;
    ASSERT_EQ(state.tickerX, -f) << "frame " << f;
    tickerFrame();
  }
  for (int32_t f = 9; f < 9 + 8 * 20; ++f) {
    ASSERT_EQ(state.tickerPos, 1 + (f - 9) / 8) << "frame " << f;
    ASSERT_EQ(state.tickerX, -1 - (f - 9) % 8) << "frame " << f;
    tickerFrame();
  }
}

TEST_F(TickerTest, MessageEntersAtTheRightEdgeOfTheBand) {
  for (int32_t f = 0; f <= 57; ++f) {
    tickerFrame();
    ASSERT_EQ(barLit(), 0) << "frame " << f;
  }
  tickerFrame();  // frame 58: "A" at x = 758, its first column the band's last
  EXPECT_EQ(pixel(758, 587), white);
  EXPECT_EQ(pixel(758, 598), white);
  EXPECT_EQ(pixel(759, 590), 0u);
  EXPECT_EQ(litPixels(), 12);
}

TEST_F(TickerTest, CodesColourWhatFollowsAndLeaveTheirCellsEmpty) {
  const int32_t frame = 400;
  runUntilFrame(frame);
  const Color expected[] = {
      white, white,     // A B
      0, 0, 0,          // {R}
      red, red,         // C D
      0, 0, 0,          // {X}: hidden, colour unchanged
      red, red,         // E F
      0, 0, 0,          // {G}
      green, green,     // G H
      0,                // past the end of the text
  };
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(expected)); ++i)
    EXPECT_EQ(colorAt(102 + i, frame), expected[i]) << "position " << 102 + i;
  // The colour holds for this frame only.
  EXPECT_EQ(viewer.state.ticker.tickerStartColor, white);
}

TEST_F(TickerTest, CodeLeavingAtTheLeftBecomesTheStartColour) {
  const TickerState& state = viewer.state.ticker;
  while (state.tickerPos != 104) tickerFrame();
  EXPECT_EQ(state.tickerStartColor, white);
  while (state.tickerPos != 105) tickerFrame();  // the "{" of {R} has left
  EXPECT_EQ(state.tickerStartColor, red);
  tickerFrame();
  EXPECT_EQ(colorAt(112, frames - 1), red);  // E, no code in sight
  EXPECT_EQ(colorAt(117, frames - 1), green);
  while (state.tickerPos != 110) tickerFrame();  // {X} leaves: no change
  EXPECT_EQ(state.tickerStartColor, red);
  while (state.tickerPos != 115) tickerFrame();
  EXPECT_EQ(state.tickerStartColor, green);
}

TEST_F(TickerTest, EveryCodeLetter) {
  const std::string_view pieces[] = {"{W}a{R}b{G}c{B}d{D}e{Q}f{r}g"};
  composeTickerFrom(viewer, pieces, 1);
  const int32_t frame = 400;
  runUntilFrame(frame);
  const struct {
    int32_t position;
    Color color;
  } cases[] = {{105, white}, {109, red}, {113, green}, {117, blue}, {121, grey},
               {122, 0},     {125, grey}, {126, 0},    {129, grey}};
  for (const auto& c : cases) EXPECT_EQ(colorAt(c.position, frame), c.color) << "position " << c.position;
}

TEST_F(TickerTest, BarStaysEmptyBetweenTheEndAndTheNextStart) {
  // The shape: pieces of these lengths give 1297 characters.
  const int32_t lengths[] = {112, 227, 97, 99, 93, 101, 87, 72, 308};
  std::string texts[9];
  std::string_view pieces[9];
  for (int32_t i = 0; i < 9; ++i) {
    texts[i] = std::string(lengths[i] - 3, 'a') + "{B}";
    pieces[i] = texts[i];
  }
  composeTickerFrom(viewer, pieces, 9);
  ASSERT_EQ(viewer.ticker.length, 1297);
  const TickerState& state = viewer.state.ticker;
  const int32_t lastFrameAtTheEnd = 9 + 8 * 1297 - 1;
  while (frames < lastFrameAtTheEnd) tickerFrame();
  EXPECT_EQ(state.tickerPos, 1297);
  tickerFrame();
  EXPECT_EQ(barLit(), 0);
  ASSERT_EQ(state.tickerPos, 0);
  for (int32_t f = 0; f < 8; ++f) {
    ASSERT_EQ(state.tickerPos, 0);
    tickerFrame();
    ASSERT_EQ(barLit(), 0);
  }
  EXPECT_EQ(state.tickerPos, 1);
  EXPECT_EQ(state.tickerX, -1);
  EXPECT_EQ(state.tickerStartColor, blue);  // the last code's colour carries over
  // Then the leading spaces pass and the message comes in from the right again.
  int32_t emptyFrames = 0;
  do {
    tickerFrame();
    ++emptyFrames;
  } while (barLit() == 0 && emptyFrames < 100);
  EXPECT_EQ(emptyFrames, 58 - 9 + 1);
}

}  // namespace
