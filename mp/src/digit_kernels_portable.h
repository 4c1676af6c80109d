// The plain loops of the digit-vector layer: the portable set's kernels, the
// primitives' own code for short vectors (digit_vector.cpp), and what the
// vector kernels run for a vector's tail or a block they redo. Each full
// primitive here keeps its contract in digit_vector.h; the loops below them
// take a carry in and may start past digit 0.
#pragma once

#include <cstdint>

#include "mp/mp_types.h"
#include "mp_internal.h"

namespace mp_internal::digit::portable {

// c[0..n) := a + b + carry (carry 0 or 1); returns the carry out.
inline mp_digit add_loop(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n, mp_digit carry) {
  for (uint32_t i = 0; i < n; ++i) {
    const mp_digit t = a[i] + b[i] + carry;
    c[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
  return carry;
}

// c[0..n) := a − b − borrow (borrow 0 or 1) modulo 2^(31 n); returns the
// borrow out.
inline mp_digit sub_loop(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n, mp_digit borrow) {
  for (uint32_t i = 0; i < n; ++i) {
    const mp_digit t = a[i] - b[i] - borrow;
    c[i] = t & MP_DIGIT_MASK;
    borrow = t >> DIGIT_BIT;
  }
  return borrow;
}

// c[0..n) := the low digits of x a + y b + carry over n digits; returns what
// carries out (below 2^33). c may be a or b: digit i is read before it is
// written.
inline uint64_t lincomb_loop(mp_digit* c, const mp_digit* a, uint64_t x, const mp_digit* b, uint64_t y, uint32_t n,
                             uint64_t carry) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = a[i] * x + b[i] * y + carry;
    c[i] = mp_lo(t);
    carry = mp_hi(t);
  }
  return carry;
}

// c[from..n) := a[from..n) >> z for 0 < z < 31, upward: c[i] is written
// after a[i + 1] is read, so c may be a.
inline void shr_loop(mp_digit* c, const mp_digit* a, uint32_t from, uint32_t n, int z) {
  for (uint32_t i = from; i + 1 < n; ++i) c[i] = ((a[i] >> z) | (a[i + 1] << (DIGIT_BIT - z))) & MP_DIGIT_MASK;
  if (n > from) c[n - 1] = a[n - 1] >> z;
}

// c[0..n) := the low digits of a[0..n) << z for 0 < z < 31, downward: c[i]
// is written after a[i − 1] is read, so c may be a.
inline void shl_loop(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  for (uint32_t i = n; i-- > 1;) c[i] = ((a[i] << z) | (a[i - 1] >> (DIGIT_BIT - z))) & MP_DIGIT_MASK;
  if (n > 0) c[0] = (a[0] << z) & MP_DIGIT_MASK;
}

// The primitives of digit_vector.h.

inline mp_digit add_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  return add_loop(c, a, b, n, 0);
}

inline mp_digit sub_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  return sub_loop(c, a, b, n, 0);
}

inline uint64_t mul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = uint64_t{a[i]} * d + k;  // a[i] is read before c[i] is written
    c[i] = mp_lo(t);
    k = mp_hi(t);
  }
  return k;
}

inline uint64_t lincomb(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n) {
  return lincomb_loop(c, a, x, b, y, n, 0);
}

inline mp_digit shl(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  if (n == 0) return 0;
  const mp_digit out = a[n - 1] >> (DIGIT_BIT - z);
  shl_loop(c, a, n, z);
  return out;
}

inline mp_digit shr(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  if (n == 0) return 0;
  const mp_digit out = a[0] & ((mp_digit{1} << z) - 1);
  if (c == a)
    shr_loop(c, c, 0, n, z);  // known to be in place, the loop is vectorised
  else
    shr_loop(c, a, 0, n, z);
  return out;
}

}  // namespace mp_internal::digit::portable
