// Whole-number scaling: the window's multiple, the frame's place, the enlargement in place
// and the pointer's way back to a frame pixel.
#include <gtest/gtest.h>

#include <vector>

#include "platform/scale.h"

namespace {

// The expected values follow from taking 90 % of each side, dividing by 800 and 600, rounding down
// and keeping the smaller result. 3840x2160 leaves 3456 x 1944, room for 4 across but 3 down, so
// 3.
TEST(Scale, TheWindowTakesTheLargestMultipleFittingNinetyPercentOfTheDesktop) {
  struct Case {
    int32_t usableWidth, usableHeight, scale;
  };
  // 640x480 cannot hold the frame even once, yet the answer is still 1: a window scale never falls
  // to 0 in these cases.
  const Case cases[] = {
      {1024, 768, 1}, {1920, 1080, 1}, {2560, 1440, 2}, {3840, 2160, 3}, {800, 600, 1}, {640, 480, 1},
      {1778, 1334, 2},  // 90 %: 1600.2 x 1200.6
      {1777, 1334, 1},  // 1599.3 across: not room for 2
  };
  for (const Case& c : cases)
    EXPECT_EQ(windowScaleFor(800, 600, c.usableWidth, c.usableHeight), c.scale) << c.usableWidth << "x" << c.usableHeight;
}

// Here the whole area counts, without the 90 % margin, so 1600x1200 already gives 2. The offset is
// half of what is left over: at 1920x1080, (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
TEST(Scale, TheFrameSitsCentredAtTheLargestMultipleThatFits) {
  struct Case {
    int32_t areaWidth, areaHeight;
    FramePlacement place;
  };
  // An odd leftover pixel is rounded away, so 1601x1201 still starts at 0, 0. Unlike the window
  // scale, an area one pixel too narrow (799) gives scale 0.
  const Case cases[] = {
      {800, 600, {1, 0, 0}},     {1920, 1080, {1, 560, 240}}, {3840, 2160, {3, 720, 180}},
      {1600, 1200, {2, 0, 0}},   {1601, 1201, {2, 0, 0}},     {1024, 768, {1, 112, 84}},
      {799, 600, {0, 0, 0}},     {2560, 1440, {2, 480, 120}},
  };
  for (const Case& c : cases) {
    FramePlacement p = placeFrame(800, 600, c.areaWidth, c.areaHeight);
    EXPECT_EQ(p.scale, c.place.scale) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(p.x, c.place.x) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(p.y, c.place.y) << c.areaWidth << "x" << c.areaHeight;
  }
}

TEST(Scale, RowsAreEnlargedIntoExactBlocksInPlaceAtEveryPixelSize) {
  const int32_t width = 5, height = 3;
  for (int32_t bytes : {2, 3, 4}) {
    for (int32_t scale : {1, 2, 3}) {
      // The 7 extra bytes make any step computed from the row length instead of the pitch land in
      // the wrong place.
      const int32_t pitch = width * scale * bytes + 7;  // wider than the row, as surfaces are
      std::vector<uint8_t> surface(size_t(pitch) * size_t(height * scale) + 16, 0xEE);
      // Values run from 1 to 1 + 64 + 128 + 3 = 196, so none wraps and none equals the 0xEE
      // filler.
      auto source = [&](int32_t x, int32_t y, int32_t b) { return uint8_t(1 + x * 16 + y * 64 + b); };
      // Enlarging in place expects source row y packed at the left of surface row y * scale. At
      // scale 3, row 1 starts on surface row 3 and rows 4 and 5 still hold filler.
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          for (int32_t b = 0; b < bytes; ++b) surface[size_t(y * scale * pitch + x * bytes + b)] = source(x, y, b);
      enlargeRows(surface.data(), pitch, width, height, bytes, scale);
      // Integer division names the source of each enlarged pixel: at scale 3, columns 3 to 5 all
      // come from source column 1.
      for (int32_t y = 0; y < height * scale; ++y) {
        for (int32_t x = 0; x < width * scale; ++x)
          for (int32_t b = 0; b < bytes; ++b)
            ASSERT_EQ(surface[size_t(y * pitch + x * bytes + b)], source(x / scale, y / scale, b))
                << "bytes " << bytes << " scale " << scale << " at " << x << "," << y;
        if (scale > 1) {  // the bytes past the row stay untouched
          for (int32_t k = width * scale * bytes; k < pitch; ++k) ASSERT_EQ(surface[size_t(y * pitch + k)], 0xEE);
        }
      }
    }
  }
}

TEST(Scale, ThePointerMapsBackToTheFramePixelUnderIt) {
  struct Case {
    int32_t position, origin, scale, frame;
  };
  // The frame pixel is (position - origin) / scale, held within 0 to 799. At 3x, 722 is still
  // pixel 0 and 723 is pixel 1, while 719 lies before the origin and gives 0.
  const Case cases[] = {
      {560, 560, 1, 0}, {1359, 560, 1, 799}, {559, 560, 1, 0}, {1400, 560, 1, 799},  // 1x, centred; outside clamps
      {0, 0, 2, 0},     {1, 0, 2, 0},        {2, 0, 2, 1},     {1599, 0, 2, 799},
      {720, 720, 3, 0}, {722, 720, 3, 0},    {723, 720, 3, 1}, {719, 720, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frameCoordinate(c.position, c.origin, c.scale, 800), c.frame) << c.position << " " << c.origin << " " << c.scale;
  // The close box (x, y < 10) at 3x starts at the frame's corner and covers 30 pixels.
  EXPECT_EQ(frameCoordinate(720 + 29, 720, 3, 800), 9);
  EXPECT_EQ(frameCoordinate(720 + 30, 720, 3, 800), 10);
}

}  // namespace

namespace {

// Frame after frame, the surface that got only the changed rows is the frame converted
// whole, the bytes past each row (the pitch's gap) keep theirs, and exactly the
// rows that differ are reported, the first and the last included.
TEST(Scale, OnlyTheChangedRowsAreCopiedAndTheSurfaceIsTheWholeFrame) {
  const int32_t rowBytes = 12, height = 5, pitch = rowBytes + 3;
  auto frame = [&](int32_t version) {
    std::vector<uint8_t> stage(size_t(rowBytes) * height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t k = 0; k < rowBytes; ++k) stage[size_t(y * rowBytes + k)] = uint8_t(y * 13 + k);
    if (version == 1) stage[0] ^= 1;                                   // the first byte of the first row
    if (version == 2) stage[size_t(height * rowBytes - 1)] ^= 0x80;    // the last byte of the last row
    if (version == 3) stage[size_t(2 * rowBytes + 5)] = 0;             // one byte inside
    return stage;
  };
  std::vector<uint8_t> surface(size_t(pitch) * height, 0xA5);
  struct Step {
    int32_t version;
    std::vector<uint8_t> rows;  // the changed flags expected
  };
  const Step steps[] = {
      {0, {1, 1, 1, 1, 1}},  // against a surface that holds something else: every row
      {0, {0, 0, 0, 0, 0}},  // the same frame again: nothing
      {1, {1, 0, 0, 0, 0}},
      {2, {1, 0, 0, 0, 1}},  // the first row back as it was, the last one changed
      {3, {0, 0, 1, 0, 1}},
  };
  for (const Step& step : steps) {
    std::vector<uint8_t> stage = frame(step.version);
    uint8_t changed[height] = {};
    int32_t expectedCount = 0;
    for (uint8_t r : step.rows) expectedCount += r;
    EXPECT_EQ(copyChangedRows(stage.data(), rowBytes, surface.data(), pitch, rowBytes, height, changed), expectedCount)
        << step.version;
    EXPECT_EQ(std::vector<uint8_t>(changed, changed + height), step.rows) << step.version;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t k = 0; k < rowBytes; ++k)
        ASSERT_EQ(surface[size_t(y * pitch + k)], stage[size_t(y * rowBytes + k)]) << step.version << " " << y;
      for (int32_t k = rowBytes; k < pitch; ++k) ASSERT_EQ(surface[size_t(y * pitch + k)], 0xA5);
    }
  }
}

}  // namespace
