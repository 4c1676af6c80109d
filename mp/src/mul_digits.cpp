// Products on bare digit arrays: the schoolbook columns, Karatsuba, Toom-3 and
// the slicing of unequal operands, with the dispatch of mp_mul. See
// mul_digits.h for the conventions; the algorithms are those of the mp_int
// level cores (mul_karatsuba.cpp, mul_toom3.cpp, mul.cpp), which hold their
// full explanations.
#include "mul_digits.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "mp_assert.h"
#include "mp_internal.h"
#include "mul_method_counts.h"

namespace mp_digits {
namespace {

void zero(mp_digit* r, uint32_t n) {
  if (n > 0) std::memset(r, 0, size_t{n} * sizeof(mp_digit));
}

void copy(mp_digit* r, const mp_digit* a, uint32_t n) {
  if (n > 0) std::memcpy(r, a, size_t{n} * sizeof(mp_digit));
}

int32_t cmp(const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (an != bn) return an > bn ? 1 : -1;
  for (uint32_t i = an; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

// r := a + b; r may be a or b. Returns the clamped length (r holds
// max(an, bn) + 1 digits).
uint32_t add(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  mp_digit carry = s_mp_add_digits(r, a, b, bn);
  uint32_t i = bn;
  for (; i < an; ++i) {
    const mp_digit t = a[i] + carry;
    r[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
  r[an] = carry;
  return carry != 0 ? an + 1 : clamp(r, an);
}

// r := a − b for a ≥ b; r may be a or b. Returns the clamped length.
uint32_t sub(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  mp_digit borrow = s_mp_sub_digits(r, a, b, bn);
  uint32_t i = bn;
  for (; i < an; ++i) {
    const mp_digit t = a[i] - borrow;
    r[i] = t & MP_DIGIT_MASK;
    borrow = t >> DIGIT_BIT;
  }
  return clamp(r, an);
}

// r[0..rn) += a[0..an); the sum fits rn digits.
void add_into(mp_digit* r, uint32_t rn, const mp_digit* a, uint32_t an) {
  mp_digit carry = s_mp_add_digits(r, r, a, an);
  uint32_t i = an;
  for (; carry != 0 && i < rn; ++i) {
    const mp_digit t = r[i] + carry;
    r[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
}

// A signed value: magnitude x[0..n) and a sign (never negative when n = 0).
struct signed_digits {
  mp_digit* x;
  uint32_t n;
  bool neg;
};

// r := a − b on magnitudes of either order; r may be a or b.
signed_digits sub_signed(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (cmp(a, an, b, bn) >= 0) return {r, sub(r, a, an, b, bn), false};
  const uint32_t n = sub(r, b, bn, a, an);
  return {r, n, n > 0};
}

// x := x / 3 for a multiple of 3; returns the clamped length.
uint32_t div3(mp_digit* x, uint32_t n) {
  uint64_t w = 0;
  for (uint32_t i = n; i-- > 0;) {
    const uint64_t t = (w << DIGIT_BIT) | x[i];
    const uint64_t q = t / 3;
    x[i] = static_cast<mp_digit>(q);
    w = t - 3 * q;
  }
  return clamp(x, n);
}

// x := x / 2 for an even x; returns the clamped length.
uint32_t half(mp_digit* x, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const mp_digit hi = i + 1 < n ? x[i + 1] : 0;
    x[i] = (x[i] >> 1) | ((hi & 1) << (DIGIT_BIT - 1));
  }
  return clamp(x, n);
}

// x := 2x; x has room for n + 1 digits. Returns the clamped length.
uint32_t twice(mp_digit* x, uint32_t n) {
  mp_digit carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const mp_digit t = (x[i] << 1) | carry;
    carry = x[i] >> (DIGIT_BIT - 1);
    x[i] = t & MP_DIGIT_MASK;
  }
  x[n] = carry;
  return carry != 0 ? n + 1 : clamp(x, n);
}

// The work area: [w, end). Each method takes its own intermediates from the
// front and hands the rest to its sub-products. The size mul_work_size()
// promises is checked at every level, so that a wrong bound is a failed
// consistency check and never a write past the area.
struct work {
  mp_digit* w;
  mp_digit* end;
  mp_digit* take(uint32_t n) const {
    MP_ASSERT(n <= static_cast<size_t>(end - w), mp_check::product_work_area);
    return w;
  }
  work after(uint32_t n) const { return {w + n, end}; }
};

thread_local mp_mul_method_counts counts;

uint32_t mul_at(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w);
uint32_t sqr_at(mp_digit* r, const mp_digit* a, uint32_t n, work w);

// The product of possibly empty operands: r[0..an+bn) := a·b.
uint32_t mul_any(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  if (an == 0 || bn == 0) {
    zero(r, an + bn);
    return 0;
  }
  return mul_at(r, a, an, b, bn, w);
}

uint32_t sqr_any(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  if (n == 0) return 0;
  return sqr_at(r, a, n, w);
}

uint32_t basecase(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  ++counts.schoolbook;
  mul_basecase(r, a, an, b, bn, an + bn);
  return clamp(r, an + bn);
}

uint32_t karatsuba(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.karatsuba;
  const uint32_t m = std::max(an, bn);
  const uint32_t B = (m + 1) / 2;
  const uint32_t total = an + bn;
  const mp_digit* x0 = a;
  const uint32_t x0n = clamp(a, std::min(B, an));
  const mp_digit* x1 = a + B;
  const uint32_t x1n = an > B ? an - B : 0;
  const mp_digit* y0 = b;
  const uint32_t y0n = clamp(b, std::min(B, bn));
  const mp_digit* y1 = b + B;
  const uint32_t y1n = bn > B ? bn - B : 0;

  mp_digit* t1 = w.take(4 * B + 4);
  mp_digit* t2 = t1 + B + 1;
  mp_digit* z1 = t2 + B + 1;
  const work rest = w.after(4 * B + 4);
  const uint32_t t1n = add(t1, x1, x1n, x0, x0n);
  const uint32_t t2n = add(t2, y1, y1n, y0, y0n);
  uint32_t z1n = mul_any(z1, t1, t1n, t2, t2n, rest);

  // z0 in the low 2B digits of r, z2 above them.
  zero(r, total);
  if (x0n > 0 && y0n > 0) mul_at(r, x0, x0n, y0, y0n, rest);
  if (x1n > 0 && y1n > 0) mul_at(r + 2 * B, x1, x1n, y1, y1n, rest);
  const uint32_t z0n = clamp(r, 2 * B);
  const uint32_t z2n = clamp(r + 2 * B, total - 2 * B);

  z1n = sub(z1, z1, z1n, r, z0n);
  z1n = sub(z1, z1, z1n, r + 2 * B, z2n);  // x1·y0 + x0·y1
  add_into(r + B, total - B, z1, z1n);
  return clamp(r, total);
}

uint32_t karatsuba_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  ++counts.sqr_karatsuba;
  const uint32_t B = (n + 1) / 2;
  const uint32_t total = 2 * n;
  const uint32_t x0n = clamp(a, std::min(B, n));
  const mp_digit* x1 = a + B;
  const uint32_t x1n = n > B ? n - B : 0;

  mp_digit* t = w.take(3 * B + 3);
  mp_digit* z1 = t + B + 1;
  const work rest = w.after(3 * B + 3);
  const uint32_t tn = add(t, x1, x1n, a, x0n);
  uint32_t z1n = tn > 0 ? sqr_at(z1, t, tn, rest) : 0;  // (x1 + x0)²

  zero(r, total);
  if (x0n > 0) sqr_at(r, a, x0n, rest);
  if (x1n > 0) sqr_at(r + 2 * B, x1, x1n, rest);
  const uint32_t z0n = clamp(r, 2 * B);
  const uint32_t z2n = clamp(r + 2 * B, total - 2 * B);

  z1n = sub(z1, z1, z1n, r, z0n);
  z1n = sub(z1, z1, z1n, r + 2 * B, z2n);  // 2·x0·x1
  add_into(r + B, total - B, z1, z1n);
  return clamp(r, total);
}

// The pieces of a Toom-3 split: x = x2·X² + x1·X + x0, each clamped.
struct thirds {
  const mp_digit* p[3];
  uint32_t n[3];
  thirds(const mp_digit* x, uint32_t xn, uint32_t B) {
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t lo = k * B;
      const uint32_t hi = k == 2 ? xn : std::min(xn, lo + B);
      p[k] = x + lo;
      n[k] = hi > lo ? clamp(x + lo, hi - lo) : 0;
    }
  }
};

// The values of a split operand at 1, −1 (signed) and 2.
void evaluate(const thirds& x, mp_digit* p1, mp_digit* m1, mp_digit* p2, uint32_t& p1n, signed_digits& m,
              uint32_t& p2n) {
  const uint32_t en = add(p1, x.p[0], x.n[0], x.p[2], x.n[2]);  // x0 + x2
  m = sub_signed(m1, p1, en, x.p[1], x.n[1]);                     // x(−1)
  p1n = add(p1, p1, en, x.p[1], x.n[1]);                          // x(1)
  p2n = add(p2, p1, p1n, x.p[2], x.n[2]);
  p2n = twice(p2, p2n);
  p2n = sub(p2, p2, p2n, x.p[0], x.n[0]);  // x(2) = x0 + 2 x1 + 4 x2
}

// From the values at 0, −1, 1, 2 and ∞ (w0, ±w1, w2, w3, w4) to the five
// coefficients, then r[0..total) := their sum at offsets 0, B, .., 4B. The
// steps are those explained in mul_toom3.cpp.
uint32_t toom3_finish(mp_digit* r, uint32_t total, uint32_t B, mp_digit* w0, uint32_t w0n, mp_digit* w1,
                      uint32_t w1n, bool w1neg, mp_digit* w2, uint32_t w2n, mp_digit* w3, uint32_t w3n,
                      mp_digit* w4, uint32_t w4n) {
  w3n = w1neg ? add(w3, w3, w3n, w1, w1n) : sub(w3, w3, w3n, w1, w1n);  // p(2) − p(−1) ≥ 0
  w3n = div3(w3, w3n);
  w1n = w1neg ? add(w1, w2, w2n, w1, w1n) : sub(w1, w2, w2n, w1, w1n);  // p(1) − p(−1) ≥ 0
  w1n = half(w1, w1n);
  w2n = sub(w2, w2, w2n, w0, w0n);
  w3n = sub(w3, w3, w3n, w2, w2n);
  w3n = half(w3, w3n);
  w3n = sub(w3, w3, w3n, w4, w4n);
  w3n = sub(w3, w3, w3n, w4, w4n);
  w2n = sub(w2, w2, w2n, w4, w4n);
  w2n = sub(w2, w2, w2n, w1, w1n);
  w1n = sub(w1, w1, w1n, w3, w3n);

  zero(r, total);
  copy(r, w0, w0n);
  add_into(r + B, total - B, w1, w1n);
  add_into(r + 2 * B, total - 2 * B, w2, w2n);
  add_into(r + 3 * B, total - 3 * B, w3, w3n);
  add_into(r + 4 * B, total - 4 * B, w4, w4n);
  return clamp(r, total);
}

uint32_t toom3(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.toom3;
  const uint32_t total = an + bn;
  const uint32_t B = (std::max(an, bn) + 2) / 3;
  const thirds x(a, an, B), y(b, bn, B);
  // Evaluations: at 1 and 2 below B + 3 digits, at −1 below B + 2. Their
  // products below 2B + 8 digits.
  const uint32_t E = B + 4, P = 2 * E;
  mp_digit* ap1 = w.take(6 * E + 5 * P);
  mp_digit* am1 = ap1 + E;
  mp_digit* ap2 = am1 + E;
  mp_digit* bp1 = ap2 + E;
  mp_digit* bm1 = bp1 + E;
  mp_digit* bp2 = bm1 + E;
  mp_digit* w0 = bp2 + E;
  mp_digit* w1 = w0 + P;
  mp_digit* w2 = w1 + P;
  mp_digit* w3 = w2 + P;
  mp_digit* w4 = w3 + P;
  const work rest = w.after(6 * E + 5 * P);

  uint32_t ap1n, ap2n, bp1n, bp2n;
  signed_digits am{}, bm{};
  evaluate(x, ap1, am1, ap2, ap1n, am, ap2n);
  evaluate(y, bp1, bm1, bp2, bp1n, bm, bp2n);

  const uint32_t w1n = mul_any(w1, am.x, am.n, bm.x, bm.n, rest);
  const bool w1neg = w1n > 0 && (am.neg != bm.neg);  // p(−1)
  const uint32_t w2n = mul_any(w2, ap1, ap1n, bp1, bp1n, rest);  // p(1)
  const uint32_t w3n = mul_any(w3, ap2, ap2n, bp2, bp2n, rest);  // p(2)
  const uint32_t w0n = mul_any(w0, x.p[0], x.n[0], y.p[0], y.n[0], rest);  // p(0)
  const uint32_t w4n = mul_any(w4, x.p[2], x.n[2], y.p[2], y.n[2], rest);  // p(∞)
  return toom3_finish(r, total, B, w0, w0n, w1, w1n, w1neg, w2, w2n, w3, w3n, w4, w4n);
}

uint32_t toom3_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  ++counts.sqr_toom3;
  const uint32_t total = 2 * n;
  const uint32_t B = (n + 2) / 3;
  const thirds x(a, n, B);
  const uint32_t E = B + 4, P = 2 * E;
  mp_digit* ap1 = w.take(3 * E + 5 * P);
  mp_digit* am1 = ap1 + E;
  mp_digit* ap2 = am1 + E;
  mp_digit* w0 = ap2 + E;
  mp_digit* w1 = w0 + P;
  mp_digit* w2 = w1 + P;
  mp_digit* w3 = w2 + P;
  mp_digit* w4 = w3 + P;
  const work rest = w.after(3 * E + 5 * P);

  uint32_t ap1n, ap2n;
  signed_digits am{};
  evaluate(x, ap1, am1, ap2, ap1n, am, ap2n);
  // Every value a square, so none is negative.
  const uint32_t w1n = sqr_any(w1, am.x, am.n, rest);
  const uint32_t w2n = sqr_any(w2, ap1, ap1n, rest);
  const uint32_t w3n = sqr_any(w3, ap2, ap2n, rest);
  const uint32_t w0n = sqr_any(w0, x.p[0], x.n[0], rest);
  const uint32_t w4n = sqr_any(w4, x.p[2], x.n[2], rest);
  return toom3_finish(r, total, B, w0, w0n, w1, w1n, false, w2, w2n, w3, w3n, w4, w4n);
}

// The long operand cut into slices of mn digits, each multiplied by the short
// one and added at its offset, from the lowest slice up.
uint32_t sliced(mp_digit* r, const mp_digit* lng, uint32_t mx, const mp_digit* shrt, uint32_t mn, work w) {
  ++counts.sliced;
  const uint32_t total = mx + mn;
  zero(r, total);
  mp_digit* prod = w.take(2 * mn);
  const work rest = w.after(2 * mn);
  for (uint32_t lo = 0; lo < mx; lo += mn) {
    const uint32_t len = clamp(lng + lo, std::min(mn, mx - lo));
    if (len == 0) continue;
    const uint32_t pn = mul_at(prod, lng + lo, len, shrt, mn, rest);
    add_into(r + lo, total - lo, prod, pn);
  }
  return clamp(r, total);
}

// The choice of mp_mul, at every level, by the shorter length mn: slices when
// the longer operand has at least 2·mn digits and mn is at least
// mp_mul_cutoff; otherwise Toom-3 from mp_toom3_mul_cutoff, Karatsuba from
// mp_mul_cutoff, schoolbook below. an, bn > 0.
uint32_t mul_at(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  const bool a_short = bn > an;
  const uint32_t mn = a_short ? an : bn;
  const uint32_t mx = a_short ? bn : an;
  if (mn < mp_mul_cutoff || mx < 2 * mn) {
    if (mn >= mp_toom3_mul_cutoff) return toom3(r, a, an, b, bn, w);
    if (mn >= mp_mul_cutoff) return karatsuba(r, a, an, b, bn, w);
    return basecase(r, a, an, b, bn);
  }
  return a_short ? sliced(r, b, bn, a, an, w) : sliced(r, a, an, b, bn, w);
}

// The choice of mp_sqr, at every level. n > 0.
uint32_t sqr_at(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  if (n >= mp_toom3_sqr_cutoff) return toom3_sqr(r, a, n, w);
  if (n >= mp_sqr_cutoff) return karatsuba_sqr(r, a, n, w);
  ++counts.sqr_schoolbook;
  mul_basecase(r, a, n, a, n, 2 * n);
  return clamp(r, 2 * n);
}

}  // namespace

// The bound, for a product of total length t = an + bn, is S(t) = 12t + 2048.
// One level takes, with n the longer length and B its half or third:
//   Karatsuba  4B + 4 <= 4t/3 + 6       (n < 2t/3, as the shorter is over n/2)
//   Toom-3     16(B + 4) <= 32t/9 + 96
//   slices     2·mn <= 2t/3             (mn <= t/3)
// and hands its sub-products totals of at most 2t/3 + 3, 4t/9 + 10 and 2t/3.
// By induction S covers each level plus its sub-products once t >= 70
// (Toom-3: 32t/9 + 96 + 12(4t/9 + 10) <= 12t); below that a few levels of at
// most a few hundred digits each stay within the constant. Squares take less
// than products of the same length. work::take checks the bound as it goes.
uint32_t mul_work_size(uint32_t an, uint32_t bn) { return 12 * (an + bn) + 2048; }

namespace {

// ---- Short operands: column blocks in vector registers ----
//
// Digit k of the product is the sum of a[i]·b[k−i] plus the carry from
// column k−1. The kernel forms a block of consecutive columns c .. c+W−1 in
// vector lanes, one 64-bit lane per column: for every row i, a[i] is
// broadcast to all lanes and multiplied by the digits b[c−i .. c−i+W−1].
// Four rows are summed in the lanes before anything else is done with them:
// 4·(2^31 − 1)² < 2^64, so the sum of four digit products cannot overflow.
// Only then is the sum split into its low 31 bits and the rest, added to the
// block's two accumulators (below 2^48 for up to 2^16 rows). At the end of the
// block its lanes are turned into digits: column k receives the low sum of its
// lane, the high sum of the lane before and the carry.
//
// Only the rows that reach the block are visited (row i covers columns
// i .. i+bn−1). b is read from a copy padded with kLead zeros below and
// kTail above, so that a row that covers only part of the block reads zeros
// for the rest. The vector kernels keep the copy in 64-bit lanes, whose low
// halves are what the unsigned 32×32-bit vector multiplication reads.

constexpr uint32_t kPadMax = 2048;  // longest operand taken this way
constexpr uint32_t kLead = 40;       // zeros below b: rows read down to b[c − i − 3], i ≤ c + 31
constexpr uint32_t kTail = 40;       // zeros above b: up to b[bn + 30], rounded up

// Turns one block of lane sums into digits r[c .. c+width).
inline void settle(mp_digit* r, uint32_t c, uint32_t width, const uint64_t* lo, const uint64_t* hi, uint64_t& carry,
                   uint64_t& hi_prev) {
  for (uint32_t j = 0; j < width; ++j) {
    const uint64_t v = lo[j] + hi_prev + carry;
    r[c + j] = mp_lo(v);
    carry = mp_hi(v);
    hi_prev = hi[j];
  }
}

using block_kernel = void (*)(mp_digit*, const mp_digit*, uint32_t, const mp_digit*, uint32_t, uint32_t);

// The rows that reach the block of columns c .. c+W−1: [first, end).
inline uint32_t first_row(uint32_t c, uint32_t bn) { return c + 1 > bn ? c + 1 - bn : 0; }
inline uint32_t end_row(uint32_t c, uint32_t W, uint32_t an) { return std::min(an, c + W); }

// GCC 12's AVX-512 headers leave a don't-care operand of some intrinsics
// unset, which its own flow analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// R rows (1 to 4) from row i into the four accumulator pairs of an AVX-512
// block of 32 columns; base points at b[c] in the padded copy.
template <int R>
__attribute__((target("avx512f"), always_inline)) inline void rows_avx512(const mp_digit* a, uint32_t i,
                                                                         const uint64_t* base, __m512i* lo,
                                                                         __m512i* hi) {
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  __m512i u[R];
  for (int k = 0; k < R; ++k) u[k] = _mm512_set1_epi32(static_cast<int>(a[i + k]));
  for (int v = 0; v < 4; ++v) {
    const uint64_t* p = base + 8 * v - i;
    __m512i s = _mm512_mul_epu32(u[0], _mm512_loadu_si512(p));
    for (int k = 1; k < R; ++k) s = _mm512_add_epi64(s, _mm512_mul_epu32(u[k], _mm512_loadu_si512(p - k)));
    lo[v] = _mm512_add_epi64(lo[v], _mm512_and_si512(s, mask));
    hi[v] = _mm512_add_epi64(hi[v], _mm512_srli_epi64(s, DIGIT_BIT));
  }
}

__attribute__((target("avx512f"))) void columns_avx512(mp_digit* r, const mp_digit* a, uint32_t an,
                                                        const mp_digit* b, uint32_t bn, uint32_t cols) {
  constexpr uint32_t W = 32;
  alignas(64) uint64_t bp[kLead + kPadMax + kTail];
  const uint32_t padded = kLead + bn + kTail;
  for (uint32_t j = 0; j < padded; j += 8) _mm512_store_si512(bp + j, _mm512_setzero_si512());
  // Sixteen digits at a time, the last load masked; the lanes past b are
  // zero, so whole vectors are stored (within the padding).
  for (uint32_t j = 0; j < bn; j += 16) {
    const __mmask16 m = bn - j >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (bn - j)) - 1);
    const __m512i d = _mm512_maskz_loadu_epi32(m, b + j);
    _mm512_storeu_si512(bp + kLead + j, _mm512_cvtepu32_epi64(_mm512_castsi512_si256(d)));
    _mm512_storeu_si512(bp + kLead + j + 8, _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(d, 1)));
  }
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  const __m512i zero = _mm512_setzero_si512();
  // The lanes of the vector before, whose top lane feeds lane 0 of the next:
  // the high sums, and the two rounds of carries below.
  __m512i prev_hi = zero, prev_c = zero, prev_g = zero;
  uint64_t ripple = 0;  // a carry left over by the rare scalar fix-up
  for (uint32_t c = 0; c < cols; c += W) {
    __m512i lo[4] = {zero, zero, zero, zero}, hi[4] = {zero, zero, zero, zero};
    const uint64_t* base = bp + kLead + c;  // b[c − i] is base[−i]
    const uint32_t end = end_row(c, W, an);
    uint32_t i = first_row(c, bn);
    for (; i + 4 <= end; i += 4) rows_avx512<4>(a, i, base, lo, hi);
    switch (end - i) {
      case 3:
        rows_avx512<3>(a, i, base, lo, hi);
        break;
      case 2:
        rows_avx512<2>(a, i, base, lo, hi);
        break;
      case 1:
        rows_avx512<1>(a, i, base, lo, hi);
        break;
      default:
        break;
    }
    for (uint32_t v = 0; v < 4 && c + 8 * v < cols; ++v) {
      // Column j's value is lo[j] + hi[j−1]; it is split into a digit and a
      // carry twice, each carry moved one lane up, which leaves digits plus
      // carries of 0 or 1. Only where such a carry meets a digit 2^31 − 1 does
      // it ripple further, which the scalar pass below settles.
      const __m512i s = _mm512_add_epi64(lo[v], _mm512_alignr_epi64(hi[v], prev_hi, 7));
      const __m512i cv = _mm512_srli_epi64(s, DIGIT_BIT);
      const __m512i e = _mm512_add_epi64(_mm512_and_si512(s, mask), _mm512_alignr_epi64(cv, prev_c, 7));
      const __m512i g = _mm512_srli_epi64(e, DIGIT_BIT);
      __m512i x = _mm512_add_epi64(_mm512_and_si512(e, mask), _mm512_alignr_epi64(g, prev_g, 7));
      prev_hi = hi[v];
      prev_c = cv;
      prev_g = g;
      const uint32_t width = std::min(8u, cols - (c + 8 * v));
      const __mmask8 lanes = static_cast<__mmask8>((1u << width) - 1);
      if (ripple != 0 || _mm512_mask_cmpgt_epu64_mask(lanes, x, mask) != 0) {
        alignas(64) uint64_t t[8];
        _mm512_store_si512(t, x);
        for (uint32_t j = 0; j < width; ++j) {
          const uint64_t y = t[j] + ripple;
          t[j] = y & MP_DIGIT_MASK;
          ripple = y >> DIGIT_BIT;
        }
        x = _mm512_load_si512(t);
      }
      _mm512_mask_cvtepi64_storeu_epi32(r + c + 8 * v, lanes, x);
    }
  }
}

