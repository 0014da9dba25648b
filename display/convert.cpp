// Conversion of Color rows into the display's pixel format. One converter per format,
// chosen once when the display opens. Each writes exactly count pixels: packed steps for
// the bulk of the row, then a pixel-by-pixel tail with the same result. Reductions to 5
// or 6 bits drop the low bits: no rounding, no dithering.
#include "display/convert.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Left undefined on other processors, where #if reads it as 0: the vector converters drop out and
// formsOf uses its portable table.
#define QUORVEL_X86 1
#endif

// The position in this table is the format's index everywhere: referenceConverters and both tables
// in formsOf must list their rows in the same order, or a display gets the converter of another
// format. The masks describe the pixel as a little-endian number, so red mask 0xFF0000 in bgr24
// means that red is the third byte.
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
// Each shift leaves the top bits of a channel at bit 0, then the mask cuts off the neighbour
// above. For 0xFF8040, red gives 0x1F, green 0x20 and blue 8, which join to 0xFC08.
inline uint32_t toRgb565(uint32_t p) { return ((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F); }
// The same cuts with the outer fields exchanged: 0xFF8040 becomes 0x441F.
inline uint32_t toBgr565(uint32_t p) { return ((p >> 3) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 19) & 0x1F); }
// Green loses one more bit than in 5-6-5, so bit 15 stays 0 and the result never exceeds 0x7FFF.
// The signed packing in the vector form depends on that. 0xFF8040 becomes 0x7E08.
inline uint32_t toRgb555(uint32_t p) { return ((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F); }
inline uint32_t toBgr555(uint32_t p) { return ((p >> 3) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 19) & 0x1F); }

// Writing byte by byte fixes the order as low byte first on any host and asks no alignment of d.
inline void store16(uint8_t* d, uint32_t v) {
  d[0] = uint8_t(v);
  d[1] = uint8_t(v >> 8);
}
// Low byte first, like store16. The 24-bit word converters rely on this order to lay channels out
// across pixel borders.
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
// Writes three bytes a pixel and nothing beyond 3 * n, so it can finish a row whose buffer ends
// with the last pixel. The source's top byte is dropped.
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
// The source already has this layout, so the row is copied whole, top byte included, whereas the
// xbgr8888 converters write 0 there. It serves as both the reference and the fast form.
void copyXrgb8888(const uint32_t* s, uint8_t* d, int32_t n) { std::memcpy(d, s, size_t(n) * 4); }

#if QUORVEL_X86

// Unaligned load, because a row may start at any pixel address. It reads 16 bytes, so callers must
// have four pixels left.
inline __m128i load4(const uint32_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
inline void storeBytes16(uint8_t* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }
// Repeats one 32-bit mask in all four lanes; the cast is there because the intrinsic takes a
// signed int.
inline __m128i mask(uint32_t m) { return _mm_set1_epi32(int32_t(m)); }

// Four pixels a step with baseline vector instructions. The loop condition keeps each load and
// store inside the row: with n = 10 it handles pixels 0 to 7 and the tail gets the last two.
void convertXbgr8888(const uint32_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p = load4(s + i);
    // Blue moves up 16 bits, green stays and red moves down 16, each masked alone so that the
    // source's top byte vanishes. 0xFF8040 becomes 0x4080FF, as in toXbgr8888.
    __m128i v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, mask(0xFF)), 16), _mm_and_si128(p, mask(0xFF00))),
                             _mm_and_si128(_mm_srli_epi32(p, 16), mask(0xFF)));
    storeBytes16(d + 4 * i, v);
  }
  tailXbgr8888(s + i, d + 4 * i, n - i);
}

// Red and blue trade places with one byte shuffle per 16 bytes; the top byte becomes 0.
__attribute__((target("ssse3"))) void convertXbgr8888Shuffled(const uint32_t* s, uint8_t* d, int32_t n) {
  // Each entry names the source byte for that position. An entry of -1 has its high bit set, which
  // makes the shuffle write 0, and so matches the cleared top byte of the tail.
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    storeBytes16(d + 4 * i, _mm_shuffle_epi8(load4(s + i), order));
    storeBytes16(d + 4 * i + 16, _mm_shuffle_epi8(load4(s + i + 4), order));
  }
  tailXbgr8888(s + i, d + 4 * i, n - i);
}

