// The PNG reader, which every build uses, against damaged and hostile files: a corpus of
// mutants made here from valid pictures (bytes flipped, with and without their CRC made
// good again, files cut, CRCs and zlib checksums broken, chunk lengths changed) is judged
// as libpng judges it, with the same pixels where both read the file; and zlib bombs behind
// an 800 x 600 header are refused after inflating no more than the picture's rows.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "issue/picture.h"
#include "render/framebuffer.h"

namespace {

struct Verdict {
  bool read;
  std::string message;
  std::vector<uint8_t> rgb;
};

Verdict ours(const std::vector<uint8_t>& file) {
  Verdict v{false, "", std::vector<uint8_t>(pictureRgbBytes)};
  IssueProblems problems;
  v.read = readPngPixels("p.png", file.data(), file.size(), v.rgb.data(), problems);
  if (!problems.list.empty()) v.message = problems.list[0].message;
  return v;
}

// --- libpng, as the reference: read with the transforms that give 8-bit RGB ---

struct LibpngInput {
  const std::vector<uint8_t>* file;
  size_t position;
  char error[200];
};

void libpngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<LibpngInput*>(png_get_io_ptr(png));
  if (in->file->size() - in->position < count) png_error(png, "truncated");
  std::memcpy(out, in->file->data() + in->position, count);
  in->position += count;
}

void libpngError(png_structp png, png_const_charp message) {
  auto* in = static_cast<LibpngInput*>(png_get_error_ptr(png));
  std::snprintf(in->error, sizeof in->error, "%s", message);
  png_longjmp(png, 1);
}

void libpngWarning(png_structp, png_const_charp) {}

Verdict libpngReads(const std::vector<uint8_t>& file) {
  static Verdict v;  // nothing with a destructor between setjmp and its end
  v.read = false;
  v.rgb.assign(pictureRgbBytes, 0);
  LibpngInput in{&file, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, libpngError, libpngWarning);
  png_infop info = png_create_info_struct(png);
  png_bytep rows[frameHeight];
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &in, libpngRead);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != png_uint_32(frameWidth) ||
        png_get_image_height(png, info) != png_uint_32(frameHeight)) {
      std::snprintf(in.error, sizeof in.error, "size");
    } else {
      png_set_expand(png);
      png_set_scale_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
      png_set_interlace_handling(png);
      png_read_update_info(png, info);
      for (int32_t y = 0; y < frameHeight; ++y) rows[y] = v.rgb.data() + size_t(y) * frameWidth * 3;
      png_read_image(png, rows);
      png_read_end(png, nullptr);
      v.read = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  v.message = in.error;
  return v;
}

// --- the pictures the mutants are made from ---

struct Base {
  const char* name;
  int type, depth;
  bool interlaced;
  size_t idatBytes;  // 0: libpng's own split of the image data
  bool ancillary;    // with a gAMA, a tEXt and (for a palette) a tRNS chunk
  int compression;   // zlib's strategy (Z_FIXED: fixed codes only), or -1: stored blocks
};

void writeToVector(png_structp p, png_bytep data, png_size_t n) {
  auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  o->insert(o->end(), data, data + n);
}

// A picture of broad bands, so that it compresses to a few kilobytes.
std::vector<uint8_t> written(const Base& b) {
  std::vector<uint8_t> out;
  png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(w);
  png_set_write_fn(w, &out, writeToVector, nullptr);
  if (b.idatBytes) png_set_compression_buffer_size(w, b.idatBytes);
  if (b.compression < 0) png_set_compression_level(w, 0);
  else png_set_compression_strategy(w, b.compression);
  png_set_IHDR(w, info, frameWidth, frameHeight, b.depth, b.type, b.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  png_byte alpha[4] = {0, 64, 128, 255};
  for (int i = 0; i < 16; ++i) palette[i] = png_color{uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5)};
  if (b.type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(w, info, palette, 1 << (b.depth < 4 ? b.depth : 4));
    if (b.ancillary) png_set_tRNS(w, info, alpha, 4, nullptr);
  }
  if (b.ancillary) {
    png_set_gAMA(w, info, 0.45455);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("a picture made to be damaged");
    png_set_text(w, info, &text, 1);
  }
  int channels = b.type == PNG_COLOR_TYPE_RGBA ? 4 : b.type == PNG_COLOR_TYPE_RGB ? 3 : b.type == PNG_COLOR_TYPE_GA ? 2 : 1;
  int bytesPerSample = b.depth == 16 ? 2 : 1;
  size_t rowBytes = (size_t(frameWidth) * size_t(channels) * size_t(b.depth) + 7) / 8;
  std::vector<uint8_t> image(rowBytes * frameHeight, 0);
  std::vector<png_bytep> rows;
  int maximum = b.type == PNG_COLOR_TYPE_PALETTE ? (1 << (b.depth < 4 ? b.depth : 4)) - 1 : (1 << b.depth) - 1;
  for (int y = 0; y < frameHeight; ++y) {
    uint8_t* row = &image[size_t(y) * rowBytes];
    for (int x = 0; x < frameWidth; ++x)
      for (int c = 0; c < channels; ++c) {
        uint32_t v = uint32_t((x / 50 + y / 40 + c * 3) % (maximum + 1 < 16 ? maximum + 1 : 16)) * uint32_t(maximum) /
                     uint32_t(maximum < 15 ? maximum : 15);
        size_t sample = size_t(x) * size_t(channels) + size_t(c);
        if (b.depth >= 8) {
          for (int k = 0; k < bytesPerSample; ++k) row[sample * bytesPerSample + k] = uint8_t(v >> (8 * (bytesPerSample - 1 - k)));
        } else {
          size_t bit = sample * size_t(b.depth);
          row[bit / 8] |= uint8_t(v << (8 - b.depth - int(bit % 8)));
        }
      }
    rows.push_back(row);
  }
  png_set_rows(w, info, rows.data());
  png_write_png(w, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&w, &info);
  return out;
}