#pragma GCC diagnostic pop

// The same with AVX2 in blocks of 16 columns: four vectors of four lanes,
// whose eight accumulators, four broadcasts and temporaries fill the sixteen
// vector registers (a 32-column block would spill its accumulators).
template <int R>
__attribute__((target("avx2"), always_inline)) inline void rows_avx2(const mp_digit* a, uint32_t i,
                                                                    const uint64_t* base, __m256i* lo, __m256i* hi) {
  const __m256i mask = _mm256_set1_epi64x(MP_DIGIT_MASK);
  __m256i u[R];
  for (int k = 0; k < R; ++k) u[k] = _mm256_set1_epi32(static_cast<int>(a[i + k]));
  for (int v = 0; v < 4; ++v) {
    const uint64_t* p = base + 4 * v - i;
    __m256i s = _mm256_mul_epu32(u[0], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    for (int k = 1; k < R; ++k)
      s = _mm256_add_epi64(s, _mm256_mul_epu32(u[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - k))));
    lo[v] = _mm256_add_epi64(lo[v], _mm256_and_si256(s, mask));
    hi[v] = _mm256_add_epi64(hi[v], _mm256_srli_epi64(s, DIGIT_BIT));
  }
}

__attribute__((target("avx2"))) void columns_avx2(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b,
                                                  uint32_t bn, uint32_t cols) {
  constexpr uint32_t W = 16;
  alignas(32) uint64_t bp[kLead + kPadMax + kTail];
  std::memset(bp, 0, kLead * sizeof(uint64_t));
  for (uint32_t j = 0; j < bn; ++j) bp[kLead + j] = b[j];
  std::memset(bp + kLead + bn, 0, kTail * sizeof(uint64_t));
  alignas(32) uint64_t lo_lanes[W], hi_lanes[W];
  uint64_t carry = 0, hi_prev = 0;
  for (uint32_t c = 0; c < cols; c += W) {
    __m256i lo[4], hi[4];
    for (int v = 0; v < 4; ++v) lo[v] = hi[v] = _mm256_setzero_si256();
    const uint64_t* base = bp + kLead + c;
    const uint32_t end = end_row(c, W, an);
    uint32_t i = first_row(c, bn);
    for (; i + 4 <= end; i += 4) rows_avx2<4>(a, i, base, lo, hi);
    switch (end - i) {
      case 3:
        rows_avx2<3>(a, i, base, lo, hi);
        break;
      case 2:
        rows_avx2<2>(a, i, base, lo, hi);
        break;
      case 1:
        rows_avx2<1>(a, i, base, lo, hi);
        break;
      default:
        break;
    }
    for (int v = 0; v < 4; ++v) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(lo_lanes + 4 * v), lo[v]);
      _mm256_store_si256(reinterpret_cast<__m256i*>(hi_lanes + 4 * v), hi[v]);
    }
    settle(r, c, std::min(W, cols - c), lo_lanes, hi_lanes, carry, hi_prev);
  }
}

