// Pictures as image programs save them: every BMP header form, depth and row order, and
// PNG of every colour type, give the same pixels and the same carried bitmap.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "issue/picture.h"
#include "render/framebuffer.h"

namespace {

// A picture whose every pixel says where it is.
void pattern(std::vector<uint8_t>& rgb) {
  rgb.resize(pictureRgbBytes);
  for (int y = 0; y < frameHeight; ++y)
    for (int x = 0; x < frameWidth; ++x) {
      uint8_t* p = &rgb[(size_t(y) * frameWidth + x) * 3];
      // Red and green wrap at 256, and blue tells apart the pixels where they repeat: (0,0) has
      // blue 0, (256,0) has 64 and (0,256) has 85. Columns and rows weigh differently, so a
      // flipped or transposed picture does not match.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x / 4 + y / 3);
    }
}

// Both writers store the low byte first and overwrite in place, so the vector must already reach
// past the field.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// The header form that bmp() is to build. Method 3 goes with 32 bits in the cases here: at 24 bits
// bmp() would write the masks but still store blue first.
struct BmpForm {
  uint32_t infoBytes;  // 40, 108, 124
  uint16_t bits;       // 24, 32
  bool topDown;
  uint32_t method;     // 0 plain, 3 with masks
};

// Builds the headers for any size but copies pixels only for a picture of the frame's size, since
// rgb holds no other; otherwise the pixel data stays zero, which is enough for a file refused by
// its dimensions.
std::vector<uint8_t> bmp(const std::vector<uint8_t>& rgb, const BmpForm& f, int width = frameWidth, int height = frameHeight) {
  // The masks start at byte 54 in either case. After a 40-byte header that is past its end (14 +
  // 40), so they take 12 bytes more; the longer headers have them inside.
  bool masksAfter = f.method == 3 && f.infoBytes == 40;
  size_t offset = 14 + f.infoBytes + (masksAfter ? 12 : 0);
  // BMP rows are padded to whole 32-bit words: 800 pixels at 24 bits are 19200 bits, or 600 words,
  // or 2400 bytes.
  size_t stride = (size_t(width) * f.bits + 31) / 32 * 4;
  std::vector<uint8_t> b(offset + stride * size_t(height), 0);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, uint32_t(offset));
  put32(b, 14, f.infoBytes);
  put32(b, 18, uint32_t(width));
  // A negative height marks rows stored from the top down; -600 goes into the file as the bytes A8
  // FD FF FF.
  put32(b, 22, uint32_t(f.topDown ? -height : height));
  put16(b, 26, 1);
  put16(b, 28, f.bits);
  put32(b, 30, f.method);
  if (f.method == 3) {
    // Masks in an unusual order, red lowest, to show they are read.
    put32(b, 54, 0x000000FF);
    put32(b, 58, 0x0000FF00);
    put32(b, 62, 0x00FF0000);
  }
  for (int y = 0; y < height && width == frameWidth && height == frameHeight; ++y) {
    // Bottom-up files hold the last row first: picture row 0 goes to stored row 599 of 600.
    uint8_t* row = &b[offset + stride * size_t(f.topDown ? y : height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * frameWidth + x) * 3];
      if (f.bits == 24) {
        row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
      } else if (f.method == 3) {
        // Red goes in the lowest byte, as the masks say. A reader that ignored the masks would
        // swap red and blue.
        row[4 * x] = p[0], row[4 * x + 1] = p[1], row[4 * x + 2] = p[2], row[4 * x + 3] = 0xFF;
      } else {
        // The fourth byte lies outside the colours. It is 0x80 here and 0xFF above, so a reader
        // that let it into the pixels would fail the comparison.
        row[4 * x] = p[2], row[4 * x + 1] = p[1], row[4 * x + 2] = p[0], row[4 * x + 3] = 0x80;
      }
    }
  }
  return b;
}

// Joins the problems, one to a line, with an empty folder, so that the expected texts start at the
// file name. No problems give an empty string.
std::string problemsOf(const IssueProblems& problems) {
  std::string all;
  for (const IssueProblem& p : problems.list) all += formatProblem(p, "") + "\n";
  return all;
}

