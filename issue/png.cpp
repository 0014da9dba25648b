// Reading PNG files, one reader on every build (the native programs, the browser's and
// Windows'), so that all of them take and refuse the same files: the chunks with their
// CRCs, the zlib stream (inflate.cpp) with its checksum, the five row filters and Adam7
// interlacing, every colour type and depth, turned into 8-bit red, green and blue: low
// depths widened by repeating their bits, 16-bit values scaled with rounding, palette
// indices looked up (an index past the palette is black), transparency dropped, no gamma
// applied. Ancillary chunks are skipped unread, as their CRCs are: none changes the pixels.
#include <cstring>
#include <vector>

#include "issue/inflate.h"
#include "issue/picture.h"
#include "platform/crc32.h"

namespace {

uint32_t bigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint8_t paeth(int32_t a, int32_t b, int32_t c) {
  int32_t p = a + b - c;
  int32_t pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filter of each row of one (sub)image in place; false for an unknown filter.
bool unfilter(uint8_t* data, size_t rows, size_t rowBytes, size_t pixelBytes) {
  std::vector<uint8_t> zero(rowBytes, 0);
  const uint8_t* previous = zero.data();
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* row = data + y * (rowBytes + 1);
    uint8_t filter = row[0];
    uint8_t* p = row + 1;
    for (size_t x = 0; x < rowBytes; ++x) {
      int32_t a = x >= pixelBytes ? p[x - pixelBytes] : 0;
      int32_t b = previous[x];
      int32_t c = x >= pixelBytes ? previous[x - pixelBytes] : 0;
      switch (filter) {
        case 0: break;
        case 1: p[x] = uint8_t(p[x] + a); break;
        case 2: p[x] = uint8_t(p[x] + b); break;
        case 3: p[x] = uint8_t(p[x] + ((a + b) >> 1)); break;
        case 4: p[x] = uint8_t(p[x] + paeth(a, b, c)); break;
        default: return false;
      }
    }
    previous = p;
  }
  return true;
}

struct PngHeader {
  uint32_t width, height;
  int32_t depth, colourType, interlace;
  int32_t channels;
  uint8_t palette[256 * 3];  // entries past the file's are black
};

// Sample i (0-based) of a row, at the file's depth.
uint32_t sampleAt(const uint8_t* row, size_t i, int32_t depth) {
  if (depth == 8) return row[i];
  if (depth == 16) return uint32_t(row[2 * i]) << 8 | row[2 * i + 1];
  size_t bit = i * size_t(depth);
  return (row[bit / 8] >> (8 - depth - int32_t(bit % 8))) & ((1u << depth) - 1);
}

// A sample as 8 bits: low depths widened (1 bit 0 or 255, 2 bits times 0x55, 4 bits times
// 0x11), 16 bits scaled with rounding to nearest.
uint8_t eightBits(uint32_t v, int32_t depth) {
  switch (depth) {
    case 1: return uint8_t(v * 255);
    case 2: return uint8_t(v * 0x55);
    case 4: return uint8_t(v * 0x11);
    case 16: return uint8_t((v * 255 + 32767) / 65535);
    default: return uint8_t(v);
  }
}

void putPixel(const PngHeader& h, const uint8_t* row, size_t i, uint8_t* rgb) {
  if (h.colourType == 3) {
    const uint8_t* entry = h.palette + sampleAt(row, i, h.depth) * 3;
    rgb[0] = entry[0];
    rgb[1] = entry[1];
    rgb[2] = entry[2];
    return;
  }
  size_t first = i * size_t(h.channels);
  if (h.colourType == 0 || h.colourType == 4) {
    rgb[0] = rgb[1] = rgb[2] = eightBits(sampleAt(row, first, h.depth), h.depth);
    return;
  }
  for (int32_t c = 0; c < 3; ++c) rgb[c] = eightBits(sampleAt(row, first + size_t(c), h.depth), h.depth);
}

bool fail(IssueProblems& problems, const std::string& file, const std::string& why) {
  addProblem(problems, file, 0, 0, "PNG cannot be read: " + why);
  return false;
}

// The passes of a picture: the whole of it, or the seven of Adam7.
struct Pass {
  size_t x0, y0, dx, dy;
};
const Pass whole[1] = {{0, 0, 1, 1}};
const Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

size_t passWidth(const PngHeader& h, const Pass& p) { return (h.width - p.x0 + p.dx - 1) / p.dx; }
size_t passRows(const PngHeader& h, const Pass& p) { return (h.height - p.y0 + p.dy - 1) / p.dy; }

}  // namespace