// The same per 32 bytes.
__attribute__((target("avx2"))) void convertXbgr8888Wide(const uint32_t* s, uint8_t* d, int32_t n) {
  // The 256-bit shuffle looks up bytes only within its own 128-bit half, so the second half
  // repeats indices 0 to 14 instead of continuing from 16.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1,  //
                                         2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), _mm256_shuffle_epi8(a, order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 32), _mm256_shuffle_epi8(b, order));
  }
  // The compiler leaves the upper halves dirty before a tail call; the SSE code that runs
  // next (ours, SDL's, the C library's) would pay for each instruction until they are cleared.
  _mm256_zeroupper();
  tailXbgr8888(s + i, d + 4 * i, n - i);
}

// 16-bit formats, 8 pixels a step: the channels are masked into place in 32-bit lanes,
// then the lanes are packed to 16 bits. Signed packing saturates, so 5-6-5 values
// (up to 0xFFFF) are moved into the signed range and back.
template <int rShiftRight, uint32_t rMask, int gShiftRight, uint32_t gMask, int bShiftLeft, int bShiftRight, uint32_t bMask>
inline __m128i pack16Lanes(__m128i p) {
  // Shift first, then mask: the mask is given at the field's final position. For rgb565, a right
  // shift by 8 brings red's bits 19..23 to 11..15, and 0xF800 removes everything else.
  __m128i r = _mm_and_si128(_mm_srli_epi32(p, rShiftRight), mask(rMask));
  __m128i g = _mm_and_si128(_mm_srli_epi32(p, gShiftRight), mask(gMask));
  // Blue is the one channel that may have to move up. A nonzero bShiftLeft selects the left shift
  // and bShiftRight is then ignored; zero selects the right shift. So bgr565 passes 8, 0 and
  // rgb565 passes 0, 3.
  __m128i b = bShiftLeft ? _mm_slli_epi32(p, bShiftLeft) : _mm_srli_epi32(p, bShiftRight);
  b = _mm_and_si128(b, mask(bMask));
  return _mm_or_si128(_mm_or_si128(r, g), b);
}

// Takes the same template arguments as pack16Lanes, so one argument list in the macro below drives
// both widths.
template <int rShiftRight, uint32_t rMask, int gShiftRight, uint32_t gMask, int bShiftLeft, int bShiftRight, uint32_t bMask>
__attribute__((target("avx2"))) inline __m256i pack16LanesWide(__m256i p) {
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, rShiftRight), _mm256_set1_epi32(int32_t(rMask)));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, gShiftRight), _mm256_set1_epi32(int32_t(gMask)));
  __m256i b = bShiftLeft ? _mm256_slli_epi32(p, bShiftLeft) : _mm256_srli_epi32(p, bShiftRight);
  b = _mm256_and_si256(b, _mm256_set1_epi32(int32_t(bMask)));
  return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

// Defines three functions per format: name, nameUnsigned and nameWide; the trailing arguments go
// to the lane templates in order. With sixBitGreen, 0xFFFF minus 0x8000 is 0x7FFF, which packs
// unchanged, and the xor restores 0xFFFF; packed directly it would saturate to 0x7FFF. 5-5-5
// values fit the signed range and skip this. In the wide form, packing leaves the quarters as
// a-low, b-low, a-high, b-high, and 0xD8 picks 0, 2, 1, 3 to restore pixel order.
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
  }                                                                                       \
  /* The same in 256-bit lanes: packing works within each 128-bit half, so the 64-bit */ \
  /* quarters are put back in order before the store. */                                 \
  __attribute__((target("avx2"))) void name##Wide(const uint32_t* s, uint8_t* d, int32_t n) { \
    int32_t i = 0;                                                                        \
    for (; i + 16 <= n; i += 16) {                                                        \
      __m256i a = pack16LanesWide<__VA_ARGS__>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i))); \
      __m256i b = pack16LanesWide<__VA_ARGS__>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8))); \
      __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);        \
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i), packed);                \
    }                                                                                     \
    _mm256_zeroupper();                                                                   \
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
  // The twelve wanted bytes go to the bottom and the top four become 0. Those zeros matter: the
  // stores below join neighbouring groups with OR.
  const __m128i order = redFirst ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                                 : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t i = 0;
  // Sixteen pixels make 48 bytes, exactly three full stores, so no step writes past its own
  // pixels.
  for (; i + 16 <= n; i += 16) {
    __m128i g0 = _mm_shuffle_epi8(load4(s + i), order);
    __m128i g1 = _mm_shuffle_epi8(load4(s + i + 4), order);
    __m128i g2 = _mm_shuffle_epi8(load4(s + i + 8), order);
    __m128i g3 = _mm_shuffle_epi8(load4(s + i + 12), order);
    // All 12 bytes of g0, then the first 4 of g1 moved up to positions 12..15.
    storeBytes16(d + 3 * i, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
    // The remaining 8 bytes of g1, then the first 8 of g2.
    storeBytes16(d + 3 * i + 16, _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(g2, 8)));
    // The last 4 bytes of g2, then all 12 of g3.
    storeBytes16(d + 3 * i + 32, _mm_or_si128(_mm_srli_si128(g2, 8), _mm_slli_si128(g3, 4)));
  }
  // The tail must have the same byte order as the shuffle: red first goes with tailRgb24.
  if (redFirst)
    tailRgb24(s + i, d + 3 * i, n - i);
  else
    tailBgr24(s + i, d + 3 * i, n - i);
}