TEST(IssuePicture, EveryBmpFormGivesTheSamePixels) {
  std::vector<uint8_t> rgb;
  pattern(rgb);
  std::vector<uint8_t> reference;
  writeCarriedPicture(rgb.data(), reference);
  const BmpForm forms[] = {
      {40, 24, false, 0},  {40, 24, true, 0},  {108, 24, false, 0}, {124, 24, true, 0},  {40, 32, false, 0},
      {124, 32, true, 0},  {40, 32, false, 3}, {108, 32, true, 3},  {124, 32, false, 3},
  };
  for (const BmpForm& f : forms) {
    std::vector<uint8_t> file = bmp(rgb, f), carried;
    IssueProblems problems;
    ASSERT_TRUE(readPictureFile("p.bmp", file.data(), file.size(), carried, problems))
        << f.infoBytes << "/" << f.bits << "/" << f.topDown << ": " << problemsOf(problems);
    // The pixels; a file already in the carried form keeps its own header fields.
    ASSERT_EQ(carried.size(), reference.size());
    EXPECT_TRUE(std::equal(carried.begin() + 54, carried.end(), reference.begin() + 54))
        << f.infoBytes << "/" << f.bits << "/" << f.topDown << "/" << f.method;
  }
}

TEST(IssuePicture, TheCarriedBitmapDecodesUpright) {
  std::vector<uint8_t> rgb;
  pattern(rgb);
  std::vector<uint8_t> carried;
  writeCarriedPicture(rgb.data(), carried);
  ASSERT_EQ(carried.size(), size_t(pictureFileSize));
  static Picture picture;
  decodePicture(carried.data(), picture);
  // The steps of 7 and 5 check 86 rows of 160 pixels spread over the frame. Rows left in bottom-up
  // order would already fail at the first pixel.
  for (int y = 0; y < frameHeight; y += 7)
    for (int x = 0; x < frameWidth; x += 5) {
      const uint8_t* p = &rgb[(size_t(y) * frameWidth + x) * 3];
      ASSERT_EQ(picture.pixels[y * frameWidth + x], Color(p[0] << 16 | p[1] << 8 | p[2])) << x << "," << y;
    }
}

TEST(IssuePicture, BmpFaults) {
  std::vector<uint8_t> rgb;
  pattern(rgb);
  struct Fault {
    std::vector<uint8_t> file;
    const char* message;
  };
  std::vector<uint8_t> small = bmp(rgb, {40, 24, false, 0}, 640, 480);
  // The headers end at byte 138 (14 + 124), so a file cut to 5000 bytes has 4862 bytes of pixel
  // data where 800 x 600 x 4 = 1920000 are needed.
  std::vector<uint8_t> cut = bmp(rgb, {124, 32, true, 3});
  cut.resize(5000);
  std::vector<uint8_t> core = bmp(rgb, {40, 24, false, 0});
  // Overwrites only the header's own size field; the rest of the file stays that of a good 40-byte
  // form.
  put32(core, 14, 12);
  std::vector<uint8_t> rle = bmp(rgb, {40, 24, false, 0});
  // Method 1 is run-length coding. The pixel data stays plain, so the refusal has to come from the
  // field alone.
  put32(rle, 30, 1);
  std::vector<uint8_t> header = bmp(rgb, {124, 24, false, 0});
  header.resize(100);
  const Fault faults[] = {
      {small, "p.bmp: the picture is 640 x 480; it must be 800 x 600\n"},
      {cut, "p.bmp: truncated BMP: 800 x 600 at 32 bits needs 1920000 bytes of pixel data from byte 138, the file has "
            "4862 there\n"},
      {core, "p.bmp: BMP information header of 12 bytes; readable are 40, 108 (V4) and 124 (V5)\n"},
      {rle, "p.bmp: compressed BMP (method 1); save it uncompressed, 24 or 32 bits\n"},
      {header, "p.bmp: truncated BMP: its headers need 138 bytes, the file has 100\n"},
      {std::vector<uint8_t>{'B', 'M', 0}, "p.bmp: truncated BMP: its headers need at least 54 bytes, the file has 3\n"},
      {std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}, "p.bmp: neither a BMP nor a PNG file\n"},
  };
  for (const Fault& f : faults) {
    std::vector<uint8_t> carried;
    IssueProblems problems;
    EXPECT_FALSE(readPictureFile("p.bmp", f.file.data(), f.file.size(), carried, problems));
    // Compares the whole text, so a second problem reported for the same file would fail as well.
    EXPECT_EQ(problemsOf(problems), f.message);
  }
}

