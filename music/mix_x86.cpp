// The x86 kernels: four frames at a time with SSE2, eight with AVX2 where the processor has
// it (compiled for AVX2 only inside the functions marked so, without FMA, so that every
// product and sum is rounded on its own exactly as in the per-frame rule). Builds that do
// not target x86, or that ask for the portable path (QUORVEL_PORTABLE), get no kernels
// from this file: its functions then report none.
#include "music/mix_kernels.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(QUORVEL_PORTABLE)
#define QUORVEL_X86_KERNELS 1
#endif

#if defined(QUORVEL_X86_KERNELS)

#include <immintrin.h>

#include <cstring>

#include "music/mix_scalar.h"

namespace {

using mixscalar::fractionScale;
constexpr uint64_t stepOne = uint64_t(1) << 32;  // one sample a frame

// data[p] in the low and data[p + 1] in the high half of one 32-bit word (x86 is
// little-endian), p the integer part of the position.
inline int32_t valuePair(const int16_t* data, uint64_t position) {
  int32_t pair;
  std::memcpy(&pair, data + int32_t(uint32_t(position >> 32)), sizeof pair);
  return pair;
}

// Half the position's fraction, which fits a signed 32-bit lane.
inline int32_t halfFraction(uint64_t position) { return int32_t(uint32_t(position) >> 1); }

// ---- SSE2: four frames at once. Each frame's position has its lowest bit cleared before
// the step is added, so from an even start the positions advance by the step with its
// lowest bit cleared, and four of them can be worked out at once. Half the fraction times
// 2^-31 is the fraction times 2^-32.

struct FourFrames {
  __m128 first;   // frames 0 and 1: value, value
  __m128 second;  // frames 2 and 3
};

[[gnu::always_inline]] inline FourFrames interpolateFour(const int16_t* data, uint64_t even, uint64_t evenDelta) {
  uint64_t c0 = even, c1 = even + evenDelta, c2 = even + 2 * evenDelta, c3 = even + 3 * evenDelta;
  __m128i both = _mm_setr_epi32(valuePair(data, c0), valuePair(data, c1), valuePair(data, c2), valuePair(data, c3));
  __m128i halfFractions = _mm_setr_epi32(halfFraction(c0), halfFraction(c1), halfFraction(c2), halfFraction(c3));
  __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(both, 16), 16));  // data[p]
  __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(both, 16));                      // data[p + 1]
  __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(halfFractions), _mm_set1_ps(2.0f * fractionScale));
  __m128 value = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
  return {_mm_unpacklo_ps(value, value), _mm_unpackhi_ps(value, value)};
}

[[gnu::always_inline]] inline void addFour(float* out, const FourFrames& values, __m128 gainsFirst, __m128 gainsSecond) {
  _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(values.first, gainsFirst)));
  _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(values.second, gainsSecond)));
}

// The position to go on from after j vector frames that ended at the cleared position
// even: the last frame's position plus the step when they were all n, else even itself.
inline uint64_t afterVectorFrames(uint64_t position, uint64_t even, uint64_t evenDelta, int64_t delta, int32_t j,
                                  int32_t n) {
  if (j == 0) return position;
  if (j == n) return even - evenDelta + uint64_t(delta);
  return even;
}

// Whole groups of four of n frames from even (steady gains); returns the frames played.
[[gnu::always_inline]] inline int32_t steadyFours(const int16_t* data, uint64_t* even, uint64_t evenDelta, int32_t j,
                                                  int32_t n, float** out, float left, float right) {
  const __m128 gains = _mm_setr_ps(left, right, left, right);
  float* o = *out;
  uint64_t e = *even;
  for (; j + 3 < n; j += 4) {
    addFour(o, interpolateFour(data, e, evenDelta), gains, gains);
    e += 4 * evenDelta;
    o += 8;
  }
  *even = e;
  *out = o;
  return j;
}

