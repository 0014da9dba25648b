// The eight converters: the values of the format table, the packed steps against the
// pixel-by-pixel form at every row width, and nothing written past a row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/convert.h"

namespace {

PixelConverter converterFor(int32_t index) {
  const PixelFormatEntry& f = pixelFormats[index];
  return pickConverter(f.bitCount, f.redMask, f.greenMask, f.blueMask);
}

std::vector<uint8_t> convertOne(int32_t index, uint32_t pixel) {
  std::vector<uint8_t> out(4, 0xEE);
  converterFor(index)(&pixel, out.data(), 1);
  out.resize(size_t(pixelFormats[index].bitCount / 8));
  return out;
}

struct ConversionCase {
  const char* format;
  uint32_t pixel;
  std::vector<uint8_t> bytes;  // in memory order
};

int32_t formatIndex(const char* name) {
  for (int32_t i = 0; i < pixelFormatCount; ++i)
    if (std::strcmp(pixelFormats[i].name, name) == 0) return i;
  return -1;
}

TEST(Convert, FormatTableValues) {
  const ConversionCase cases[] = {
      // A 32-bit red-high display gets the value itself, top byte included.
      {"xrgb8888", 0xAB123456, {0x56, 0x34, 0x12, 0xAB}},
      {"xbgr8888", 0xAB123456, {0x12, 0x34, 0x56, 0x00}},
      {"bgr24", 0x001122, {0x22, 0x11, 0x00}},
      {"rgb24", 0x001122, {0x00, 0x11, 0x22}},
      {"rgb565", 0xFFFFFF, {0xFF, 0xFF}},
      {"rgb565", 0x777777, {0xAE, 0x73}},
      {"rgb565", 0x001122, {0x84, 0x00}},
      {"bgr565", 0xFF0000, {0x1F, 0x00}},
      {"bgr565", 0x0000FF, {0x00, 0xF8}},
      {"rgb555", 0xFFFFFF, {0xFF, 0x7F}},
      {"rgb555", 0x111111, {0x42, 0x08}},
      {"rgb555", 0x0000FF, {0x1F, 0x00}},
      {"bgr555", 0xFF0000, {0x1F, 0x00}},
      {"bgr555", 0x00FF00, {0xE0, 0x03}},
  };
  for (const ConversionCase& c : cases) {
    int32_t index = formatIndex(c.format);
    ASSERT_GE(index, 0) << c.format;
    EXPECT_EQ(convertOne(index, c.pixel), c.bytes) << c.format << " " << std::hex << c.pixel;
  }
}

TEST(Convert, UnknownFormatsHaveNoConverter) {
  EXPECT_EQ(pickConverter(8, 0, 0, 0), nullptr);
  EXPECT_EQ(pickConverter(32, 0xFF00, 0xFF0000, 0xFF), nullptr);
  EXPECT_EQ(pickConverter(24, 0xFF0000, 0xFF00, 0xFF), converterFor(2));
  EXPECT_EQ(pickConverter(16, 0x7C00, 0x3E0, 0x1F), converterFor(6));
}

// Every width up to a few packed steps, written at a pitch with a gap: each fast form this
// processor runs (the wide, the shuffled and the plain steps) and the pixel-by-pixel form
// agree, and the gap keeps its bytes.
TEST(Convert, PackedStepsMatchPixelByPixelAndKeepTheGap) {
  std::vector<uint32_t> source(53);
  uint32_t seed = 7;
  for (uint32_t& p : source) {
    seed = seed * 1103515245u + 12345u;
    p = seed;
  }
  for (int32_t index = 0; index < pixelFormatCount; ++index) {
    PixelConverter forms[8];
    int32_t formCount = converterForms(index, forms, 8);
    ASSERT_GE(formCount, 1) << pixelFormats[index].name;
    EXPECT_EQ(forms[0], converterFor(index)) << pixelFormats[index].name;
    int32_t bytes = pixelFormats[index].bitCount / 8;
    for (int32_t form = 0; form < formCount; ++form)
    for (int32_t width = 0; width <= 53; ++width) {
      const int32_t rows = 3;
      const int32_t pitch = width * bytes + 5;
      std::vector<uint8_t> fast(size_t(pitch) * rows, 0xA5), slow(size_t(pitch) * rows, 0xA5);
      for (int32_t row = 0; row < rows; ++row) {
        forms[form](source.data(), fast.data() + row * pitch, width);
        referenceConverter(index)(source.data(), slow.data() + row * pitch, width);
      }
      ASSERT_EQ(fast, slow) << pixelFormats[index].name << " form " << form << " width " << width;
      for (int32_t row = 0; row < rows; ++row)
        for (int32_t k = width * bytes; k < pitch; ++k)
          ASSERT_EQ(fast[size_t(row * pitch + k)], 0xA5) << pixelFormats[index].name << " form " << form << " width " << width;
    }
  }
}

}  // namespace