std::vector<uint8_t> example(const char* name) {
  std::ifstream in(std::string(QUORVEL_EXAMPLE_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// --- mutants ---

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void putBe32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) f[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

struct Chunk {
  size_t at;  // its length field
  uint32_t length;
  std::string type;
};

std::vector<Chunk> chunksOf(const std::vector<uint8_t>& f) {
  std::vector<Chunk> chunks;
  for (size_t at = 8; at + 12 <= f.size();) {
    uint32_t length = be32(&f[at]);
    chunks.push_back({at, length, std::string(reinterpret_cast<const char*>(&f[at + 4]), 4)});
    at += 12 + size_t(length);
  }
  return chunks;
}

// Makes the CRC of the chunk at `at` good again.
void mendCrc(std::vector<uint8_t>& f, const Chunk& c) {
  uint32_t crc = uint32_t(crc32(0, &f[c.at + 4], uInt(c.length + 4)));
  putBe32(f, c.at + 8 + c.length, crc);
}

struct Random {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u, state >> 8; }
  size_t below(size_t n) { return size_t(next()) % n; }
};

struct Mutant {
  std::string what;
  std::vector<uint8_t> file;
};

std::vector<Mutant> mutantsOf(const std::vector<uint8_t>& good, uint32_t seed) {
  std::vector<Mutant> all;
  Random r{seed};
  std::vector<Chunk> chunks = chunksOf(good);
  auto add = [&](const std::string& what, std::vector<uint8_t> f) { all.push_back({what, std::move(f)}); };
  // Bytes flipped anywhere, the CRCs left as they were.
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> f = good;
    size_t at = r.below(f.size());
    f[at] ^= uint8_t(1 + r.below(255));
    add("flip at " + std::to_string(at), f);
  }
  // Bytes flipped inside a chunk, its CRC made good: the header's fields, the palette, the
  // zlib header, the compressed blocks and the checksum at their end.
  size_t idats = 0;
  for (const Chunk& c : chunks) idats += c.type == "IDAT";
  for (const Chunk& c : chunks) {
    if (c.length == 0) continue;
    int count = c.type == "IDAT" ? int(std::max<size_t>(6, 48 / idats)) : c.type == "IHDR" || c.type == "PLTE" ? 12 : 4;
    for (int i = 0; i < count; ++i) {
      std::vector<uint8_t> f = good;
      size_t at = c.at + 8 + (i < 6 && c.type == "IDAT" ? size_t(i) : r.below(c.length));
      f[at] ^= uint8_t(1 + r.below(255));
      mendCrc(f, c);
      add("flip in " + c.type + " at " + std::to_string(at) + ", CRC mended", f);
    }
  }
  // The zlib checksum broken, the CRC mended.
  const Chunk* lastIdat = nullptr;
  for (const Chunk& c : chunks)
    if (c.type == "IDAT" && c.length >= 4) lastIdat = &c;
  if (lastIdat)
    for (int k = 0; k < 4; ++k) {
      std::vector<uint8_t> f = good;
      f[lastIdat->at + 8 + lastIdat->length - 4 + size_t(k)] ^= uint8_t(1 << k);
      mendCrc(f, *lastIdat);
      add("Adler-32 byte " + std::to_string(k) + " broken", f);
    }
  // Each chunk's CRC broken.
  for (const Chunk& c : chunks) {
    std::vector<uint8_t> f = good;
    f[c.at + 8 + c.length] ^= 0x40;
    add(c.type + " CRC broken", f);
  }
  // Cut at every chunk's start and end and in between.
  for (const Chunk& c : chunks)
    for (size_t keep : {c.at, c.at + 4, c.at + 8, c.at + 8 + c.length / 2, c.at + 8 + c.length, c.at + 11 + c.length})
      if (keep < good.size()) add("cut to " + std::to_string(keep), std::vector<uint8_t>(good.begin(), good.begin() + long(keep)));
  // Chunk lengths changed, the CRC left or made good over the new length where it fits.
  for (const Chunk& c : chunks)
    for (int64_t delta : {-4, -1, 1, 4, 1 << 20}) {
      int64_t length = int64_t(c.length) + delta;
      if (length < 0) continue;
      std::vector<uint8_t> f = good;
      putBe32(f, c.at, uint32_t(length));
      add(c.type + " length " + std::to_string(length), f);
      if (c.at + 12 + size_t(length) <= f.size()) {
        mendCrc(f, Chunk{c.at, uint32_t(length), c.type});
        add(c.type + " length " + std::to_string(length) + ", CRC mended", f);
      }
    }
  for (const Chunk& c : chunks) {
    std::vector<uint8_t> f = good;
    putBe32(f, c.at, 0xFFFFFFFFu);
    add(c.type + " length 2^32-1", f);
  }
  // Bytes after the end of the zlib stream, and the stream split by another chunk.
  if (lastIdat) {
    std::vector<uint8_t> f = good;
    size_t end = lastIdat->at + 8 + lastIdat->length;
    f.insert(f.begin() + long(end), {0, 0, 0, 0});
    putBe32(f, lastIdat->at, lastIdat->length + 4);
    mendCrc(f, Chunk{lastIdat->at, lastIdat->length + 4, "IDAT"});
    add("bytes after the zlib stream", f);
  }
  return all;
}

std::string verdictText(const Verdict& v) { return v.read ? "read" : "refused (" + v.message + ")"; }

// The refusals libpng lets pass with a warning, where the files are damaged all the same:
// image data that inflates past the picture's rows, or goes on after its zlib stream.
bool deliberatelyStricter(const std::string& message) {
  return message.find("inflates to more than the picture's rows hold") != std::string::npos ||
         message.find("after the end of its zlib stream") != std::string::npos;
}

TEST(PngMutants, JudgedAsLibpngJudgesThem) {
  const Base bases[] = {
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, 0, false, Z_DEFAULT_STRATEGY},
      {"palette4-interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, 0, true, Z_DEFAULT_STRATEGY},
      {"grey16-split", PNG_COLOR_TYPE_GRAY, 16, false, 700, false, Z_DEFAULT_STRATEGY},
      {"rgba8-interlaced-fixed-codes", PNG_COLOR_TYPE_RGBA, 8, true, 0, true, Z_FIXED},
      {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, 0, false, Z_DEFAULT_STRATEGY},
      {"grey-alpha16-split", PNG_COLOR_TYPE_GA, 16, true, 2000, true, Z_DEFAULT_STRATEGY},
      {"palette2-stored", PNG_COLOR_TYPE_PALETTE, 2, false, 0, false, -1},
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> goods;
  for (const Base& b : bases) goods.emplace_back(b.name, written(b));
  goods.emplace_back("example interface.png", example("interface.png"));
  goods.emplace_back("example splash.png", example("splash.png"));
  size_t total = 0, refused = 0, stricter = 0;
  uint32_t seed = 1;
  for (const auto& [name, good] : goods) {
    ASSERT_GT(good.size(), 100u) << name;
    // The valid pictures first: the same pixels as libpng's.
    Verdict mine = ours(good), reference = libpngReads(good);
    ASSERT_TRUE(mine.read) << name << ": " << mine.message;
    ASSERT_TRUE(reference.read) << name << ": " << reference.message;
    ASSERT_TRUE(mine.rgb == reference.rgb) << name;
    for (const Mutant& m : mutantsOf(good, seed++)) {
      ++total;
      mine = ours(m.file);
      reference = libpngReads(m.file);
      refused += !mine.read;
      std::string where = name + ", " + m.what + ": ours " + verdictText(mine) + ", libpng " + verdictText(reference);
      if (!mine.read) {
        EXPECT_TRUE(mine.message.rfind("PNG cannot be read: ", 0) == 0 || mine.message.rfind("the picture is ", 0) == 0)
            << where;
      }
      if (mine.read && reference.read) {
        EXPECT_TRUE(mine.rgb == reference.rgb) << where;
      } else if (mine.read != reference.read) {
        bool allowed = !mine.read && deliberatelyStricter(mine.message);
        stricter += allowed;
        EXPECT_TRUE(allowed) << where;
      }
    }
  }
  std::printf("%zu mutants of %zu pictures: %zu refused, %zu of them by checks libpng only warns about\n", total,
              goods.size(), refused, stricter);
}

// --- zlib bombs ---

struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  void put(uint32_t value, int n) {  // lowest bit first
    bits |= value << count;
    count += n;
    while (count >= 8) bytes.push_back(uint8_t(bits)), bits >>= 8, count -= 8;
  }
  void code(uint32_t value, int n) {  // a Huffman code, highest bit first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1, 1);
  }
  void flush() {
    if (count) bytes.push_back(uint8_t(bits));
    bits = 0, count = 0;
  }
};

// A zlib stream of one dynamic block: a zero, then `matches` copies of the 258 bytes
// before, 2 bits each. Its literal code has three symbols: 285 (length 258) of 1 bit,
// 0 and 256 (the end) of 2; the distance code one, of 1 bit. The checksum is left 0.
std::vector<uint8_t> zeroBomb(uint64_t matches) {
  BitWriter w;
  w.bytes = {0x78, 0xDA};
  w.put(1, 1);   // the last block
  w.put(2, 2);   // dynamic codes
  w.put(29, 5);  // 286 literal and length codes
  w.put(0, 5);   // 1 distance code
  w.put(14, 4);  // 18 code length codes
  // Code lengths in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18 gets 1 bit,
  // 1 and 2 get 2 (codes: 18 0, 1 10, 2 11).
  const uint8_t lengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
  for (uint8_t l : lengths) w.put(l, 3);
  auto zeros = [&](int n) {  // code 18: 11 to 138 zeros
    w.code(0, 1);
    w.put(uint32_t(n - 11), 7);
  };
  w.code(3, 2);  // symbol 0: length 2
  zeros(138), zeros(117);  // 1 to 255
  w.code(3, 2);  // 256: length 2
  zeros(28);     // 257 to 284
  w.code(2, 2);  // 285: length 1
  w.code(2, 2);  // distance 0: length 1
  // Literal codes: 285 is 0, 0 is 10, 256 is 11; the distance code is 0.
  w.code(2, 2);  // the zero
  for (uint64_t i = 0; i < matches; ++i) w.code(0, 2);
  w.code(3, 2);  // the end
  w.flush();
  for (int k = 0; k < 4; ++k) w.bytes.push_back(0);
  return w.bytes;
}

std::vector<uint8_t> pngAround(const std::vector<uint8_t>& stream, uint32_t width, uint32_t height, size_t idatBytes) {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const uint8_t* data, size_t n) {
    size_t at = f.size();
    f.resize(at + 12 + n);
    putBe32(f, at, uint32_t(n));
    std::memcpy(&f[at + 4], type, 4);
    if (n) std::memcpy(&f[at + 8], data, n);
    mendCrc(f, Chunk{at, uint32_t(n), type});
  };
  uint8_t header[13] = {};
  for (int k = 0; k < 4; ++k) header[k] = uint8_t(width >> (24 - 8 * k)), header[4 + k] = uint8_t(height >> (24 - 8 * k));
  header[8] = 8, header[9] = 2;  // 8-bit RGB
  chunk("IHDR", header, 13);
  for (size_t at = 0; at < stream.size(); at += idatBytes)
    chunk("IDAT", stream.data() + at, std::min(idatBytes, stream.size() - at));
  chunk("IEND", nullptr, 0);
  return f;
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(PngMutants, BombsAreRefusedInBoundedMemory) {
  // 1 GiB behind an 800 x 600 header (its rows need 1 440 600 bytes), in a file of about
  // 1 MiB: in one chunk, and split into 8 KiB chunks as encoders write them.
  std::vector<uint8_t> gib = zeroBomb((uint64_t(1) << 30) / 258);
  long before = peakKilobytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* message;
  };
  const Case cases[] = {
      {"1 GiB in one IDAT", pngAround(gib, 800, 600, gib.size()),
       "PNG cannot be read: the image data inflates to more than the picture's rows hold"},
      {"1 GiB in 8 KiB IDATs", pngAround(gib, 800, 600, 8192),
       "PNG cannot be read: the image data inflates to more than the picture's rows hold"},
      // A little more than the rows need.
      {"just past the rows", pngAround(zeroBomb((1440600 - 1) / 258 + 1), 800, 600, 8192),
       "PNG cannot be read: the image data inflates to more than the picture's rows hold"},
      // Behind a header of another size, nothing is inflated.
      {"1 GiB behind 65535 x 65535", pngAround(gib, 65535, 65535, 8192), "the picture is 65535 x 65535; it must be 800 x 600"},
  };
  for (const Case& c : cases) {
    EXPECT_LT(c.file.size(), size_t(1100000)) << c.what;
    Verdict v = ours(c.file);
    EXPECT_FALSE(v.read) << c.what;
    EXPECT_EQ(v.message, c.message) << c.what;
  }
  // A reader that inflated the whole of it would have needed a gigabyte.
  EXPECT_LT(peakKilobytes() - before, 64L * 1024) << "kilobytes more at the peak";
}

}  // namespace
