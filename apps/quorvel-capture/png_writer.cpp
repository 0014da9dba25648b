// PNG writer: each row filtered (none, sub or up, whichever leaves the smallest bytes), then
// compressed with a small deflate of our own (LZ77 over a 32 KiB window, the fixed Huffman
// codes) inside a zlib stream. No library is needed, so the tool builds the same everywhere.
#include "apps/quorvel-capture/png_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/crc32.h"

namespace {

// Highest byte first, as PNG and the zlib checksum need it: 0x01020304 goes out as 1, 2, 3, 4.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

// Bits go out least significant first; Huffman codes are stored reversed to match.
struct BitWriter {
  std::vector<uint8_t>& out;
  // The low `count` bits wait for output; between calls count is below 8.
  uint32_t buffer;
  int32_t count;
};

// value must have no bits set above `bits`, or they would spill into what follows. With at most 7
// bits waiting and 13 added, the 32-bit buffer has room.
void putBits(BitWriter& w, uint32_t value, int32_t bits) {
  w.buffer |= value << w.count;
  w.count += bits;
  while (w.count >= 8) {
    w.out.push_back(uint8_t(w.buffer));
    w.buffer >>= 8;
    w.count -= 8;
  }
}

void putCode(BitWriter& w, uint32_t code, int32_t bits) {
  uint32_t reversed = 0;
  // Mirrors the code: the 7-bit code 0000001 is handed on as 1000000, so its top bit leaves first.
  for (int32_t i = 0; i < bits; ++i) reversed |= ((code >> i) & 1) << (bits - 1 - i);
  putBits(w, reversed, bits);
}

// The fixed literal/length code: 0..143 in 8 bits, 144..255 in 9, 256..279 in 7, 280..287 in 8.
void putSymbol(BitWriter& w, uint32_t symbol) {
  if (symbol < 144) putCode(w, 0x30 + symbol, 8);
  else if (symbol < 256) putCode(w, 0x190 + symbol - 144, 9);
  else if (symbol < 280) putCode(w, symbol - 256, 7);
  else putCode(w, 0xC0 + symbol - 280, 8);
}

// A length is sent as the nearest base at or below it plus extra bits: 12 is base 11 (entry 8,
// symbol 265) with the value 1 in one extra bit.
constexpr uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: 100 is base 97 (entry 13) with the value 3 in five extra bits.
constexpr uint16_t distanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// length must be 3 to 258 and distance 1 to 32768; a smaller value would carry the searches below
// past the front of the tables.
void putMatch(BitWriter& w, uint32_t length, uint32_t distance) {
  int32_t l = 28;
  while (lengthBase[l] > length) --l;
  putSymbol(w, uint32_t(257 + l));
  putBits(w, length - lengthBase[l], lengthExtra[l]);
  int32_t d = 29;
  while (distanceBase[d] > distance) --d;
  // The distance code is a Huffman code and goes out reversed; the extra bits after it are a plain
  // number and do not.
  putCode(w, uint32_t(d), 5);
  putBits(w, distance - distanceBase[d], distanceExtra[d]);
}

constexpr uint32_t windowSize = 32768;
constexpr uint32_t minMatch = 3;
constexpr uint32_t maxMatch = 258;
constexpr int32_t hashBits = 15;
constexpr int32_t chainLimit = 32;  // candidates tried per position: plenty for frames

// Different triples can share a hash, so a candidate's bytes are still compared. p needs three
// readable bytes.
uint32_t hash3(const uint8_t* p) { return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << hashBits) - 1); }

