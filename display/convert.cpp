// Conversion of Color rows into the display's pixel format. One converter per format,
// chosen once when the display opens. Each writes exactly count pixels: packed steps for
// the bulk of the row, then a pixel-by-pixel tail with the same result. Reductions to 5
// or 6 bits drop the low bits: no rounding, no dithering.
#include "display/convert.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Finds a pixel format by its bit count and channel masks and returns a function that converts
// rows of 0xRRGGBB values into it. pickConverter searches pixelFormats and passes the matching
// index to fastConverter, which chooses by what the processor supports; referenceConverter returns
// the plain per-pixel version for the same index. The vector and word loops take whole groups of
// pixels and leave the remainder to the tail functions. The converters keep no state between
// calls.
#define QUORVEL_X86 1
#endif

// The position in this table is the index into referenceConverters and both fast tables, so a
// reordering or a new format has to be made in all of them together.
const PixelFormatEntry pixelFormats[pixelFormatCount] = {
    {"xrgb8888", 32, 0xFF0000, 0xFF00, 0xFF},
    {"xbgr8888", 32, 0xFF, 0xFF00, 0xFF0000},
    {"bgr24", 24, 0xFF0000, 0xFF00, 0xFF},
    {"rgb24", 24, 0xFF, 0xFF00, 0xFF0000},
    {"rgb565", 16, 0xF800, 0x7E0, 0x1F},
    {"bgr565", 16, 0x1F, 0x7E0, 0xF800},
    {"rgb555", 16, 0x7C00, 0x3E0, 0x1F},
    {"bgr555", 16, 0x1F, 0x3E0, 0x7C00},
};

namespace {

// One pixel of each format.
inline uint32_t toXbgr8888(uint32_t p) { return (p & 0xFF) << 16 | (p & 0xFF00) | ((p >> 16) & 0xFF); }
// Each channel keeps its top bits: 0xFF8040 gives red 0x1F, green 0x20 and blue 0x08, which join
// to 0xFC08.
inline uint32_t toRgb565(uint32_t p) { return ((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F); }
inline uint32_t toBgr565(uint32_t p) { return ((p >> 3) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 19) & 0x1F); }
// Green is shifted by 11 instead of 10, because it keeps five bits here and so loses one more low
// bit.
inline uint32_t toRgb555(uint32_t p) { return ((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F); }
inline uint32_t toBgr555(uint32_t p) { return ((p >> 3) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 19) & 0x1F); }

// Writing byte by byte puts the low byte first whatever the host's byte order, and needs no
// alignment of d.
inline void store16(uint8_t* d, uint32_t v) {
  d[0] = uint8_t(v);
  d[1] = uint8_t(v >> 8);
}
inline void store32(uint8_t* d, uint32_t v) {
  d[0] = uint8_t(v);
  d[1] = uint8_t(v >> 8);
  d[2] = uint8_t(v >> 16);
  d[3] = uint8_t(v >> 24);
}

// The tails, also the reference forms.

void tailXbgr8888(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) store32(d + 4 * i, toXbgr8888(s[i]));
}
// The source's top byte is dropped, and blue, the lowest byte, is stored first.
void tailBgr24(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    d[3 * i] = uint8_t(s[i]);
    d[3 * i + 1] = uint8_t(s[i] >> 8);
    d[3 * i + 2] = uint8_t(s[i] >> 16);
  }
}
void tailRgb24(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    d[3 * i] = uint8_t(s[i] >> 16);
    d[3 * i + 1] = uint8_t(s[i] >> 8);
    d[3 * i + 2] = uint8_t(s[i]);
  }
}
void tailRgb565(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) store16(d + 2 * i, toRgb565(s[i]));
}
void tailBgr565(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) store16(d + 2 * i, toBgr565(s[i]));
}
void tailRgb555(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) store16(d + 2 * i, toRgb555(s[i]));
}
void tailBgr555(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) store16(d + 2 * i, toBgr555(s[i]));
}
// Source and destination layouts agree, so the row is copied whole, top byte included; toXbgr8888
// by contrast clears that byte.
void copyXrgb8888(const uint32_t* s, uint8_t* d, int32_t n) { std::memcpy(d, s, size_t(n) * 4); }