// Without vector units: the same blocks of 32 columns and sums of four rows
// in plain 64-bit words (which the compiler may still spread over the
// processor's baseline vector registers).
void columns_scalar(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  constexpr uint32_t W = 32;
  mp_digit bp[kLead + kPadMax + kTail];
  std::memset(bp, 0, kLead * sizeof(mp_digit));
  std::memcpy(bp + kLead, b, size_t{bn} * sizeof(mp_digit));
  std::memset(bp + kLead + bn, 0, kTail * sizeof(mp_digit));
  uint64_t lo[W], hi[W];
  uint64_t carry = 0, hi_prev = 0;
  for (uint32_t c = 0; c < cols; c += W) {
    std::memset(lo, 0, sizeof lo);
    std::memset(hi, 0, sizeof hi);
    const mp_digit* base = bp + kLead + c;
    const uint32_t end = end_row(c, W, an);
    uint32_t i = first_row(c, bn);
    for (; i < end; i += 4) {
      // Rows past the last one count as zero rows.
      const uint64_t u0 = a[i], u1 = i + 1 < end ? a[i + 1] : 0, u2 = i + 2 < end ? a[i + 2] : 0,
                     u3 = i + 3 < end ? a[i + 3] : 0;
      const mp_digit* p = base - i;
      for (int32_t j = 0; j < static_cast<int32_t>(W); ++j) {
        // p[j − 3] is at most 3 + 31 digits below b[c − i] with i ≤ c + 31:
        // still within the lead of zeros, as long as the row exists; for a
        // missing row the multiplier is zero.
        const uint64_t s = u0 * p[j] + u1 * p[j - 1] + u2 * p[j - 2] + u3 * p[j - 3];
        lo[j] += s & MP_DIGIT_MASK;
        hi[j] += s >> DIGIT_BIT;
      }
    }
    settle(r, c, std::min(W, cols - c), lo, hi, carry, hi_prev);
  }
}

