// Long real numbers on mp for the zeta method: products and quotients that
// keep only the leading bits, a binary floating-point value with a proven
// bound on its relative error, and pi by binary splitting.
//
// The library refuses any value above MP_MAXDIGITS digits (1011840 bits). The
// working precision of the zeta method reaches that far, so a product of two
// such numbers, or a dividend twice as long as its quotient, would not fit.
// mul_shr and div_shl therefore never form a value longer than kFitBits: a
// product that would not fit drops the operands' bits below its last unit and
// is cut into partial products (a short product: about three products of half
// the length for a full-length result), a dividend that would not fit is
// divided in blocks from its top. Below that size each is one library product
// or division. The blocks cost a schoolbook-shaped division when the divisor
// is long, so div takes a reciprocal by Newton's iteration instead there, and
// isqrt_shl is used below 4096 bits only.
//
// Every result states its error. mul_shr truncates, so its result r lies in
// (x - leaves, x] for the exact x = |a b| / 2^drop, where leaves is the number
// of partial products it returns; div_shl and isqrt_shl are exact floors. A
// real carries rel, a bound on |x - v| / |v| for the true x it stands for and
// its value v; every operation below adds the error of its own rounding to
// the errors of its operands (see long_real.cpp).
#pragma once

#include <cstdint>

#include "mp/integer.h"

namespace bz::long_real {

using mp::integer;

// No operand or result of a single library call here is longer than this.
inline constexpr int32_t kFitBits = (int32_t{MP_MAXDIGITS} - 4) * DIGIT_BIT;

// r := trunc(|a b| / 2^drop) with the sign of a b, for any drop (a negative
// drop shifts left). Returns the number of partial products: the truncated r
// lies in (x - leaves, x] for x = |a b| / 2^drop. r must fit in kFitBits.
int32_t mul_shr(const integer& a, const integer& b, int32_t drop, integer& r);

// q := floor(|a| 2^k / |b|) for k >= 0 and b != 0, exact, with no operand
// longer than kFitBits (the dividend is taken in blocks when it would be).
// b must have at most kFitBits - 64 bits, q at most kFitBits.
void div_shl(const integer& a, int32_t k, const integer& b, integer& q);

// s := floor(sqrt(a 2^(2k))) for a word a > 0 and k >= 0, exact. Its
// Newton steps divide a dividend of 2k bits, in blocks past the digit limit:
// for k near the limit, sqrt_word is the quasi-linear way.
void isqrt_shl(uint32_t a, int32_t k, integer& s);

// A non-negative error bound of any size: m 2^e with m a double in [0.5, 1)
// (or 0) and a 64-bit exponent, since the relative errors here reach 2^-1000000,
// far below the doubles' range. Sums and products round upward.
struct bound {
  double m = 0;
  int64_t e = 0;
  bound() = default;
  bound(double x);  // NOLINT: a double converts
  static bound pow2(int64_t k);  // 2^k
  double to_double() const;      // clamped to the doubles' range
};
bound operator+(const bound& a, const bound& b);
bound operator*(const bound& a, const bound& b);
bool operator<(const bound& a, const bound& b);
inline bound ldexp(const bound& a, int64_t k) { bound r = a; if (r.m != 0) r.e += k; return r; }

// v = m 2^e approximating some x with |x - v| <= rel |v|. m >= 0 except where
// said; a real of value zero has rel 0 and stands for exactly zero.
struct real {
  integer m;
  int64_t e = 0;
  bound rel;
};

// x exactly (rel 0), or x / 2^k exactly.
real exact(const integer& x, int64_t e = 0);

// a b, a / b, a * w, a / w to a mantissa of prec bits (truncated); signs follow
// the operands. a / b needs b != 0.
real mul(const real& a, const real& b, int32_t prec);
real div(const real& a, const real& b, int32_t prec);
real mul_word(const real& a, uint32_t w, int32_t prec);
real div_word(const real& a, uint32_t w, int32_t prec);
// a + b with rel bounded for operands of the same sign, or when |b| <= |a| / 4
// (no cancellation beyond a factor 3/4).
real add(const real& a, const real& b, int32_t prec);
// 1 / b to a mantissa of prec bits, b != 0, and sqrt(a) for 0 < a < 2^31 to
// frac fractional bits. Above 4096 bits both take Newton's iteration, each
// step from half the precision with products of about the precision's length
// (short products of mul_shr past the digit limit): the reciprocal carries
// its bound through the steps, the square root takes it from its residual
// 1 - a z^2 formed afresh (long_real.cpp). No step divides a long dividend by
// a long divisor. div takes the reciprocal when its dividend would not fit or
// both its divisor and its quotient are longer than 4096 bits.
real recip(const real& b, int32_t prec);
real sqrt_word(uint32_t a, int32_t frac);
// a^k for k >= 1.
real pow(const real& a, int32_t k, int32_t prec);
// n! / (lo - 1)! = lo (lo + 1) ... n, exact where it fits in prec bits.
real factorial_range(int32_t lo, int32_t n, int32_t prec);
// trunc(v 2^frac) and the bound on |x 2^frac - result| in units (rel |v| 2^frac
// plus the truncation).
integer to_fixed(const real& v, int32_t frac, bound& err);
// log2 |v| (approximately; -inf for zero).
double log2_abs(const real& v);

// pi with a mantissa of prec bits, by Chudnovsky's series summed by binary
// splitting (the products of the splitting, where they would not fit, are
// carried as reals) and sqrt(10005) by Newton's method on integers.
real pi(int32_t prec);

}  // namespace bz::long_real