#endif

// 24-bit without byte shuffles: 4 pixels packed into three 32-bit words.
void convertBgr24Words(const uint32_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t p0 = s[i], p1 = s[i + 1], p2 = s[i + 2], p3 = s[i + 3];
    // Bytes B0 G0 R0 B1: the shift by 24 pushes everything but p1's blue out of the word.
    store32(d + 3 * i, (p0 & 0xFFFFFF) | p1 << 24);
    // Bytes G1 R1 B2 G2. The mask removes p1's top byte, which would otherwise mix into p2's blue.
    store32(d + 3 * i + 4, ((p1 >> 8) & 0xFFFF) | p2 << 16);
    // Bytes R2 B3 G3 R3; the shift by 8 discards p3's top byte.
    store32(d + 3 * i + 8, ((p2 >> 16) & 0xFF) | p3 << 8);
  }
  tailBgr24(s + i, d + 3 * i, n - i);
}

// Once red is in the low byte, the blue-first word packing writes R, G, B without any other
// change.
inline uint32_t swapRedBlue(uint32_t p) { return toXbgr8888(p); }

void convertRgb24Words(const uint32_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t p0 = swapRedBlue(s[i]), p1 = swapRedBlue(s[i + 1]), p2 = swapRedBlue(s[i + 2]), p3 = swapRedBlue(s[i + 3]);
    store32(d + 3 * i, (p0 & 0xFFFFFF) | p1 << 24);
    store32(d + 3 * i + 4, ((p1 >> 8) & 0xFFFF) | p2 << 16);
    store32(d + 3 * i + 8, ((p2 >> 16) & 0xFF) | p3 << 8);
  }
  // The tail gets the original pixels, not swapped ones, because tailRgb24 does its own
  // reordering.
  tailRgb24(s + i, d + 3 * i, n - i);
}

// Indexed like pixelFormats. These are the plain per-pixel loops, apart from the first entry,
// where the copy is itself the definition.
const PixelConverter referenceConverters[pixelFormatCount] = {
    copyXrgb8888, tailXbgr8888, tailBgr24, tailRgb24, tailRgb565, tailBgr565, tailRgb555, tailBgr555,
};

// Every form built for each format, fastest first; forms the processor cannot run are
// left out when the table is read.
struct ConverterForm {
  // Null marks the end of a format's list in the tables of formsOf.
  PixelConverter convert;
  // A name works only if formsOf has a test for it; any other name counts as unsupported and its
  // form is skipped.
  const char* needs;  // the processor feature it needs, or null
};
// Must be at least the longest row in formsOf. It also sizes the arrays its callers pass in.
constexpr int32_t mostForms = 4;