[[gnu::always_inline]] inline int32_t rampedFours(const int16_t* data, uint64_t* even, uint64_t evenDelta, int32_t j,
                                                  int32_t n, float** out, float left, float right, float stepLeft,
                                                  float stepRight) {
  // The gain of frame j is the start gain plus j ramp steps, as in the per-frame rule.
  const __m128 gains = _mm_setr_ps(left, right, left, right);
  const __m128 steps = _mm_setr_ps(stepLeft, stepRight, stepLeft, stepRight);
  float* o = *out;
  uint64_t e = *even;
  for (; j + 3 < n; j += 4) {
    float j0 = float(j), j1 = float(j + 1), j2 = float(j + 2), j3 = float(j + 3);
    __m128 gainsFirst = _mm_add_ps(gains, _mm_mul_ps(_mm_setr_ps(j0, j0, j1, j1), steps));
    __m128 gainsSecond = _mm_add_ps(gains, _mm_mul_ps(_mm_setr_ps(j2, j2, j3, j3), steps));
    addFour(o, interpolateFour(data, e, evenDelta), gainsFirst, gainsSecond);
    e += 4 * evenDelta;
    o += 8;
  }
  *even = e;
  *out = o;
  return j;
}

uint64_t steadySse2(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left,
                    float right) {
  uint64_t even = position & ~uint64_t(1);
  const uint64_t evenDelta = uint64_t(delta) & ~uint64_t(1);
  int32_t j = steadyFours(data, &even, evenDelta, 0, n, &out, left, right);
  position = afterVectorFrames(position, even, evenDelta, delta, j, n);
  return mixscalar::steadyFrames(data, position, delta, n - j, out, left, right);
}

uint64_t rampedSse2(const int16_t* data, uint64_t position, int64_t delta, int32_t n, float* out, float left,
                    float right, float stepLeft, float stepRight) {
  uint64_t even = position & ~uint64_t(1);
  const uint64_t evenDelta = uint64_t(delta) & ~uint64_t(1);
  int32_t j = rampedFours(data, &even, evenDelta, 0, n, &out, left, right, stepLeft, stepRight);
  position = afterVectorFrames(position, even, evenDelta, delta, j, n);
  return mixscalar::rampedFrames(data, position, delta, j, n - j, out, left, right, stepLeft, stepRight);
}

// Four stored samples of four clipped, rounded ones: times 16 / divisor, truncated toward
// zero. The quotient of two doubles truncates exactly here: the numerators are below 2^20
// and the divisors below 2^31, so a quotient that is not a whole number lies at least
// 2^-31 from one, far more than half a unit in its last place.
inline __m128i divideFour(__m128i clipped, __m128d divisor) {
  __m128i times16 = _mm_slli_epi32(clipped, 4);
  __m128i low = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(times16), divisor));
  __m128i high = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(times16, _MM_SHUFFLE(1, 0, 3, 2))), divisor));
  return _mm_unpacklo_epi64(low, high);
}

inline __m128i absFour(__m128i v) {
  __m128i sign = _mm_srai_epi32(v, 31);
  return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
}