bool readPngPixels(const std::string& file, const uint8_t* bytes, size_t size, uint8_t* rgb,
                   IssueProblems& problems) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(bytes, signature, 8) != 0) return fail(problems, file, "not a PNG file");
  PngHeader h{};
  bool header = false, palette = false, end = false;
  // The image data: the IDAT chunks, one after another; none may come after another chunk.
  enum { before, inside, after } data = before;
  std::vector<uint8_t> compressed;
  for (size_t at = 8; !end;) {
    if (size - at < 12) return fail(problems, file, "the file ends inside the picture (truncated)");
    uint32_t length = bigEndian(bytes + at);
    const uint8_t* type = bytes + at + 4;
    const uint8_t* body = bytes + at + 8;
    if (!letter(type[0]) || !letter(type[1]) || !letter(type[2]) || !letter(type[3]))
      return fail(problems, file, problemText("a damaged chunk at byte %zu (its name is not four letters)", at));
    std::string name(reinterpret_cast<const char*>(type), 4);
    if (length > 0x7FFFFFFFu) return fail(problems, file, problemText("the %s chunk's length is damaged", name.c_str()));
    if (length > size - at - 12) return fail(problems, file, "the file ends inside the picture (truncated)");
    bool critical = (type[0] & 0x20) == 0;
    if (critical && crc32(type, length + 4) != bigEndian(body + length))
      return fail(problems, file, problemText("the %s chunk at byte %zu is damaged (its CRC is wrong)", name.c_str(), at));
    if (data == inside && name != "IDAT") data = after;
    if (name == "IHDR") {
      if (header || length != 13) return fail(problems, file, "a damaged header");
      h.width = bigEndian(body);
      h.height = bigEndian(body + 4);
      h.depth = body[8];
      h.colourType = body[9];
      h.interlace = body[12];
      static const int32_t channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
      h.channels = h.colourType <= 6 ? channelsOf[h.colourType] : 0;
      bool depthFits = h.colourType == 0   ? (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16)
                       : h.colourType == 3 ? (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8)
                                           : (h.depth == 8 || h.depth == 16);
      if (!h.channels || !depthFits || body[10] != 0 || body[11] != 0 || h.interlace > 1)
        return fail(problems, file, "a colour type, depth or method PNG does not have");
      if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu)
        return fail(problems, file, "a damaged header");
      header = true;
    } else if (!header) {
      return fail(problems, file, "the header is not the first chunk");
    } else if (name == "PLTE") {
      if (palette) return fail(problems, file, "two palettes");
      palette = true;
      // A suggested palette of a picture in true colour or grey is not used.
      if (h.colourType == 3 && data == before) {
        if (length == 0 || length % 3 != 0 || length > 256 * 3) return fail(problems, file, "a damaged palette");
        std::memcpy(h.palette, body, length);
      }
    } else if (name == "IDAT") {
      if (h.colourType == 3 && !palette) return fail(problems, file, "a palette picture without its palette");
      if (data == after) return fail(problems, file, "the image data is split by another chunk");
      data = inside;
      compressed.insert(compressed.end(), body, body + length);
    } else if (name == "IEND") {
      end = true;
    } else if (critical) {
      return fail(problems, file, problemText("a %s chunk, which this reader does not know and may not skip", name.c_str()));
    }
    at += size_t(length) + 12;
  }
  if (data == before) return fail(problems, file, "no image data");
  if (h.width != uint32_t(frameWidth) || h.height != uint32_t(frameHeight)) {
    addProblem(problems, file, 0, 0,
               problemText("the picture is %u x %u; it must be %d x %d", unsigned(h.width), unsigned(h.height), frameWidth,
                           frameHeight));
    return false;
  }

  const Pass* passes = h.interlace ? adam7 : whole;
  int32_t passCount = h.interlace ? 7 : 1;
  size_t bitsPerPixel = size_t(h.channels) * size_t(h.depth);
  size_t pixelBytes = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
  // What the rows need, each with its filter byte; inflating stops past it.
  size_t total = 0;
  for (int32_t p = 0; p < passCount; ++p) {
    size_t w = passWidth(h, passes[p]), rows = passRows(h, passes[p]);
    if (w && rows) total += rows * (1 + (w * bitsPerPixel + 7) / 8);
  }
  std::vector<uint8_t> raw(total);
  const char* why = "";
  if (!inflateZlib(compressed.data(), compressed.size(), raw.data(), total, &why)) return fail(problems, file, why);

  size_t offset = 0;
  for (int32_t p = 0; p < passCount; ++p) {
    size_t w = passWidth(h, passes[p]), rows = passRows(h, passes[p]);
    if (!w || !rows) continue;
    size_t rowBytes = (w * bitsPerPixel + 7) / 8;
    uint8_t* rowsData = raw.data() + offset;
    if (!unfilter(rowsData, rows, rowBytes, pixelBytes)) return fail(problems, file, "a row filter PNG does not have");
    for (size_t y = 0; y < rows; ++y) {
      const uint8_t* row = rowsData + y * (rowBytes + 1) + 1;
      size_t frameY = passes[p].y0 + y * passes[p].dy;
      for (size_t x = 0; x < w; ++x) {
        size_t frameX = passes[p].x0 + x * passes[p].dx;
        putPixel(h, row, x, rgb + (frameY * size_t(frameWidth) + frameX) * 3);
      }
    }
    offset += rows * (rowBytes + 1);
  }
  return true;
}