#if QUORVEL_X86

// Unaligned load, as a row may start at any pixel and the loops step on from there.
inline __m128i load4(const uint32_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
inline void storeBytes16(uint8_t* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }
inline __m128i mask(uint32_t m) { return _mm_set1_epi32(int32_t(m)); }

void convertXbgr8888(const uint32_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p = load4(s + i);
    // Red and blue trade places while green stays: 0x112233 becomes 0x332211. The masks also clear
    // the top byte, as in toXbgr8888.
    __m128i v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, mask(0xFF)), 16), _mm_and_si128(p, mask(0xFF00))),
                             _mm_and_si128(_mm_srli_epi32(p, 16), mask(0xFF)));
    storeBytes16(d + 4 * i, v);
  }
  tailXbgr8888(s + i, d + 4 * i, n - i);
}

// 16-bit formats, 8 pixels a step: the channels are masked into place in 32-bit lanes,
// then the lanes are packed to 16 bits. Signed packing saturates, so 5-6-5 values
// (up to 0xFFFF) are moved into the signed range and back.
template <int rShiftRight, uint32_t rMask, int gShiftRight, uint32_t gMask, int bShiftLeft, int bShiftRight, uint32_t bMask>
inline __m128i pack16Lanes(__m128i p) {
  // Shifting before masking drops the low bits of the channel. For rgb565 red moves from bits
  // 16..23 to 8..15, and 0xF800 then keeps its top five.
  __m128i r = _mm_and_si128(_mm_srli_epi32(p, rShiftRight), mask(rMask));
  __m128i g = _mm_and_si128(_mm_srli_epi32(p, gShiftRight), mask(gMask));
  // Blue starts in the lowest byte, so it moves up for the bgr formats and down for the rgb ones.
  // A bShiftLeft of 0 selects the right shift: bgr565 shifts left by 8, rgb565 right by 3.
  __m128i b = bShiftLeft ? _mm_slli_epi32(p, bShiftLeft) : _mm_srli_epi32(p, bShiftRight);
  b = _mm_and_si128(b, mask(bMask));
  return _mm_or_si128(_mm_or_si128(r, g), b);
}

// Defines two converters per format, the second with Unsigned added to its name. In the first,
// sixBitGreen selects the bias: 0xFFFF less 0x8000 is 0x7FFF, which signed packing keeps, and the
// XOR restores 0xFFFF. The 5-5-5 values reach at most 0x7FFF and pack directly. The Unsigned
// version uses an SSE4.1 instruction, so it may be called only after a check that the processor
// has it.
#define QUORVEL_CONVERT16(name, tail, sixBitGreen, ...)                                   \
  void name(const uint32_t* s, uint8_t* d, int32_t n) {                                   \
    int32_t i = 0;                                                                        \
    const __m128i bias = mask(0x8000);                                                    \
    const __m128i bias16 = _mm_set1_epi16(int16_t(0x8000));                               \
    for (; i + 8 <= n; i += 8) {                                                          \
      __m128i a = pack16Lanes<__VA_ARGS__>(load4(s + i));                                 \
      __m128i b = pack16Lanes<__VA_ARGS__>(load4(s + i + 4));                             \
      __m128i packed;                                                                     \
      if (sixBitGreen) {                                                                  \
        packed = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias)), bias16); \
      } else {                                                                            \
        packed = _mm_packs_epi32(a, b);                                                   \
      }                                                                                   \
      storeBytes16(d + 2 * i, packed);                                                    \
    }                                                                                     \
    tail(s + i, d + 2 * i, n - i);                                                        \
  }                                                                                       \
  /* With unsigned packing the 5-6-5 values need no detour through the signed range. */  \
  __attribute__((target("sse4.1"))) void name##Unsigned(const uint32_t* s, uint8_t* d, int32_t n) { \
    int32_t i = 0;                                                                        \
    for (; i + 16 <= n; i += 16) {                                                        \
      __m128i a = pack16Lanes<__VA_ARGS__>(load4(s + i));                                 \
      __m128i b = pack16Lanes<__VA_ARGS__>(load4(s + i + 4));                             \
      __m128i c = pack16Lanes<__VA_ARGS__>(load4(s + i + 8));                             \
      __m128i e = pack16Lanes<__VA_ARGS__>(load4(s + i + 12));                            \
      storeBytes16(d + 2 * i, _mm_packus_epi32(a, b));                                    \
      storeBytes16(d + 2 * i + 16, _mm_packus_epi32(c, e));                               \
    }                                                                                     \
    tail(s + i, d + 2 * i, n - i);                                                        \
  }