void convertSse2(const float* area, int16_t* out, int32_t divisor, uint32_t sums[2]) {
  // The conversion rounds in the current rounding mode: to nearest, ties to even.
  const __m128 high = _mm_set1_ps(mixscalar::clipHigh);
  const __m128 low = _mm_set1_ps(mixscalar::clipLow);
  const __m128d d = _mm_set1_pd(double(divisor));
  __m128i total = _mm_setzero_si128();
  for (int32_t i = 0; i < 2 * blockFrames; i += 8) {
    __m128i a = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_loadu_ps(area + i), high), low));
    __m128i b = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_loadu_ps(area + i + 4), high), low));
    if (divisor != 16) {
      a = divideFour(a, d);
      b = divideFour(b, d);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    total = _mm_add_epi32(total, _mm_add_epi32(absFour(a), absFour(b)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
  sums[0] += lanes[0] + lanes[2];
  sums[1] += lanes[1] + lanes[3];
}

constexpr MixKernels sse2 = {"sse2", steadySse2, rampedSse2, convertSse2};

// ---- AVX2: eight frames at once. Lanes hold frames 0, 1, 4, 5 | 2, 3, 6, 7: unpacking the
// values in that order gives frames 0..3 and 4..7 as (value, value) pairs with no lane
// crossing.

struct EightFrames {
  __m256 first;   // frames 0..3: value, value
  __m256 second;  // frames 4..7
};

// How far a forward step reaches decides how a pass fetches its value pairs (a backward
// step is taken as reaching any distance).
enum class Reach { belowOne, belowTwo, belowSix, any };

// The pairs of the eight frames, in the lanes' order (halves: half of each frame's fraction,
// see eights). Four ways:
// - below one sample a frame: the pairs of frames 0, 1, 4 and 5 lie within the eight values
//   from frame 0's integer part on (those of 2, 3, 6 and 7 from frame 2's), so a 16-byte
//   load at frame 0 for the low half of the vector and one at frame 2 for the high half
//   hold them all, and one byte shuffle picks each frame's pair;
// - below two: the pairs of frames 0 to 3 lie within the eight values from frame 0's
//   integer part on (those of 4 to 7 from frame 4's), so the same byte shuffle of a 16-byte
//   load at frame 0 in both halves picks frames 0, 1 | 2, 3, of one at frame 4 frames
//   4, 5 | 6, 7, and a blend takes each from its own;
// - below six: the pairs of frames 0 and 1 lie within the eight values from frame 0's
//   integer part on (4 and 5 from frame 4's, and so on), so the same byte shuffle of 16-byte
//   loads at frames 0 | 2 picks frames 0, 1 | 2, 3, of loads at 4 | 6 frames 4, 5 | 6, 7,
//   and a blend takes each from its own;
//   in each of these a frame m frames after the one its load starts at lies the integer
//   part of m steps further on, or one value more where the fraction wrapped on the way:
//   exactly where its own fraction is below the fraction of m steps. pairControl and
//   movedControl are the two shuffles, wrapBelow holds half the fraction of m steps: the
//   fractions are even, so their halves (below 2^31) compare as signed numbers, and m = 0
//   compares with 0, so never. No load reads more than eight values from the integer part
//   of a frame it plays: the sample's guard value and zeros cover them.
// - otherwise each pair is read with a 32-bit load and inserted (a gather measured much
//   slower here, and so did storing the pairs to memory and loading the vector back, and
//   16-byte loads around each half with a computed byte shuffle).
struct PairShuffles {
  __m256i pairControl;
  __m256i movedControl;
  __m256i wrapBelow;
  int32_t integerShift;  // 32, a count the compiler cannot see (see eights)
};

template <Reach reach>
[[gnu::target("avx2,bmi2"), gnu::always_inline]] inline __m256i fetchPairs(const int16_t* data, uint64_t e,
                                                                       uint64_t evenDelta, __m256i halves,
                                                                       const PairShuffles& shuffles) {
  constexpr int32_t lane[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  if (reach == Reach::any) {
    auto pair = [&](int32_t k) { return valuePair(data, e + uint64_t(lane[k]) * evenDelta); };
    return _mm256_setr_epi32(pair(0), pair(1), pair(2), pair(3), pair(4), pair(5), pair(6), pair(7));
  }
  auto at = [&](int32_t k) {
    const int16_t* p = data + (int64_t(e + uint64_t(k) * evenDelta) >> shuffles.integerShift);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  __m256i wrapped = _mm256_cmpgt_epi32(shuffles.wrapBelow, halves);
  __m256i control = _mm256_blendv_epi8(shuffles.pairControl, shuffles.movedControl, wrapped);
  if (reach == Reach::belowOne)
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(at(0)), at(2), 1), control);
  if (reach == Reach::belowSix) {
    __m256i first = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(at(0)), at(2), 1), control);
    __m256i second = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(at(4)), at(6), 1), control);
    return _mm256_blend_epi32(first, second, 0xCC);
  }
  __m256i first = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(at(0)), control);
  __m256i second = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(at(4)), control);
  return _mm256_blend_epi32(first, second, 0xCC);
}

// The values are taken at 65536 times their size: data[p] as the 32-bit word that holds it
// in its top half (no sign extension needed), and the difference data[p + 1] - data[p],
// exact in 32 bits (one multiply-add of the two 16-bit halves by -1 and 1), with the
// fraction taken 2^16 times larger. Every step of the interpolation is then exact or a
// rounding of a value 2^16 times larger, so the result is exactly 2^16 times the
// interpolated value. The gains are taken 2^16 times smaller (exactly, a power of two), so
// each product is the per-frame rule's product, bit for bit.
constexpr float valueScale = 65536.0f;