block_kernel pick_kernel() {
  switch (mp_vector_level()) {
    case mp_vector_isa::avx512:
      return columns_avx512;
    case mp_vector_isa::avx2:
      return columns_avx2;
    default:
      return columns_scalar;
  }
}

// Chosen on first use (not at static initialisation, which another unit's
// initialisers might precede).
block_kernel columns_kernel() {
  static const block_kernel k = pick_kernel();
  return k;
}

// ---- Long operands: rows into column sums in memory ----

// One row of the schoolbook product into split column sums: for each j,
// u·b[j] = hi·2^31 + lo adds lo to lo_sum[j] (its own column) and hi to
// hi_sum[j] (due in the next column). With no carry passed from one digit
// product to the next, the loop runs as wide vector multiplications.
inline __attribute__((always_inline)) void add_row(uint64_t* __restrict lo_sum, uint64_t* __restrict hi_sum,
                                                   const mp_digit* __restrict b, uint32_t n, uint32_t u) {
  for (uint32_t j = 0; j < n; ++j) {
    const uint64_t p = uint64_t{b[j]} * u;
    lo_sum[j] += p & MP_DIGIT_MASK;
    hi_sum[j] += p >> DIGIT_BIT;
  }
}

// The columns are summed in blocks, each row adding the part of it that falls
// into the block; then a carry pass turns the block into digits. Compiled for
// the widest vector multiplications the processor has; the clone is chosen
// once, when the program is loaded.
__attribute__((target_clones("avx512f", "avx2", "default"))) void rows_blocked(mp_digit* r, const mp_digit* a,
                                                                                uint32_t an, const mp_digit* b,
                                                                                uint32_t bn, uint32_t cols) {
  constexpr uint32_t kBlock = 512;
  uint64_t lo_sum[kBlock], hi_sum[kBlock];
  uint64_t carry = 0, hi_prev = 0;
  for (uint32_t c0 = 0; c0 < cols; c0 += kBlock) {
    const uint32_t c1 = std::min(c0 + kBlock, cols);
    const uint32_t width = c1 - c0;
    std::memset(lo_sum, 0, size_t{width} * sizeof(uint64_t));
    std::memset(hi_sum, 0, size_t{width} * sizeof(uint64_t));
    // Row i covers columns i .. i + bn − 1.
    for (uint32_t i = 0; i < an && i < c1; ++i) {
      const uint32_t u = a[i];
      if (u == 0) continue;
      const uint32_t first = std::max(c0, i);
      const uint32_t last = std::min(c1, i + bn);
      if (first >= last) continue;
      add_row(lo_sum + (first - c0), hi_sum + (first - c0), b + (first - i), last - first, u);
    }
    settle(r, c0, width, lo_sum, hi_sum, carry, hi_prev);
  }
}

}  // namespace