// Red or blue from bits 19..23 or 3..7 into the field; green from bits 10..15 or 11..15.
QUORVEL_CONVERT16(convertRgb565, tailRgb565, true, 8, 0xF800, 5, 0x7E0, 0, 3, 0x1F)
QUORVEL_CONVERT16(convertBgr565, tailBgr565, true, 19, 0x1F, 5, 0x7E0, 8, 0, 0xF800)
QUORVEL_CONVERT16(convertRgb555, tailRgb555, false, 9, 0x7C00, 6, 0x3E0, 0, 3, 0x1F)
QUORVEL_CONVERT16(convertBgr555, tailBgr555, false, 19, 0x1F, 6, 0x3E0, 7, 0, 0x7C00)
#undef QUORVEL_CONVERT16

// 24-bit formats, 16 pixels a step: each group of 4 pixels is shuffled into 12 bytes,
// and the four groups are joined into three 16-byte stores.
template <bool redFirst>
__attribute__((target("ssse3"))) void convert24Shuffled(const uint32_t* s, uint8_t* d, int32_t n) {
  // Each index names the source byte for that position, skipping every pixel's top byte. The -1
  // entries write zeros into the last four bytes, which the ORs below rely on when they join
  // neighbouring groups.
  const __m128i order = redFirst ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                                 : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t i = 0;
  // Sixteen pixels make exactly 48 bytes, three full stores, so nothing is written beyond the
  // pixels converted.
  for (; i + 16 <= n; i += 16) {
    __m128i g0 = _mm_shuffle_epi8(load4(s + i), order);
    __m128i g1 = _mm_shuffle_epi8(load4(s + i + 4), order);
    __m128i g2 = _mm_shuffle_epi8(load4(s + i + 8), order);
    __m128i g3 = _mm_shuffle_epi8(load4(s + i + 12), order);
    // The 12 bytes of g0 are followed by the first 4 of g1.
    storeBytes16(d + 3 * i, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
    // The remaining 8 bytes of g1 come first, then the first 8 of g2.
    storeBytes16(d + 3 * i + 16, _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(g2, 8)));
    // The last 4 bytes of g2 are followed by all 12 of g3, which completes the 48.
    storeBytes16(d + 3 * i + 32, _mm_or_si128(_mm_srli_si128(g2, 8), _mm_slli_si128(g3, 4)));
  }
  // The tail must use the same byte order as the shuffle, so both depend on redFirst.
  if (redFirst)
    tailRgb24(s + i, d + 3 * i, n - i);
  else
    tailBgr24(s + i, d + 3 * i, n - i);
}

#endif

// 24-bit without byte shuffles: 4 pixels packed into three 32-bit words.
void convertBgr24Words(const uint32_t* s, uint8_t* d, int32_t n) {
  // Four pixels of three bytes fill three words exactly. This form needs no special instructions,
  // so it also serves x86 processors without SSSE3.
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t p0 = s[i], p1 = s[i + 1], p2 = s[i + 2], p3 = s[i + 3];
    // All of p0 and the low byte of p1; the shift by 24 pushes the rest of p1 out of the word.
    store32(d + 3 * i, (p0 & 0xFFFFFF) | p1 << 24);
    // The upper two colour bytes of p1, then the lower two of p2.
    store32(d + 3 * i + 4, ((p1 >> 8) & 0xFFFF) | p2 << 16);
    // The last colour byte of p2, then the three of p3, whose top byte is shifted out.
    store32(d + 3 * i + 8, ((p2 >> 16) & 0xFF) | p3 << 8);
  }
  tailBgr24(s + i, d + 3 * i, n - i);
}

