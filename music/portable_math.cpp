// portableExp2 and portableSin in double-double arithmetic (a value carried as the
// unevaluated sum of two doubles, about 106 bits), rounded to a double at the end. They
// rely on every operation being rounded on its own: the file is built without fused
// multiply-add contraction.
#include "music/portable_math.h"

#include <cstdint>
#include <cstring>

namespace {

struct Wide {
  double hi;
  double lo;
};

Wide twoSum(double a, double b) {
  double s = a + b;
  double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

Wide quickTwoSum(double a, double b) {  // |a| >= |b|
  double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's exact product, without relying on a fused multiply-add.
Wide twoProduct(double a, double b) {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  double p = a * b;
  double ca = splitter * a, cb = splitter * b;
  double ah = ca - (ca - a), al = a - ah;
  double bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide add(Wide a, Wide b) {
  Wide s = twoSum(a.hi, b.hi);
  Wide t = twoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = quickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return quickTwoSum(s.hi, s.lo);
}

Wide multiply(Wide a, Wide b) {
  Wide p = twoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quickTwoSum(p.hi, p.lo);
}

Wide divide(Wide a, double n) {
  double q1 = a.hi / n;
  Wide back = twoProduct(q1, n);
  Wide r = add(a, Wide{-back.hi, -back.lo});
  double q2 = r.hi / n;
  return quickTwoSum(q1, q2);
}

// The series are summed inside out, dividing by n as they go, so no factorial is kept.
// exp y for |y| below 1: the sum of y^n / n! until the terms vanish.
Wide expSeries(Wide y) {
  constexpr int terms = 27;  // 0.7^27 / 27! is far below 2^-106
  Wide sum{1.0, 0.0};
  for (int n = terms; n >= 1; --n) sum = add(Wide{1.0, 0.0}, multiply(divide(sum, double(n)), y));
  return sum;
}

// 1 - r2 / (top (top - 1)) (1 - r2 / ((top - 2) (top - 3)) (1 - ...)), nested from the
// inside out down to the factor of 2 or 3: the series of cos r (top even) and of sin r / r
// (top odd).
Wide alternatingSeries(Wide r2, int top) {
  Wide sum{1.0, 0.0};
  for (int n = top; n >= 2; n -= 2) {
    Wide t = divide(multiply(sum, r2), double(n) * double(n - 1));
    sum = add(Wide{1.0, 0.0}, Wide{-t.hi, -t.lo});
  }
  return sum;
}

// sin r and cos r for |r| up to pi / 4, by their series.
Wide sinSeries(Wide r) { return multiply(alternatingSeries(multiply(r, r), 29), r); }

Wide cosSeries(Wide r) { return alternatingSeries(multiply(r, r), 28); }

double powerOfTwo(int32_t e) {  // e within -1022..1023
  uint64_t bits = uint64_t(e + 1023) << 52;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// ln 2 and pi / 2 to about 160 bits, each as three doubles.
constexpr double ln2[3] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111};
constexpr double halfPi[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110};

}  // namespace

double portableExp2(double x) {
  if (x != x) return x;
  if (x >= 1024.0) return 1.0 / 0.0;
  if (x < -1075.0) return 0.0;
  // x = whole + fraction with the fraction in [0, 1); both exact.
  int32_t whole = int32_t(x);
  if (double(whole) > x) --whole;
  double fraction = x - double(whole);
  Wide y = add(twoProduct(fraction, ln2[0]), Wide{fraction * ln2[1], fraction * ln2[2]});
  Wide e = expSeries(y);
  double value = e.hi + e.lo;
  // Scaled in two steps so that neither factor leaves the normal range.
  if (whole > 1000) return value * powerOfTwo(1000) * powerOfTwo(whole - 1000);
  if (whole < -1000) return value * powerOfTwo(-1000) * powerOfTwo(whole + 1000);
  return value * powerOfTwo(whole);
}

double portableSin(double x) {
  if (x != x || x - x != 0.0) return x - x;  // NaN for NaN and the infinities
  // x = k * pi / 2 + r with |r| up to about pi / 4. The player's arguments stay within a
  // few turns; far beyond them the reduction loses bits but stays finite.
  double k = x * (1.0 / halfPi[0]);
  k = double(int64_t(k < 0 ? k - 0.5 : k + 0.5));
  Wide r = twoSum(x, -twoProduct(k, halfPi[0]).hi);
  r = add(r, Wide{-twoProduct(k, halfPi[0]).lo, 0.0});
  r = add(r, Wide{-twoProduct(k, halfPi[1]).hi, -twoProduct(k, halfPi[1]).lo});
  r = add(r, Wide{-k * halfPi[2], 0.0});
  int64_t quadrant = int64_t(k) & 3;
  Wide v = (quadrant & 1) ? cosSeries(r) : sinSeries(r);
  double value = v.hi + v.lo;
  return (quadrant & 2) ? -value : value;
}
