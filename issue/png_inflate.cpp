// Reading PNG files without libpng, for the builds that have none (the browser's): the
// chunks, the zlib stream (inflate), the five row filters and Adam7 interlacing, every
// colour type and depth, turned into 8-bit red, green and blue exactly as the libpng reader
// (png.cpp) turns them: low depths widened by repeating their bits, 16-bit values scaled
// with rounding, palette indices looked up, transparency dropped, no gamma applied.
#include <cstring>
#include <vector>

#include "issue/picture.h"

namespace {

// --- inflate (RFC 1951) ---

struct BitReader {
  const uint8_t* bytes;
  size_t size;
  size_t position;  // next byte
  uint32_t bits;    // bits not yet used, lowest first
  // Number of unused bits held in bits. takeBits loads a byte just when it is short, so between
  // calls fewer than 8 remain, and they belong to the byte before position.
  int32_t count;
  // Set when the data runs out and not cleared afterwards, so a caller may take several values and
  // test it once before using them.
  bool overrun;
};

// Returns the next n bits, the first one read as the lowest. With n = 0 it returns 0 and reads
// nothing, which the codes without extra bits rely on. The largest n used here is 13, so with the
// bits left over the 32-bit store cannot overflow. Past the end it returns 0 and sets overrun.
uint32_t takeBits(BitReader& in, int32_t n) {
  while (in.count < n) {
    if (in.position >= in.size) {
      in.overrun = true;
      return 0;
    }
    in.bits |= uint32_t(in.bytes[in.position++]) << in.count;
    in.count += 8;
  }
  uint32_t value = in.bits & ((1u << n) - 1);
  in.bits >>= n;
  in.count -= n;
  return value;
}

// A canonical Huffman code: the number of codes of each length and the symbols in order.
struct Huffman {
  // counts[0] is kept at 0: a length of 0 marks a symbol without a code.
  uint16_t counts[16];
  uint16_t symbols[320];
};

// Sorts the symbols by code length, and by value within a length, which is the order canonical
// codes are given out in. Lengths 2, 1, 2 for symbols 0, 1, 2 give counts[1] = 1, counts[2] = 2
// and symbols 1, 0, 2.
bool buildHuffman(Huffman& code, const uint8_t* lengths, int32_t n) {
  std::memset(code.counts, 0, sizeof code.counts);
  for (int32_t i = 0; i < n; ++i) ++code.counts[lengths[i]];
  code.counts[0] = 0;
  // Codes still free at the current length; each further bit doubles them. Three codes of length 1
  // give 2 - 3 = -1 and are refused. Codes left over are accepted, because the fixed distance code
  // uses 30 of its 32; decodeSymbol returns -1 on an unused one.
  int32_t left = 1;
  for (int32_t len = 1; len < 16; ++len) {
    left = left * 2 - code.counts[len];
    if (left < 0) return false;  // more codes than the lengths allow
  }
  uint16_t offsets[16];
  offsets[1] = 0;
  for (int32_t len = 1; len < 15; ++len) offsets[len + 1] = uint16_t(offsets[len] + code.counts[len]);
  for (int32_t i = 0; i < n; ++i)
    if (lengths[i]) code.symbols[offsets[lengths[i]]++] = uint16_t(i);
  return true;
}

// Reads one bit at a time, since a Huffman code comes highest bit first, unlike the numbers
// takeBits gives. first is the lowest code of the current length and index the place of its
// symbol. With the lengths 2, 1, 2, bit 1 is no code of length 1, so first becomes 2 and index 1;
// a following 0 makes value 2, which is symbols[1], symbol 0.
int32_t decodeSymbol(BitReader& in, const Huffman& code) {
  int32_t first = 0, index = 0, value = 0;
  for (int32_t len = 1; len < 16; ++len) {
    value |= int32_t(takeBits(in, 1));
    if (in.overrun) return -1;
    int32_t count = code.counts[len];
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

// Length symbols 257 to 285 index these tables after 257 is taken off. Symbol 265 is entry 8: base
// 11 and one extra bit, so a length of 11 or 12.
const uint16_t lengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t distanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                   257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Inflates into out, which must end up exactly limit bytes long; the message says why not.
bool inflate(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out, size_t limit, const char** why) {
  BitReader in{bytes, size, 0, 0, 0, false};
  out.clear();
  out.reserve(limit);
  for (bool last = false; !last;) {
    last = takeBits(in, 1) != 0;
    uint32_t type = takeBits(in, 2);
    if (in.overrun) break;
    if (type == 0) {
      // A stored block starts on a byte boundary. The bits held are the rest of the current byte,
      // so dropping them is enough and position already points at the length.
      in.bits = 0;
      in.count = 0;
      if (in.size - in.position < 4) {
        in.overrun = true;
        break;
      }
      uint32_t length = uint32_t(in.bytes[in.position]) | uint32_t(in.bytes[in.position + 1]) << 8;
      uint32_t check = uint32_t(in.bytes[in.position + 2]) | uint32_t(in.bytes[in.position + 3]) << 8;
      in.position += 4;
      // The second number is the length with its 16 bits inverted.
      if ((length ^ 0xFFFF) != check) return *why = "a damaged stored block", false;
      if (in.size - in.position < length) {
        in.overrun = true;
        break;
      }
      if (out.size() + length > limit) return *why = "more image data than the picture holds", false;
      out.insert(out.end(), in.bytes + in.position, in.bytes + in.position + length);
      in.position += length;
      continue;
    }
    if (type == 3) return *why = "a compressed block of an unknown kind", false;
    Huffman literals, distances;
    uint8_t lengths[320];
    if (type == 1) {
      for (int32_t i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
      buildHuffman(literals, lengths, 288);
      for (int32_t i = 0; i < 30; ++i) lengths[i] = 5;
      buildHuffman(distances, lengths, 30);
    } else {
      int32_t literalCount = int32_t(takeBits(in, 5)) + 257;
      int32_t distanceCount = int32_t(takeBits(in, 5)) + 1;
      int32_t lengthCount = int32_t(takeBits(in, 4)) + 4;
      static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      // Lengths the file leaves out stay 0, meaning no code; order says which symbol each sent
      // length belongs to.
      uint8_t codeLengths[19] = {};
      for (int32_t i = 0; i < lengthCount; ++i) codeLengths[order[i]] = uint8_t(takeBits(in, 3));
      Huffman lengthCode;
      // These bounds keep the loop below inside lengths: at most 286 + 30 = 316 of its 320 entries
      // are filled.
      if (in.overrun || literalCount > 286 || distanceCount > 30 || !buildHuffman(lengthCode, codeLengths, 19))
        return *why = in.overrun ? "the data ends early" : "a damaged code table", false;
      // Literal and distance lengths are read as one run, because a repeat may begin in the first
      // set and end in the second. Symbols 0 to 15 are lengths themselves, 16 repeats the previous
      // one, and 17 and 18 write runs of zeros.
      for (int32_t i = 0; i < literalCount + distanceCount;) {
        int32_t symbol = decodeSymbol(in, lengthCode);
        if (symbol < 0) return *why = "a damaged code table", false;
        if (symbol < 16) {
          lengths[i++] = uint8_t(symbol);
          continue;
        }
        int32_t repeat = 0;
        uint8_t value = 0;
        if (symbol == 16) {
          if (i == 0) return *why = "a damaged code table", false;
          value = lengths[i - 1];
          repeat = 3 + int32_t(takeBits(in, 2));
        } else if (symbol == 17) {
          repeat = 3 + int32_t(takeBits(in, 3));
        } else {
          repeat = 11 + int32_t(takeBits(in, 7));
        }
        if (in.overrun || i + repeat > literalCount + distanceCount) return *why = "a damaged code table", false;
        while (repeat--) lengths[i++] = value;
      }
      // Symbol 256 ends a block, so a table without a code for it could not finish. literalCount
      // is at least 257, so that entry has been filled.
      if (lengths[256] == 0 || !buildHuffman(literals, lengths, literalCount) ||
          !buildHuffman(distances, lengths + literalCount, distanceCount))
        return *why = "a damaged code table", false;
    }
    for (;;) {
      int32_t symbol = decodeSymbol(in, literals);
      if (symbol < 0) return *why = in.overrun ? "the data ends early" : "a damaged code", false;
      if (symbol < 256) {
        if (out.size() >= limit) return *why = "more image data than the picture holds", false;
        out.push_back(uint8_t(symbol));
        continue;
      }
      if (symbol == 256) break;
      symbol -= 257;
      // The fixed code also has symbols 286 and 287, which stand for no length; they become 29 and
      // 30 here and would index past the tables.
      if (symbol >= 29) return *why = "a damaged code", false;
      size_t length = lengthBase[symbol] + takeBits(in, lengthExtra[symbol]);
      int32_t d = decodeSymbol(in, distances);
      if (d < 0 || d >= 30) return *why = "a damaged code", false;
      size_t distance = distanceBase[d] + takeBits(in, distanceExtra[d]);
      // This leaves just the symbol loop; the same test after it leaves the block loop, and the
      // message is set at the end.
      if (in.overrun) break;
      if (distance > out.size()) return *why = "a reference before the start of the data", false;
      if (out.size() + length > limit) return *why = "more image data than the picture holds", false;
      size_t from = out.size() - distance;
      // Copies byte by byte because the source may overlap what is being written: distance 1 and
      // length 5 repeat the last byte five times.
      for (size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
    }
    if (in.overrun) break;
  }
  if (in.overrun) return *why = "the file ends inside the picture (truncated)", false;
  if (out.size() != limit) return *why = "less image data than the picture holds", false;
  return true;
}

// --- PNG ---

uint32_t crcTable[256];

uint32_t crc32(const uint8_t* p, size_t n) {
  // Entry 1 is nonzero once the table is filled, so it tells whether the table still has to be
  // built.
  if (!crcTable[1])
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      crcTable[i] = c;
    }
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = crcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t bigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c, with ties
// going to a, then b. For 50, 60 and 52 the estimate is 58, the differences are 8, 2 and 6, and
// the result is 60. Another tie order would decode wrong pixels.
uint8_t paeth(int32_t a, int32_t b, int32_t c) {
  int32_t p = a + b - c;
  int32_t pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filter of each row of one (sub)image in place; false for an unknown filter.
bool unfilter(uint8_t* data, size_t rows, size_t rowBytes, size_t pixelBytes) {
  // The row above the first one counts as zeros. Every Adam7 pass starts afresh this way, as
  // unfilter is called once for each.
  std::vector<uint8_t> zero(rowBytes, 0);
  const uint8_t* previous = zero.data();
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* row = data + y * (rowBytes + 1);
    uint8_t filter = row[0];
    uint8_t* p = row + 1;
    for (size_t x = 0; x < rowBytes; ++x) {
      // The left neighbour is read after it was restored, so x must run upwards; previous likewise
      // needs the rows done from the top. Sums wrap at 256 through the cast, but the average is
      // taken in full width: 200 and 100 give 150.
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
  // The leftmost sample sits in the highest bits of a byte. At depth 2, sample 5 starts at bit 10:
  // byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
  return (row[bit / 8] >> (8 - depth - int32_t(bit % 8))) & ((1u << depth) - 1);
}

// A sample as 8 bits: low depths widened (1 bit 0 or 255, 2 bits times 0x55, 4 bits times
// 0x11), 16 bits scaled with rounding to nearest.
uint8_t eightBits(uint32_t v, int32_t depth) {
  switch (depth) {
    case 1: return uint8_t(v * 255);
    case 2: return uint8_t(v * 0x55);
    case 4: return uint8_t(v * 0x11);
    // Adding half the divisor rounds to nearest: 32768 gives 8388607 / 65535 = 128. The largest
    // product still fits in 32 bits.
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
  // Samples of a pixel lie side by side, with alpha last, so stepping by channels while reading
  // just the first one or three drops the alpha.
  size_t first = i * size_t(h.channels);
  if (h.colourType == 0 || h.colourType == 4) {
    rgb[0] = rgb[1] = rgb[2] = eightBits(sampleAt(row, first, h.depth), h.depth);
    return;
  }
  for (int32_t c = 0; c < 3; ++c) rgb[c] = eightBits(sampleAt(row, first + size_t(c), h.depth), h.depth);
}

bool fail(IssueProblems& problems, const std::string& file, const char* why) {
  addProblem(problems, file, 0, 0, problemText("PNG cannot be read: %s", why));
  return false;
}

}  // namespace

bool pngSupported() { return true; }

bool readPngPixels(const std::string& file, const uint8_t* bytes, size_t size, uint8_t* rgb,
                   IssueProblems& problems) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(bytes, signature, 8) != 0) return fail(problems, file, "not a PNG file");
  PngHeader h{};
  bool header = false, end = false;
  std::vector<uint8_t> compressed;
  for (size_t at = 8; !end;) {
    // A chunk takes at least 12 bytes: length, type and CRC, 4 each. at does not pass size, so the
    // subtractions here cannot wrap, whereas adding a huge length to at might.
    if (size - at < 12) return fail(problems, file, "the file ends inside the picture (truncated)");
    uint32_t length = bigEndian(bytes + at);
    if (length > size - at - 12) return fail(problems, file, "the file ends inside the picture (truncated)");
    const uint8_t* type = bytes + at + 4;
    const uint8_t* data = bytes + at + 8;
    // Bit 0x20 of the first letter is its case: capital means the picture cannot be decoded
    // without the chunk. Others are skipped, so their CRC does not matter.
    bool critical = (type[0] & 0x20) == 0;
    if (critical && crc32(type, length + 4) != bigEndian(data + length))
      return fail(problems, file, "a damaged chunk (its CRC is wrong)");
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (header || length != 13) return fail(problems, file, "a damaged header");
      h.width = bigEndian(data);
      h.height = bigEndian(data + 4);
      h.depth = data[8];
      h.colourType = data[9];
      h.interlace = data[12];
      static const int32_t channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
      // Colour types 1 and 5 do not exist; their 0 channels get them refused below.
      h.channels = h.colourType <= 6 ? channelsOf[h.colourType] : 0;
      bool depthFits = h.colourType == 0   ? (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16)
                       : h.colourType == 3 ? (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8)
                                           : (h.depth == 8 || h.depth == 16);
      if (!h.channels || !depthFits || data[10] != 0 || data[11] != 0 || h.interlace > 1)
        return fail(problems, file, "a colour type, depth or method PNG does not have");
      header = true;
    } else if (!header) {
      return fail(problems, file, "the header is not the first chunk");
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (length % 3 != 0 || length > 256 * 3) return fail(problems, file, "a damaged palette");
      std::memcpy(h.palette, data, length);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The zlib stream may be cut at any byte between chunks, so the pieces are joined before
      // inflating.
      compressed.insert(compressed.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      end = true;
    } else if (critical) {
      return fail(problems, file, "a chunk this reader does not know and may not skip");
    }
    at += size_t(length) + 12;
  }
  if (!header) return fail(problems, file, "no header");
  // Tested before any image memory is sized: total and the writes into rgb both depend on these
  // being the frame's dimensions.
  if (h.width != uint32_t(frameWidth) || h.height != uint32_t(frameHeight)) {
    addProblem(problems, file, 0, 0,
               problemText("the picture is %u x %u; it must be %d x %d", unsigned(h.width), unsigned(h.height), frameWidth,
                           frameHeight));
    return false;
  }

  // The passes of the picture: the whole of it, or the seven of Adam7.
  struct Pass {
    size_t x0, y0, dx, dy;
  };
  static const Pass whole[1] = {{0, 0, 1, 1}};
  static const Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const Pass* passes = h.interlace ? adam7 : whole;
  int32_t passCount = h.interlace ? 7 : 1;
  size_t bitsPerPixel = size_t(h.channels) * size_t(h.depth);
  // The filters reach back whole bytes, and at least one where several pixels share a byte.
  size_t pixelBytes = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
  size_t total = 0;
  for (int32_t p = 0; p < passCount; ++p) {
    // Columns of a pass, rounded up: for width 800 the second pass has (800 - 4 + 7) / 8 = 100.
    size_t w = (h.width - passes[p].x0 + passes[p].dx - 1) / passes[p].dx;
    size_t rows = (h.height - passes[p].y0 + passes[p].dy - 1) / passes[p].dy;
    // Each row carries one filter byte before its pixels, which are padded to a whole byte. An 800
    // x 600 picture of 24 bits without interlacing needs 600 * 2401 = 1440600 bytes.
    if (w && rows) total += rows * (1 + (w * bitsPerPixel + 7) / 8);
  }
  // The two header bytes must name deflate with a window of at most 32 KB, be a multiple of 31
  // when read as one number (0x789C is 31 * 996), and ask for no preset dictionary.
  if (compressed.size() < 6 || (compressed[0] & 0x0F) != 8 || (compressed[0] >> 4) > 7 ||
      ((uint32_t(compressed[0]) << 8 | compressed[1]) % 31) != 0 || (compressed[1] & 0x20))
    return fail(problems, file, "the image data is not a zlib stream");
  std::vector<uint8_t> raw;
  const char* why = "";
  if (!inflate(compressed.data() + 2, compressed.size() - 2, raw, total, &why)) return fail(problems, file, why);

  // The passes follow one another in raw, so offset must advance by the same sizes that total was
  // summed from.
  size_t offset = 0;
  for (int32_t p = 0; p < passCount; ++p) {
    size_t w = (h.width - passes[p].x0 + passes[p].dx - 1) / passes[p].dx;
    size_t rows = (h.height - passes[p].y0 + passes[p].dy - 1) / passes[p].dy;
    if (!w || !rows) continue;
    size_t rowBytes = (w * bitsPerPixel + 7) / 8;
    uint8_t* data = raw.data() + offset;
    if (!unfilter(data, rows, rowBytes, pixelBytes)) return fail(problems, file, "a row filter PNG does not have");
    for (size_t y = 0; y < rows; ++y) {
      const uint8_t* row = data + y * (rowBytes + 1) + 1;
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
