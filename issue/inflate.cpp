// Inflating zlib streams. The checks are zlib's own: the header (deflate, a window of at
// most 32 KiB, its check bits, no preset dictionary), code tables neither over-full nor
// incomplete (but for the one-code tables deflate allows), no reference further back than
// the header's window or the start of the data, and the Adler-32 checksum of what came out.
#include "issue/inflate.h"

#include <cstring>

namespace {

struct BitReader {
  const uint8_t* bytes;
  size_t size;
  size_t position;  // next byte
  uint32_t bits;    // bits not yet used, lowest first
  int32_t count;
  bool overrun;
};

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

// The bits left in the byte being read are skipped (they are fewer than 8).
void toByte(BitReader& in) {
  in.bits = 0;
  in.count = 0;
}

// A canonical Huffman code: the number of codes of each length and the symbols in order.
struct Huffman {
  uint16_t counts[16];
  uint16_t symbols[320];
};

// False for lengths that make no code: more codes than the lengths allow, or fewer, but
// for a table of a single code of one bit (or none), which the literal and distance tables
// may be and the table of code lengths may not.
bool buildHuffman(Huffman& code, const uint8_t* lengths, int32_t n, bool lengthTable) {
  std::memset(code.counts, 0, sizeof code.counts);
  for (int32_t i = 0; i < n; ++i) ++code.counts[lengths[i]];
  code.counts[0] = 0;
  int32_t left = 1, longest = 0;
  for (int32_t len = 1; len < 16; ++len) {
    left = left * 2 - code.counts[len];
    if (left < 0) return false;
    if (code.counts[len]) longest = len;
  }
  if (longest == 0) return true;  // no codes: any symbol read is refused
  if (left > 0 && (lengthTable || longest != 1)) return false;
  uint16_t offsets[16];
  offsets[1] = 0;
  for (int32_t len = 1; len < 15; ++len) offsets[len + 1] = uint16_t(offsets[len] + code.counts[len]);
  for (int32_t i = 0; i < n; ++i)
    if (lengths[i]) code.symbols[offsets[lengths[i]]++] = uint16_t(i);
  return true;
}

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

const uint16_t lengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t distanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                   257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

const char* tooMuch = "the image data inflates to more than the picture's rows hold";
const char* truncated = "the image data ends early (truncated)";

// The two tables of a block of dynamic codes.
const char* readTables(BitReader& in, Huffman& literals, Huffman& distances) {
  int32_t literalCount = int32_t(takeBits(in, 5)) + 257;
  int32_t distanceCount = int32_t(takeBits(in, 5)) + 1;
  int32_t lengthCount = int32_t(takeBits(in, 4)) + 4;
  static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t codeLengths[19] = {};
  for (int32_t i = 0; i < lengthCount; ++i) codeLengths[order[i]] = uint8_t(takeBits(in, 3));
  if (in.overrun) return truncated;
  Huffman lengthCode;
  if (literalCount > 286 || distanceCount > 30 || !buildHuffman(lengthCode, codeLengths, 19, true))
    return "a damaged code table";
  uint8_t lengths[320];
  for (int32_t i = 0; i < literalCount + distanceCount;) {
    int32_t symbol = decodeSymbol(in, lengthCode);
    if (symbol < 0) return in.overrun ? truncated : "a damaged code table";
    if (symbol < 16) {
      lengths[i++] = uint8_t(symbol);
      continue;
    }
    int32_t repeat = 0;
    uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return "a damaged code table";
      value = lengths[i - 1];
      repeat = 3 + int32_t(takeBits(in, 2));
    } else if (symbol == 17) {
      repeat = 3 + int32_t(takeBits(in, 3));
    } else {
      repeat = 11 + int32_t(takeBits(in, 7));
    }
    if (in.overrun) return truncated;
    if (i + repeat > literalCount + distanceCount) return "a damaged code table";
    while (repeat--) lengths[i++] = value;
  }
  if (lengths[256] == 0 || !buildHuffman(literals, lengths, literalCount, false) ||
      !buildHuffman(distances, lengths + literalCount, distanceCount, false))
    return "a damaged code table";
  return nullptr;
}

