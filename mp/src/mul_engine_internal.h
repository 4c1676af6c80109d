// The product engine's own pieces, shared by the files that hold its methods
// (mul_karatsuba.cpp, mul_toom3.cpp, mul_toom4.cpp, the squares' sqr_*.cpp,
// the slicing in mul.cpp, the short products' kernels in mul_short.cpp) and
// by its dispatch in mul_engine.cpp; not part of the public interface.
//
// Conventions as in mul_engine.h: a digit array with its length, lengths
// clamped, 0 for the value zero; a product written to r fills all an + bn
// digits of r, and r overlaps neither an operand nor the work area.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>

#include "digit_vector.h"
#include "mp_assert.h"
#include "mp_internal.h"
#include "mul_engine.h"
#include "mul_method_counts.h"

namespace mp_internal::mul {

// r := a + b; r may be a or b. Returns the clamped length (r holds
// max(an, bn) + 1 digits).
inline uint32_t add(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  const mp_digit carry = digit::add_1(r + bn, a + bn, an - bn, digit::add_n(r, a, b, bn));
  r[an] = carry;
  return carry != 0 ? an + 1 : clamp(r, an);
}

// r := a − b for a ≥ b; r may be a or b. Returns the clamped length.
inline uint32_t sub(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  digit::sub_1(r + bn, a + bn, an - bn, digit::sub_n(r, a, b, bn));
  return clamp(r, an);
}

// r[0..rn) += a[0..an); the sum fits rn digits.
inline void add_into(mp_digit* r, uint32_t rn, const mp_digit* a, uint32_t an) {
  digit::add_1(r + an, r + an, rn - an, digit::add_n(r, r, a, an));
}

// A signed value: magnitude x[0..n) and a sign (never negative when n = 0).
struct signed_digits {
  mp_digit* x;
  uint32_t n;
  bool neg;
};

// r[0..total) := c[0] + c[1]·X + .. + c[K−1]·X^(K−1) for X = 2^(31·B), clamped:
// the last step of every Toom method, whatever its number of coefficients.
// They are non-negative (their signs are not read) and the sum fits total.
template <uint32_t K>
inline uint32_t recompose(mp_digit* r, uint32_t total, uint32_t B, const signed_digits (&c)[K]) {
  zero(r, total);
  copy(r, c[0].x, c[0].n);
#pragma GCC unroll 8
  for (uint32_t k = 1; k < K; ++k) add_into(r + k * B, total - k * B, c[k].x, c[k].n);
  return clamp(r, total);
}

// r := a − b on magnitudes of either order; r may be a or b.
inline signed_digits sub_signed(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (cmp(a, an, b, bn) >= 0) return {r, sub(r, a, an, b, bn), false};
  const uint32_t n = sub(r, b, bn, a, an);
  return {r, n, n > 0};
}

// The work area (digit_span.h): the products take digits from the front of
// [w, end) and hand the rest to their sub-products; mul_work_size() is the
// size they promise.
using digit::work;

// The dispatch (mul_engine.cpp): each takes the method that mul_method or
// sqr_method names for the lengths. an, bn, n > 0.
uint32_t mul_at(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w);
uint32_t sqr_at(mp_digit* r, const mp_digit* a, uint32_t n, work w);

// The same for possibly empty operands: r[0..an+bn) := a·b, r[0..2n) := a².
inline uint32_t mul_any(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  if (an == 0 || bn == 0) {
    zero(r, an + bn);
    return 0;
  }
  return mul_at(r, a, an, b, bn, w);
}

inline uint32_t sqr_any(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  if (n == 0) return 0;
  return sqr_at(r, a, n, w);
}

// The recursive methods, each in the file that explains it (the short ones
// are mul_short and sqr_short, mul_engine.h). Operands non-empty.
uint32_t karatsuba(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w);
uint32_t toom3(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w);
uint32_t toom4(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w);
// lng has mx >= 2·mn digits (mul.cpp).
uint32_t sliced(mp_digit* r, const mp_digit* lng, uint32_t mx, const mp_digit* shrt, uint32_t mn, work w);
uint32_t karatsuba_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w);
uint32_t toom3_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w);
uint32_t toom4_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w);
// mul_transform.cpp: the shorter operand has at most kMaxShort digits.
uint32_t transform(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w);
uint32_t transform_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w);
uint32_t transform_work_size(uint32_t an, uint32_t bn);

// The K pieces of a split in X = 2^(31·B): x = x[K−1]·X^(K−1) + .. + x1·X + x0,
// each clamped; the top piece takes whatever lies above (K−1)·B. Toom-3 and
// Toom-4 split the same way and differ only in K, so the cut is written once.
template <uint32_t K>
struct toom_split {
  const mp_digit* p[K];
  uint32_t n[K];
  toom_split(const mp_digit* x, uint32_t xn, uint32_t B) {
    for (uint32_t k = 0; k < K; ++k) {
      const uint32_t lo = k * B;
      const uint32_t hi = k == K - 1 ? xn : std::min(xn, lo + B);
      p[k] = x + lo;
      n[k] = hi > lo ? clamp(x + lo, hi - lo) : 0;
    }
  }
};