// One deflate block with the fixed codes, greedy longest matches.
void deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  BitWriter w{out, 0, 0};
  putBits(w, 1, 1);  // the last block
  putBits(w, 1, 2);  // fixed Huffman codes
  // head holds the newest position of each hash, and previous, indexed by position modulo the
  // window, the one before it; -1 ends a chain.
  std::vector<int32_t> head(size_t(1) << hashBits, -1);
  std::vector<int32_t> previous(windowSize, -1);
  size_t n = in.size();
  auto insert = [&](size_t at) {
    if (at + minMatch > n) return;
    uint32_t h = hash3(&in[at]);
    previous[at % windowSize] = head[h];
    head[h] = int32_t(at);
  };
  size_t i = 0;
  while (i < n) {
    uint32_t bestLength = 0, bestDistance = 0;
    if (i + minMatch <= n) {
      // Looked up before position i is inserted, so the distance is at least 1.
      int32_t candidate = head[hash3(&in[i])];
      // Keeps the comparison inside the input. A match may overlap its own source: ten equal bytes
      // become one literal and a match of length 9 at distance 1.
      uint32_t most = n - i < maxMatch ? uint32_t(n - i) : maxMatch;
      for (int32_t tries = 0; candidate >= 0 && tries < chainLimit; ++tries) {
        size_t distance = i - size_t(candidate);
        if (distance > windowSize - 1) break;
        uint32_t length = 0;
        while (length < most && in[size_t(candidate) + length] == in[i + length]) ++length;
        // Strictly longer, so among equal lengths the nearest one stays, which never needs more
        // distance bits.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = uint32_t(distance);
          if (length == most) break;
        }
        int32_t next = previous[size_t(candidate) % windowSize];
        if (next >= candidate) break;  // the slot was taken by a newer position
        candidate = next;
      }
    }
    if (bestLength >= minMatch) {
      putMatch(w, bestLength, bestDistance);
      // Each position inside the match is entered too, so that later matches can start there.
      for (uint32_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      putSymbol(w, in[i]);
      insert(i);
      ++i;
    }
  }
  putSymbol(w, 256);  // end of block
  // Fewer than 8 bits are left; the unused high bits of this last byte are zero.
  if (w.count > 0) out.push_back(uint8_t(w.buffer));
}

// Rows with the filter byte in front: none (0), sub (1) or up (2), chosen per row by the
// smallest sum of the filtered bytes taken as signed values.
std::vector<uint8_t> filterRows(const uint8_t* rgb, int32_t width, int32_t height) {
  size_t stride = size_t(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (stride + 1));
  std::vector<uint8_t> candidates[3];
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgb + size_t(y) * stride;
    const uint8_t* above = y > 0 ? row - stride : nullptr;
    uint64_t best = ~uint64_t(0);
    int32_t bestFilter = 0;
    for (int32_t f = 0; f < 3; ++f) {
      std::vector<uint8_t>& c = candidates[f];
      c.resize(stride);
      uint64_t cost = 0;
      for (size_t x = 0; x < stride; ++x) {
        // Three bytes back is the same colour channel of the pixel to the left.
        uint8_t left = x >= 3 ? row[x - 3] : 0;
        uint8_t up = above ? above[x] : 0;
        // The difference wraps modulo 256: 10 - 12 is stored as 254 and costs 2, being -2 as a
        // signed byte.
        uint8_t v = uint8_t(row[x] - (f == 1 ? left : f == 2 ? up : 0));
        c[x] = v;
        cost += uint64_t(std::abs(int32_t(int8_t(v))));
      }
      // On a tie the lower filter number stays, so the first row, which has no row above, never
      // takes filter 2.
      if (cost < best) {
        best = cost;
        bestFilter = f;
      }
    }
    raw.push_back(uint8_t(bestFilter));
    raw.insert(raw.end(), candidates[bestFilter].begin(), candidates[bestFilter].end());
  }
  return raw;
}

}  // namespace

bool writePng(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
  std::vector<uint8_t> raw = filterRows(rgb, width, height);
  std::vector<uint8_t> z = {0x78, 0x01};
  deflate(raw, z);
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, b << 16 | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, uint32_t(width));
  put32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  int saved = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  // A picture cut short is no picture; a device or pipe is left alone.
  struct stat info;
  if (!ok && stat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
  errno = saved;
  return ok;
}