// Copies the runnable forms of one format into forms, keeping table order, and returns how many.
// The index is not checked here, so callers must pass one within pixelFormatCount, and forms needs
// room for mostForms entries.
int32_t formsOf(int32_t index, ConverterForm* forms) {
#if QUORVEL_X86
  // Unfilled places in a row are zeroed, which gives the null that ends the scan. Each row closes
  // with a form that needs no feature, so at least one form is found on every processor.
  static const ConverterForm table[pixelFormatCount][mostForms] = {
      {{copyXrgb8888, nullptr}},
      {{convertXbgr8888Wide, "avx2"}, {convertXbgr8888Shuffled, "ssse3"}, {convertXbgr8888, nullptr}},
      {{convert24Shuffled<false>, "ssse3"}, {convertBgr24Words, nullptr}},
      {{convert24Shuffled<true>, "ssse3"}, {convertRgb24Words, nullptr}},
      {{convertRgb565Wide, "avx2"}, {convertRgb565Unsigned, "sse4.1"}, {convertRgb565, nullptr}},
      {{convertBgr565Wide, "avx2"}, {convertBgr565Unsigned, "sse4.1"}, {convertBgr565, nullptr}},
      {{convertRgb555Wide, "avx2"}, {convertRgb555Unsigned, "sse4.1"}, {convertRgb555, nullptr}},
      {{convertBgr555Wide, "avx2"}, {convertBgr555Unsigned, "sse4.1"}, {convertBgr555, nullptr}},
  };
#else
  // Without vector code the xbgr8888 and 16-bit formats use the per-pixel loops directly; only the
  // 24-bit ones have a separate word-packing form.
  static const ConverterForm table[pixelFormatCount][mostForms] = {
      {{copyXrgb8888, nullptr}},      {{tailXbgr8888, nullptr}}, {{convertBgr24Words, nullptr}},
      {{convertRgb24Words, nullptr}}, {{tailRgb565, nullptr}},   {{tailBgr565, nullptr}},
      {{tailRgb555, nullptr}},        {{tailBgr555, nullptr}},
  };
#endif
  int32_t count = 0;
  for (const ConverterForm& form : table[index]) {
    if (!form.convert) break;
#if QUORVEL_X86
    // __builtin_cpu_supports takes only a literal.
    bool runs = !form.needs || (std::strcmp(form.needs, "avx2") == 0 && __builtin_cpu_supports("avx2")) ||
                (std::strcmp(form.needs, "sse4.1") == 0 && __builtin_cpu_supports("sse4.1")) ||
                (std::strcmp(form.needs, "ssse3") == 0 && __builtin_cpu_supports("ssse3"));
#else
    bool runs = !form.needs;
#endif
    // Skipped forms leave no gap. For rgb565 on a processor with sse4.1 but not avx2, the unsigned
    // form lands in forms[0], the plain one in forms[1], and the count is 2.
    if (runs) forms[count++] = form;
  }
  return count;
}

// Table order decides the choice: the first runnable form wins and nothing is measured. A new form
// must therefore be placed by its speed.
PixelConverter fastConverter(int32_t index) {
  ConverterForm forms[mostForms];
  return formsOf(index, forms) > 0 ? forms[0].convert : nullptr;
}

}  // namespace

// Bit count and all three masks must match exactly. The bit count is needed because xrgb8888 and
// bgr24 have identical masks. An unlisted layout gives null, which the caller has to handle.
PixelConverter pickConverter(int32_t bitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  for (int32_t i = 0; i < pixelFormatCount; ++i) {
    const PixelFormatEntry& f = pixelFormats[i];
    if (f.bitCount == bitCount && f.redMask == redMask && f.greenMask == greenMask && f.blueMask == blueMask)
      return fastConverter(i);
  }
  return nullptr;
}

// Unlike formsOf, this accepts any index and answers null for one outside the table.
PixelConverter referenceConverter(int32_t formatIndex) {
  if (formatIndex < 0 || formatIndex >= pixelFormatCount) return nullptr;
  return referenceConverters[formatIndex];
}

int32_t converterForms(int32_t formatIndex, PixelConverter* forms, int32_t capacity) {
  if (formatIndex < 0 || formatIndex >= pixelFormatCount) return 0;
  // A full-size local array is needed because formsOf knows nothing of capacity and could overrun
  // a smaller array from the caller.
  ConverterForm found[mostForms];
  int32_t count = formsOf(formatIndex, found);
  // A short array gets the front of the list, so the form pickConverter would choose is kept. The
  // return value is then the number written, not the number available.
  if (count > capacity) count = capacity;
  for (int32_t i = 0; i < count; ++i) forms[i] = found[i].convert;
  return count;
}