[[gnu::target("avx2,bmi2"), gnu::always_inline]] inline EightFrames interpolateEight(__m256i both, __m256i halves) {
  __m256 a = _mm256_cvtepi32_ps(_mm256_slli_epi32(both, 16));  // data[p] x 2^16
  __m256 difference = _mm256_cvtepi32_ps(_mm256_madd_epi16(both, _mm256_set1_epi32(0x0001FFFF)));
  __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(halves), _mm256_set1_ps(2.0f * valueScale * fractionScale));
  __m256 value = _mm256_add_ps(a, _mm256_mul_ps(difference, f));
  return {_mm256_unpacklo_ps(value, value), _mm256_unpackhi_ps(value, value)};
}

// The halves of the fractions one group later: half the advance added, wrapping at 2^31.
[[gnu::target("avx2,bmi2"), gnu::always_inline]] inline __m256i advanceHalves(__m256i halves, __m256i halfAdvance) {
  return _mm256_and_si256(_mm256_add_epi32(halves, halfAdvance), _mm256_set1_epi32(0x7FFFFFFF));
}

// Adds one group's values times the gains into out (ramp: the ramp's gains at the frame
// indices, which then move on by eight).
template <bool ramp>
[[gnu::target("avx2,bmi2"), gnu::always_inline]] inline void addEight(float* o, const EightFrames& v, __m256 gains,
                                                                  __m256 steps, __m256i* indexFirst,
                                                                  __m256i* indexSecond) {
  __m256 gainsFirst = gains, gainsSecond = gains;
  if (ramp) {
    gainsFirst = _mm256_add_ps(gains, _mm256_mul_ps(_mm256_cvtepi32_ps(*indexFirst), steps));
    gainsSecond = _mm256_add_ps(gains, _mm256_mul_ps(_mm256_cvtepi32_ps(*indexSecond), steps));
    *indexFirst = _mm256_add_epi32(*indexFirst, _mm256_set1_epi32(8));
    *indexSecond = _mm256_add_epi32(*indexSecond, _mm256_set1_epi32(8));
  }
  _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(v.first, gainsFirst)));
  _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_mul_ps(v.second, gainsSecond)));
}