// The deflate blocks, into out[0, want); filled is how much of it they gave.
const char* inflateBlocks(BitReader& in, uint8_t* out, size_t want, size_t window, size_t& filled) {
  filled = 0;
  for (bool last = false; !last;) {
    last = takeBits(in, 1) != 0;
    uint32_t type = takeBits(in, 2);
    if (in.overrun) return truncated;
    if (type == 0) {
      toByte(in);
      if (in.size - in.position < 4) return truncated;
      uint32_t length = uint32_t(in.bytes[in.position]) | uint32_t(in.bytes[in.position + 1]) << 8;
      uint32_t check = uint32_t(in.bytes[in.position + 2]) | uint32_t(in.bytes[in.position + 3]) << 8;
      in.position += 4;
      if ((length ^ 0xFFFF) != check) return "a damaged stored block";
      if (length > want - filled) return tooMuch;
      if (in.size - in.position < length) return truncated;
      std::memcpy(out + filled, in.bytes + in.position, length);
      filled += length;
      in.position += length;
      continue;
    }
    if (type == 3) return "a compressed block of an unknown kind";
    Huffman literals, distances;
    if (type == 1) {
      uint8_t lengths[288];
      for (int32_t i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
      buildHuffman(literals, lengths, 288, false);
      for (int32_t i = 0; i < 32; ++i) lengths[i] = 5;  // 30 and 31 are codes that mean nothing
      buildHuffman(distances, lengths, 32, false);
    } else if (const char* why = readTables(in, literals, distances)) {
      return why;
    }
    for (;;) {
      int32_t symbol = decodeSymbol(in, literals);
      if (symbol < 0) return in.overrun ? truncated : "a damaged code";
      if (symbol < 256) {
        if (filled == want) return tooMuch;
        out[filled++] = uint8_t(symbol);
        continue;
      }
      if (symbol == 256) break;
      symbol -= 257;
      if (symbol >= 29) return "a damaged code";
      size_t length = lengthBase[symbol] + takeBits(in, lengthExtra[symbol]);
      int32_t d = decodeSymbol(in, distances);
      if (d < 0 && in.overrun) return truncated;
      if (d < 0 || d >= 30) return "a damaged code";
      size_t distance = distanceBase[d] + takeBits(in, distanceExtra[d]);
      if (in.overrun) return truncated;
      if (distance > filled) return "a reference before the start of the data";
      if (distance > window) return "a reference further back than the stream's window";
      if (length > want - filled) return tooMuch;
      for (size_t k = 0; k < length; ++k, ++filled) out[filled] = out[filled - distance];
    }
  }
  return nullptr;
}

uint32_t adler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
  while (n) {
    size_t run = n < 5552 ? n : 5552;  // the longest run whose sums cannot overflow
    n -= run;
    while (run--) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

}  // namespace

bool inflateZlib(const uint8_t* bytes, size_t size, uint8_t* out, size_t want, const char** why) {
  if (size < 2 || (bytes[0] & 0x0F) != 8 || (bytes[0] >> 4) > 7 || ((uint32_t(bytes[0]) << 8 | bytes[1]) % 31) != 0 ||
      (bytes[1] & 0x20))
    return *why = "the image data is not a zlib stream", false;
  size_t window = size_t(1) << ((bytes[0] >> 4) + 8);
  BitReader in{bytes, size, 2, 0, 0, false};
  size_t filled = 0;
  if ((*why = inflateBlocks(in, out, want, window, filled))) return false;
  if (filled != want) return *why = "the image data inflates to less than the picture's rows need", false;
  toByte(in);
  if (in.size - in.position < 4) return *why = truncated, false;
  const uint8_t* sum = in.bytes + in.position;
  if ((uint32_t(sum[0]) << 24 | uint32_t(sum[1]) << 16 | uint32_t(sum[2]) << 8 | sum[3]) != adler32(out, want))
    return *why = "the image data's checksum (Adler-32) is wrong", false;
  if (in.position + 4 != in.size) return *why = "more image data after the end of its zlib stream", false;
  return true;
}