// The parts of Toom-3 that its product and its square share (mul_toom3.cpp).
//
// The pieces of a split: x = x2·X² + x1·X + x0.
using thirds = toom_split<3>;

// The work area of one Toom-3 level, carved from the front of the level's
// area: for each split operand (two for a product, one for a square) its
// values at 1, −1 and 2, then the five products p(0), p(−1), p(1), p(2) and
// p(∞). A value at 1 or 2 stays below B + 3 digits and one at −1 below B + 2,
// so B + 4 digits hold any of them, and twice that any product of two.
struct toom3_area {
  static constexpr uint32_t kValueMargin = 4;
  mp_digit* at[2][3]{};  // at[operand]: the values at 1, −1 and 2
  mp_digit* w[5]{};      // the products, in the order above
  work rest{};           // for the sub-products

  static uint32_t size(uint32_t B, uint32_t operands) {
    return operands * 3 * (B + kValueMargin) + 5 * 2 * (B + kValueMargin);
  }
  toom3_area(work area, uint32_t B, uint32_t operands) {
    const uint32_t value = B + kValueMargin, product = 2 * value;
    mp_digit* p = area.take(size(B, operands));
    rest = area.after(size(B, operands));
    for (uint32_t i = 0; i < operands; ++i)
      for (mp_digit*& v : at[i]) {
        v = p;
        p += value;
      }
    for (mp_digit*& v : w) {
      v = p;
      p += product;
    }
  }
};

// The values of a split operand at 1, −1 (signed) and 2, in at[0..3).
struct toom3_values {
  uint32_t p1n;
  signed_digits m1;
  uint32_t p2n;
};
toom3_values toom3_evaluate(const thirds& x, mp_digit* const at[3]);

// From the values at 0, −1, 1, 2 and ∞ (w0, ±w1, w2, w3, w4) to the five
// coefficients, then r[0..total) := their sum at offsets 0, B, .., 4B.
uint32_t toom3_finish(mp_digit* r, uint32_t total, uint32_t B, mp_digit* w0, uint32_t w0n, mp_digit* w1,
                      uint32_t w1n, bool w1neg, mp_digit* w2, uint32_t w2n, mp_digit* w3, uint32_t w3n,
                      mp_digit* w4, uint32_t w4n);

// The parts of Toom-4 that its product and its square share (mul_toom4.cpp).
//
// The pieces of a split: x = x3·X³ + x2·X² + x1·X + x0.
using quarters = toom_split<4>;

// The work area of one Toom-4 level: for each split operand six values of
// B + 4 digits (at 1, −1, 2, −2, 8 times at 1/2, and one for the steps
// between; each below 15·X, B + 1 digits, and one more while it is formed),
// then the seven products and one more place for the interpolation's
// multiples, 2B + 8 digits each (a product of two values has at most 2B + 2
// digits, and the interpolation's sums one or two more).
struct toom4_area {
  static constexpr uint32_t kValueMargin = 4, kProductMargin = 8;
  mp_digit* at[2][6]{};
  mp_digit* w[7]{};
  mp_digit* tmp = nullptr;
  work rest{};

  static uint32_t size(uint32_t B, uint32_t operands) {
    return operands * 6 * (B + kValueMargin) + 8 * (2 * B + kProductMargin);
  }
  toom4_area(work area, uint32_t B, uint32_t operands) {
    mp_digit* p = area.take(size(B, operands));
    rest = area.after(size(B, operands));
    for (uint32_t i = 0; i < operands; ++i)
      for (mp_digit*& v : at[i]) {
        v = p;
        p += B + kValueMargin;
      }
    for (mp_digit*& v : w) {
      v = p;
      p += 2 * B + kProductMargin;
    }
    tmp = p;
  }
};

// The values of a split operand at 1, −1, 2, −2 and 8 times at 1/2.
struct toom4_values {
  signed_digits p1, m1, p2, m2, h;
};
toom4_values toom4_evaluate(const quarters& x, mp_digit* const at[6]);

// The seven products: at 0, 1, −1, 2, −2, 64 times at 1/2, and ∞.
struct toom4_products {
  signed_digits v0, v1, vm1, v2, vm2, vh, vinf;
};
// The coefficients from the products (whose places it overwrites), then
// r[0..total) := their sum at offsets 0, B, .., 6B. tmp: 2B + 8 digits.
uint32_t toom4_finish(mp_digit* r, uint32_t total, uint32_t B, toom4_products& w, mp_digit* tmp);

// The kernels of the short products (mul_short.cpp), in 62-bit words.
//
// mul_packed and sqr_packed, for operands of at most kPackedDigits digits, are
// declared beside the short products' entries (mul_engine.h).
// Without vector units: r[0..cols) := the low cols digits of a·b (cols <=
// an + bn), and r[0..2n) := a², from products of blocks of kPackedDigits
// digits in 62-bit words. r does not overlap the operands.
void mul_blocks(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols);
void sqr_blocks(mp_digit* r, const mp_digit* a, uint32_t n);
// r[0..2n) := a² for 1 < n <= 2·kPackedDigits by halves: the squares of
// both and their product, each in 62-bit words. r does not overlap a.
void sqr_halves(mp_digit* r, const mp_digit* a, uint32_t n);

}  // namespace mp_internal::mul