// A PNG written by libpng from the pattern in the given colour type.
std::vector<uint8_t> png(const std::vector<uint8_t>& rgb, int colorType, bool interlaced, int width = frameWidth) {
  std::vector<uint8_t> out;
  png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(w);
  // libpng hands its output over in pieces; the callback finds the vector through the io pointer
  // and appends to it, so out must live until png_write_end is done.
  png_set_write_fn(
      w, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  int height = frameHeight;
  png_set_IHDR(w, info, png_uint_32(width), png_uint_32(height), 8, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // The three channels differ for the same index, so a reader that kept the index as grey would
    // be noticed: index 100 is the colour 100, 155, 50.
    for (int i = 0; i < 256; ++i) palette.push_back(png_color{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    png_set_PLTE(w, info, palette.data(), 256);
  }
  png_write_info(w, info);
  int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  std::vector<std::vector<uint8_t>> rows(size_t(height), std::vector<uint8_t>(size_t(width * channels)));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A picture wider than the frame repeats the pattern, so column 800 takes column 0's pixel
      // and the read stays inside its row of rgb.
      const uint8_t* p = &rgb[(size_t(y) * frameWidth + size_t(x % frameWidth)) * 3];
      uint8_t* q = &rows[size_t(y)][size_t(x * channels)];
      if (channels == 1) q[0] = p[0];  // palette index, or grey
      else for (int c = 0; c < 3; ++c) q[c] = p[c];
      if (channels == 4) q[3] = uint8_t(x);  // transparency is dropped
    }
    pointers.push_back(rows[size_t(y)].data());
  }
  // Interlacing needs several passes over the same rows. png_write_image makes them itself, which
  // is why the whole picture is kept in memory instead of being written row by row.
  png_write_image(w, pointers.data());
  png_write_end(w, nullptr);
  png_destroy_write_struct(&w, &info);
  return out;
}

TEST(IssuePicture, EveryPngColourTypeIsRead) {
  std::vector<uint8_t> rgb;
  pattern(rgb);
  std::vector<uint8_t> reference;
  writeCarriedPicture(rgb.data(), reference);
  for (int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA})
    for (bool interlaced : {false, true}) {
      std::vector<uint8_t> file = png(rgb, type, interlaced), carried;
      IssueProblems problems;
      ASSERT_TRUE(readPictureFile("p.png", file.data(), file.size(), carried, problems)) << problemsOf(problems);
      // Compares the header too, unlike the BMP test: a PNG brings no bitmap header of its own
      // that could be kept.
      EXPECT_TRUE(carried == reference) << type << " " << interlaced;
    }
  // Palette and grey: every pixel is its index's colour, or its grey.
  for (int type : {PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY}) {
    // readPngPixels gets a bare pointer and no size, so the buffer must have its full size
    // beforehand.
    std::vector<uint8_t> file = png(rgb, type, false), decoded(pictureRgbBytes);
    IssueProblems problems;
    ASSERT_TRUE(readPngPixels("p.png", file.data(), file.size(), decoded.data(), problems)) << problemsOf(problems);
    // 997 has no factor in common with the 800 pixels of a row, so the checked column keeps
    // moving.
    for (size_t i = 0; i < size_t(framePixels); i += 997) {
      uint8_t v = rgb[i * 3];
      // v is the pattern's red, which png() stored as index or grey. For v = 100 the palette gives
      // 100, 155, 50 and grey gives 100 three times.
      uint8_t want[3] = {v, uint8_t(type == PNG_COLOR_TYPE_GRAY ? v : 255 - v), uint8_t(type == PNG_COLOR_TYPE_GRAY ? v : v / 2)};
      ASSERT_EQ(0, std::memcmp(&decoded[i * 3], want, 3)) << type << " pixel " << i;
    }
  }
}

TEST(IssuePicture, PngFaults) {
  std::vector<uint8_t> rgb;
  pattern(rgb);
  std::vector<uint8_t> wide = png(rgb, PNG_COLOR_TYPE_RGB, false, 1024);
  std::vector<uint8_t> carried;
  IssueProblems problems;
  EXPECT_FALSE(readPictureFile("p.png", wide.data(), wide.size(), carried, problems));
  EXPECT_EQ(problemsOf(problems), "p.png: the picture is 1024 x 600; it must be 800 x 600\n");
  // Cut anywhere, the file is refused with a reason and nothing is read past its end.
  std::vector<uint8_t> good = png(rgb, PNG_COLOR_TYPE_RGB, false);
  // The cuts fall after the signature, inside the first chunk, inside the second chunk's length
  // and type, amid the file, and one byte before the 12-byte end chunk, which costs the chunk
  // before it a byte of its checksum.
  for (size_t keep : {size_t(8), size_t(20), size_t(40), good.size() / 2, good.size() - 13}) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
    // Starts each cut with an empty list, as exactly one problem is expected below.
    problems = IssueProblems{};
    EXPECT_FALSE(readPictureFile("p.png", cut.data(), cut.size(), carried, problems)) << keep;
    ASSERT_EQ(problems.list.size(), 1u) << keep;
    // rfind with position 0 tests for a prefix; the words after it are left open.
    EXPECT_EQ(problems.list[0].message.rfind("PNG cannot be read: ", 0), 0u) << problems.list[0].message;
  }
}

}  // namespace