inline uint32_t swapRedBlue(uint32_t p) { return toXbgr8888(p); }

void convertRgb24Words(const uint32_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // With red and blue exchanged first, the same word packing as in convertBgr24Words yields
    // bytes in the order R, G, B.
    uint32_t p0 = swapRedBlue(s[i]), p1 = swapRedBlue(s[i + 1]), p2 = swapRedBlue(s[i + 2]), p3 = swapRedBlue(s[i + 3]);
    store32(d + 3 * i, (p0 & 0xFFFFFF) | p1 << 24);
    store32(d + 3 * i + 4, ((p1 >> 8) & 0xFFFF) | p2 << 16);
    store32(d + 3 * i + 8, ((p2 >> 16) & 0xFF) | p3 << 8);
  }
  // The tail gets the original pixels, not swapped ones, because tailRgb24 does its own
  // reordering.
  tailRgb24(s + i, d + 3 * i, n - i);
}

// Same order as pixelFormats; the tail functions serve here as complete converters, run over the
// whole row.
const PixelConverter referenceConverters[pixelFormatCount] = {
    copyXrgb8888, tailXbgr8888, tailBgr24, tailRgb24, tailRgb565, tailBgr565, tailRgb555, tailBgr555,
};

// Expects an index already within 0..pixelFormatCount - 1; pickConverter guarantees that by
// passing its loop counter.
PixelConverter fastConverter(int32_t index) {
#if QUORVEL_X86
  // The processor is asked at run time, since the functions with a target attribute are compiled
  // in even where their instructions may be lacking.
  bool shuffles = __builtin_cpu_supports("ssse3");
  bool unsignedPacking = __builtin_cpu_supports("sse4.1");
  const PixelConverter fast[pixelFormatCount] = {
      copyXrgb8888,
      convertXbgr8888,
      shuffles ? convert24Shuffled<false> : convertBgr24Words,
      shuffles ? convert24Shuffled<true> : convertRgb24Words,
      unsignedPacking ? convertRgb565Unsigned : convertRgb565,
      unsignedPacking ? convertBgr565Unsigned : convertBgr565,
      unsignedPacking ? convertRgb555Unsigned : convertRgb555,
      unsignedPacking ? convertBgr555Unsigned : convertBgr555,
  };
  return fast[index];
#else
  // Without the x86 intrinsics only the 24-bit formats have a grouped loop; the others run pixel
  // by pixel or as a plain copy.
  const PixelConverter fast[pixelFormatCount] = {
      copyXrgb8888, tailXbgr8888, convertBgr24Words, convertRgb24Words, tailRgb565, tailBgr565, tailRgb555, tailBgr555,
  };
  return fast[index];
#endif
}

}  // namespace

// All four values must match exactly. The bit count is needed besides the masks because xrgb8888
// and bgr24 have the same masks, as do xbgr8888 and rgb24. A format outside the table gives null,
// which the caller has to check.
PixelConverter pickConverter(int32_t bitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  for (int32_t i = 0; i < pixelFormatCount; ++i) {
    const PixelFormatEntry& f = pixelFormats[i];
    if (f.bitCount == bitCount && f.redMask == redMask && f.greenMask == greenMask && f.blueMask == blueMask)
      return fastConverter(i);
  }
  return nullptr;
}

PixelConverter referenceConverter(int32_t formatIndex) {
  // The index comes from the caller, so it is checked before the table is read; out of range gives
  // null.
  if (formatIndex < 0 || formatIndex >= pixelFormatCount) return nullptr;
  return referenceConverters[formatIndex];
}