// Whole groups of eight frames from even; steady gains when stepLeft and stepRight are not
// used (ramp false), else the ramp's gains from frame index j on. The loop is limited by
// how much work the processor holds in flight, not by its execution units: so each pass
// fetches the pairs of the group after next and interpolates the next group while it adds
// this one's values, and the loads and the interpolation are done by the time their
// results are needed.
template <bool ramp, Reach reach>
[[gnu::target("avx2,bmi2"), gnu::always_inline]] inline int32_t eights(const int16_t* data, uint64_t* even,
                                                                   uint64_t evenDelta, int32_t n, float** out,
                                                                   float left, float right, float stepLeft,
                                                                   float stepRight) {
  const int32_t groups = n >> 3;
  if (groups == 0) return 0;
  uint64_t e = *even;
  const uint64_t groupDelta = 8 * evenDelta;
  // Half of the fractions of the positions (frames in the lanes' order): the fractions are
  // the low words of the 64-bit sums, which 32-bit lanes wrap to by themselves, and all
  // even, so their halves move on by half the advance, wrapping at 2^31.
  const uint32_t f0 = uint32_t(e), d = uint32_t(evenDelta);
  __m256i halves = _mm256_setr_epi32(int32_t(f0 >> 1), int32_t((f0 + d) >> 1), int32_t((f0 + 4 * d) >> 1),
                                     int32_t((f0 + 5 * d) >> 1), int32_t((f0 + 2 * d) >> 1),
                                     int32_t((f0 + 3 * d) >> 1), int32_t((f0 + 6 * d) >> 1),
                                     int32_t((f0 + 7 * d) >> 1));
  const __m256i halfAdvance = _mm256_set1_epi32(int32_t((8 * d) >> 1));
  // The shuffles and the fractions of m steps (see fetchPairs): m is 0, 1, 4, 5 in either
  // half below one sample a frame, 0, 1, 0, 1 in the low half and 2, 3, 2, 3 in the high
  // one below two, and 0, 1 for every pair of lanes below six.
  const uint64_t span1 = evenDelta, spanC = reach == Reach::belowOne ? 4 * evenDelta : 2 * evenDelta;
  const uint64_t spanD = spanC + evenDelta;
  auto controlFor = [](uint64_t span) { return int32_t(0x03020100u + uint32_t(span >> 32) * 0x02020202u); };
  auto belowFor = [](uint64_t span) { return int32_t(uint32_t(span) >> 1); };
  const int32_t c0 = 0x03020100, c1 = controlFor(span1), cC = controlFor(spanC), cD = controlFor(spanD);
  const int32_t b1 = belowFor(span1), bC = belowFor(spanC), bD = belowFor(spanD);
  PairShuffles shuffles;
  shuffles.pairControl = reach == Reach::belowOne   ? _mm256_setr_epi32(c0, c1, cC, cD, c0, c1, cC, cD)
                         : reach == Reach::belowTwo ? _mm256_setr_epi32(c0, c1, c0, c1, cC, cD, cC, cD)
                                                    : _mm256_setr_epi32(c0, c1, c0, c1, c0, c1, c0, c1);
  shuffles.movedControl = _mm256_add_epi8(shuffles.pairControl, _mm256_set1_epi32(0x02020202));
  shuffles.wrapBelow = reach == Reach::belowOne   ? _mm256_setr_epi32(0, b1, bC, bD, 0, b1, bC, bD)
                       : reach == Reach::belowTwo ? _mm256_setr_epi32(0, b1, 0, b1, bC, bD, bC, bD)
                                                  : _mm256_setr_epi32(0, b1, 0, b1, 0, b1, 0, b1);
  // The integer part of a position is its top half, taken with a shift by a count the
  // compiler cannot see (32), so that it uses BMI2's shift into another register and needs
  // no copies.
  shuffles.integerShift = 32;
  asm("" : "+r"(shuffles.integerShift));
  const float l = left / valueScale, r = right / valueScale;
  const float sl = stepLeft / valueScale, sr = stepRight / valueScale;
  const __m256 gains = _mm256_setr_ps(l, r, l, r, l, r, l, r);
  const __m256 steps = _mm256_setr_ps(sl, sr, sl, sr, sl, sr, sl, sr);
  // Frame indices within the pass, (j, j) pairs for frames 0..3 and 4..7 of a group.
  __m256i indexFirst = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  __m256i indexSecond = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  float* o = *out;
  // This group's values; the next group's halves and pairs (none past the last group).
  EightFrames v = interpolateEight(fetchPairs<reach>(data, e, evenDelta, halves, shuffles), halves);
  __m256i nextHalves = advanceHalves(halves, halfAdvance);
  __m256i nextPairs =
      groups > 1 ? fetchPairs<reach>(data, e + groupDelta, evenDelta, nextHalves, shuffles) : _mm256_setzero_si256();
  int32_t g = 0;
#pragma GCC unroll 2
  for (; g + 2 < groups; ++g) {
    __m256i laterHalves = advanceHalves(nextHalves, halfAdvance);
    __m256i laterPairs = fetchPairs<reach>(data, e + 2 * groupDelta, evenDelta, laterHalves, shuffles);
    EightFrames nextValues = interpolateEight(nextPairs, nextHalves);
    addEight<ramp>(o, v, gains, steps, &indexFirst, &indexSecond);
    o += 16;
    e += groupDelta;
    nextHalves = laterHalves;
    nextPairs = laterPairs;
    v = nextValues;
  }
  if (g + 1 < groups) {
    EightFrames nextValues = interpolateEight(nextPairs, nextHalves);
    addEight<ramp>(o, v, gains, steps, &indexFirst, &indexSecond);
    o += 16;
    e += groupDelta;
    v = nextValues;
  }
  addEight<ramp>(o, v, gains, steps, &indexFirst, &indexSecond);
  o += 16;
  e += groupDelta;
  *even = e;
  *out = o;
  return 8 * groups;
}