void mul_basecase(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t digs) {
  // Rows run over the shorter operand.
  if (an > bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  const uint32_t cols = std::min(an + bn, digs);
  if (bn > kPadMax) {
    rows_blocked(r, a, an, b, bn, cols);
    return;
  }
  columns_kernel()(r, a, an, b, bn, cols);
}

uint32_t mul(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, mp_digit* w,
             mp_digit* w_end, method top) {
  if (an == 0 || bn == 0) {
    zero(r, an + bn);
    return 0;
  }
  const work area{w, w_end};
  switch (top) {
    case method::karatsuba:
      return karatsuba(r, a, an, b, bn, area);
    case method::toom3:
      return toom3(r, a, an, b, bn, area);
    default:
      return mul_at(r, a, an, b, bn, area);
  }
}

uint32_t sqr(mp_digit* r, const mp_digit* a, uint32_t n, mp_digit* w, mp_digit* w_end, method top) {
  if (n == 0) return 0;
  const work area{w, w_end};
  switch (top) {
    case method::schoolbook:
      ++counts.sqr_schoolbook;
      mul_basecase(r, a, n, a, n, 2 * n);
      return clamp(r, 2 * n);
    case method::karatsuba:
      return karatsuba_sqr(r, a, n, area);
    case method::toom3:
      return toom3_sqr(r, a, n, area);
    default:
      return sqr_at(r, a, n, area);
  }
}

}  // namespace mp_digits

mp_mul_method_counts& mp_mul_methods() { return mp_digits::counts; }