[[gnu::target("avx2,bmi2")]] uint64_t steadyAvx2(const int16_t* data, uint64_t position, int64_t delta, int32_t n,
                                            float* out, float left, float right) {
  uint64_t even = position & ~uint64_t(1);
  const uint64_t evenDelta = uint64_t(delta) & ~uint64_t(1);
  int32_t j = evenDelta < stepOne
                  ? eights<false, Reach::belowOne>(data, &even, evenDelta, n, &out, left, right, 0.0f, 0.0f)
              : evenDelta < 2 * stepOne
                  ? eights<false, Reach::belowTwo>(data, &even, evenDelta, n, &out, left, right, 0.0f, 0.0f)
              : evenDelta < 6 * stepOne
                  ? eights<false, Reach::belowSix>(data, &even, evenDelta, n, &out, left, right, 0.0f, 0.0f)
                  : eights<false, Reach::any>(data, &even, evenDelta, n, &out, left, right, 0.0f, 0.0f);
  j = steadyFours(data, &even, evenDelta, j, n, &out, left, right);
  position = afterVectorFrames(position, even, evenDelta, delta, j, n);
  return mixscalar::steadyFrames(data, position, delta, n - j, out, left, right);
}

[[gnu::target("avx2,bmi2")]] uint64_t rampedAvx2(const int16_t* data, uint64_t position, int64_t delta, int32_t n,
                                            float* out, float left, float right, float stepLeft, float stepRight) {
  uint64_t even = position & ~uint64_t(1);
  const uint64_t evenDelta = uint64_t(delta) & ~uint64_t(1);
  int32_t j = evenDelta < stepOne
                  ? eights<true, Reach::belowOne>(data, &even, evenDelta, n, &out, left, right, stepLeft, stepRight)
              : evenDelta < 2 * stepOne
                  ? eights<true, Reach::belowTwo>(data, &even, evenDelta, n, &out, left, right, stepLeft, stepRight)
              : evenDelta < 6 * stepOne
                  ? eights<true, Reach::belowSix>(data, &even, evenDelta, n, &out, left, right, stepLeft, stepRight)
                  : eights<true, Reach::any>(data, &even, evenDelta, n, &out, left, right, stepLeft, stepRight);
  j = rampedFours(data, &even, evenDelta, j, n, &out, left, right, stepLeft, stepRight);
  position = afterVectorFrames(position, even, evenDelta, delta, j, n);
  return mixscalar::rampedFrames(data, position, delta, j, n - j, out, left, right, stepLeft, stepRight);
}

[[gnu::target("avx2,bmi2")]] inline __m256i divideEight(__m256i clipped, __m256d divisor) {
  __m256i times16 = _mm256_slli_epi32(clipped, 4);
  __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(times16)), divisor));
  __m128i high = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(times16, 1)), divisor));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

[[gnu::target("avx2,bmi2")]] void convertAvx2(const float* area, int16_t* out, int32_t divisor, uint32_t sums[2]) {
  // The conversion rounds in the current rounding mode: to nearest, ties to even.
  const __m256 high = _mm256_set1_ps(mixscalar::clipHigh);
  const __m256 low = _mm256_set1_ps(mixscalar::clipLow);
  const __m256d d = _mm256_set1_pd(double(divisor));
  __m256i total = _mm256_setzero_si256();
  for (int32_t i = 0; i < 2 * blockFrames; i += 16) {
    __m256i a = _mm256_cvtps_epi32(_mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(area + i), high), low));
    __m256i b = _mm256_cvtps_epi32(_mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(area + i + 8), high), low));
    if (divisor != 16) {
      a = divideEight(a, d);
      b = divideEight(b, d);
    }
    // packs works within each half: a0..3 b0..3 | a4..7 b4..7, put back in order.
    __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    total = _mm256_add_epi32(total, _mm256_add_epi32(_mm256_abs_epi32(a), _mm256_abs_epi32(b)));
  }
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
  sums[0] += lanes[0] + lanes[2] + lanes[4] + lanes[6];
  sums[1] += lanes[1] + lanes[3] + lanes[5] + lanes[7];
}

constexpr MixKernels avx2 = {"avx2", steadyAvx2, rampedAvx2, convertAvx2};

}  // namespace

const MixKernels* sse2Kernels() { return &sse2; }

const MixKernels* avx2Kernels() {
  static const bool has = [] {
    __builtin_cpu_init();  // needed before __builtin_cpu_supports while statics are initialised
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  }();
  return has ? &avx2 : nullptr;
}

#else

const MixKernels* sse2Kernels() { return nullptr; }
const MixKernels* avx2Kernels() { return nullptr; }

#endif
