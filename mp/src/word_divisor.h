// Division by an invariant digit or word without a hardware divide: the
// reciprocal of the divisor, made once, and the steps that divide by it. Every
// division of the library by a value of at most two words runs through here:
// the division by a digit or a word and the digit-vector layer's divrem_1, the
// quotient digit of the schoolbook division, the remainders of the gcd, the
// prime exponents of the binomial and the chunks of the text conversion.
//
// digit_divisor        b < 2^32; n div b and n mod b for any 64-bit n.
// u32_divisor          2 <= d < 2^32; x div d and x mod d for any 32-bit x,
//                      each one product and no correction.
// mp_chunk_divisor     3 <= d < 2^31; v div d for v < 2^62 (a remainder and a
//                      digit) with no correction.
// word_reciprocal      a normalised word d (top bit set); <u1, u0> div d and
//                      mod d for u1 < d, the two-by-one step.
// pair_divisor         2^31 < b < 2^62 through a word_reciprocal of b scaled
//                      to a normalised word: the step that takes a remainder
//                      and the next two digits (62 bits) to two quotient
//                      digits.
// two_word_reciprocal  a normalised two-word d; <u2, u1, u0> mod d for
//                      <u2, u1> < d, the three-by-two step.
// word_inverse(d)      the inverse of an odd word d modulo 2^64, for exact
//                      division from the lowest word up.
#pragma once

#include <bit>
#include <cstdint>

#include "mp/mp_types.h"

// A product of two words is taken as a 128-bit integer, which g++ and clang
// offer on every 64-bit target (x86-64, aarch64, ...); 32-bit targets lack it.
#if !defined(__SIZEOF_INT128__)
#error "mp needs 128-bit integers (unsigned __int128), which the compiler offers on 64-bit targets only"
#endif
using mp_u128 = unsigned __int128;

// Digits in pairs: a 62-bit value in a 64-bit word. The two bits a word has
// above a pair leave room to join a remainder and the next pair into two
// words.
inline constexpr int kWordBits = 64;
inline constexpr int kPairBits = 2 * DIGIT_BIT;
inline constexpr int kPairSlack = kWordBits - kPairBits;

// Division of a 64-bit value n by a fixed b (2 <= b < 2^32) without a
// hardware divide: with inv = floor((2^64 - 1) / b) >= (2^64 - b) / b, the
// high half of n inv falls short of n / b by less than n / 2^64 < 1, so it is
// q or q - 1, and one comparison fixes the rest. Callers pass n < b 2^31, a
// remainder and the next digit, whose quotient is a digit.
struct digit_divisor {
  uint64_t b, inv;
  explicit digit_divisor(uint64_t d) : b(d), inv(~uint64_t{0} / d) {}
  uint64_t divrem(uint64_t n, uint64_t& rem) const {
    uint64_t q = static_cast<uint64_t>((mp_u128{n} * inv) >> 64);
    uint64_t r = n - q * b;
    if (r >= b) {
      ++q;
      r -= b;
    }
    rem = r;
    return q;
  }
};

// A divisor 2 <= d < 2^32 with m = floor((2^64 - 1) / d) + 1, by which any
// 32-bit x is divided exactly without a hardware divide: x div d is the high
// half of m x, and x mod d the high half of (m x mod 2^64) d. Both are exact
// because m has twice the bits of x and d (m d - 2^64 < d).
struct u32_divisor {
  uint32_t d;
  uint64_t m;
  static u32_divisor of(uint32_t d) { return {d, ~uint64_t{0} / d + 1}; }
  uint32_t div(uint32_t x) const { return static_cast<uint32_t>((mp_u128{m} * x) >> 64); }
  uint32_t mod(uint32_t x) const { return static_cast<uint32_t>((mp_u128{m * x} * d) >> 64); }
};

// Division of a value v < 2^62 (a remainder below d and the next digit) by a
// fixed d (3 <= d < 2^31) exactly, without a correction: with l = ceil(log2 d)
// and the reciprocal m = ceil(2^(62+l) / d) <= 2^63, m d - 2^(62+l) < d <= 2^l,
// so v m / 2^(62+l) lies below v/d + 1/d and its integer part is floor(v/d).
struct mp_chunk_divisor {
  uint64_t d;
  uint64_t m;
  int shift;  // l - 2: the product's upper word is shifted by this much
  explicit mp_chunk_divisor(uint64_t divisor)
      : d(divisor),
        m(static_cast<uint64_t>(((mp_u128{1} << (62 + std::bit_width(divisor - 1))) + divisor - 1) / divisor)),
        shift(std::bit_width(divisor - 1) - 2) {}
};

// One step of that division: v < 2^62 by dv.d, the quotient returned and the
// remainder left in r.
inline uint64_t s_mp_chunk_step(uint64_t v, const mp_chunk_divisor& dv, uint64_t& r) {
  const uint64_t q = static_cast<uint64_t>((mp_u128{v} * dv.m) >> 64) >> dv.shift;
  r = v - q * dv.d;
  return q;
}

// floor((2^128 - 1) / d) - 2^64 for a d with its top bit set: the quotient of
// <~d, 2^64 - 1> by d (~d < d, so it fits a word), one hardware division where
// the processor has a two-by-one divide, not a call to a 128-bit division.
inline uint64_t reciprocal_word(uint64_t d) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(~uint64_t{0}), "d"(~d), "rm"(d));
  return q;
#else
  return static_cast<uint64_t>(~mp_u128{0} / d);
#endif
}

// Division by an invariant word d whose top bit is set, with its reciprocal
// v = floor((2^128 - 1) / d) - 2^64 (the method of Moller and Granlund,
// "Improved division by invariant integers"): for u1 < d the quotient of
// <u1, u0> by d is the high word of v u1 + <u1, u0>, plus one, or off by one
// in either direction, which two corrections settle. No hardware divide per
// step, and one multiplication less than a quotient by a truncated reciprocal.
struct word_reciprocal {
  uint64_t d, v;
  explicit word_reciprocal(uint64_t dn) : d(dn), v(reciprocal_word(dn)) {}
  // <u1, u0> div d with the remainder in r, for u1 < d.
  uint64_t divrem(uint64_t u1, uint64_t u0, uint64_t& r) const {
    const mp_u128 q = mp_u128{v} * u1 + ((mp_u128{u1} << 64) | u0);
    uint64_t q1 = static_cast<uint64_t>(q >> 64) + 1;
    uint64_t rr = u0 - q1 * d;
    // The first correction is frequent and unpredictable: a mask, no branch.
    const uint64_t over = 0 - static_cast<uint64_t>(rr > static_cast<uint64_t>(q));
    q1 += over;
    rr += over & d;
    if (rr >= d) [[unlikely]] {
      ++q1;
      rr -= d;
    }
    r = rr;
    return q1;
  }
  // <u1, u0> mod d, for u1 < d.
  uint64_t rem(uint64_t u1, uint64_t u0) const {
    const mp_u128 q = mp_u128{v} * u1 + ((mp_u128{u1} << 64) | u0);
    const uint64_t q1 = static_cast<uint64_t>(q >> 64) + 1;
    uint64_t r = u0 - q1 * d;
    r += d & (0 - static_cast<uint64_t>(r > static_cast<uint64_t>(q)));
    if (r >= d) [[unlikely]] r -= d;
    return r;
  }
  uint64_t rem(mp_u128 u) const { return rem(static_cast<uint64_t>(u >> 64), static_cast<uint64_t>(u)); }
};

// Division of digit vectors by 2^31 < b < 2^62, two digits per step. Scaled by
// 2^sh the divisor is a normalised word d. A remainder r < b and the next two
// digits x make r 2^62 + x < b 2^62, which scaled is a two-word value whose
// high word lies below d, and whose quotient by d, the same as that of
// r 2^62 + x by b, is below 2^62: two quotient digits. The running remainder
// is kept scaled by 2^sh.
struct pair_divisor {
  int sh;  // >= 2, so the shifts below are by 2 to 63 bits
  word_reciprocal div;
  explicit pair_divisor(uint64_t b) : sh(std::countl_zero(b)), div(b << sh) {}
  // The quotient of one digit x (a top digit on its own, with no remainder
  // above it) by b; r := the scaled remainder.
  uint64_t first_digit(uint64_t x, uint64_t& r) const { return div.divrem(x >> (kWordBits - sh), x << sh, r); }
  // The quotient of r 2^62 + x by b for a digit pair x, with r the scaled
  // remainder so far, which it replaces. <u1, u0> = r 2^62 + x 2^sh: r is a
  // multiple of 2^sh with sh >= 2, so r 2^62 has nothing in the low word, and
  // x 2^sh's high bits fill the low sh - 2 bits of the high word, where
  // r 2^62 has none.
  uint64_t pair(uint64_t x, uint64_t& r) const {
    return div.divrem((r >> kPairSlack) | (x >> (kWordBits - sh)), x << sh, r);
  }
  // A scaled remainder's value.
  uint64_t unscaled(uint64_t r) const { return r >> sh; }
};

// Remainders by an invariant two-word divisor d = <d1, d0> with the top bit of
// d1 set, with v = floor((2^192 - 1) / d) - 2^64 (the three-by-two method of
// the same paper).
struct two_word_reciprocal {
  mp_u128 d;
  uint64_t d1, d0, v;
  explicit two_word_reciprocal(mp_u128 dn)
      : d(dn), d1(static_cast<uint64_t>(dn >> 64)), d0(static_cast<uint64_t>(dn)) {
    // Start from the reciprocal of d1 and correct it for d0.
    uint64_t w = reciprocal_word(d1);
    uint64_t p = d1 * w + d0;
    if (p < d0) {
      --w;
      if (p >= d1) {
        --w;
        p -= d1;
      }
      p -= d1;
    }
    const mp_u128 t = mp_u128{w} * d0;
    const auto t1 = static_cast<uint64_t>(t >> 64), t0 = static_cast<uint64_t>(t);
    p += t1;
    if (p < t1) {
      --w;
      if (((mp_u128{p} << 64) | t0) >= d) --w;
    }
    v = w;
  }
  // <u2, u1, u0> mod d, for <u2, u1> < d.
  mp_u128 rem(uint64_t u2, uint64_t u1, uint64_t u0) const {
    const mp_u128 q = mp_u128{v} * u2 + ((mp_u128{u2} << 64) | u1);
    const auto q1 = static_cast<uint64_t>(q >> 64), q0 = static_cast<uint64_t>(q);
    const uint64_t r1 = u1 - q1 * d1;
    mp_u128 r = ((mp_u128{r1} << 64) | u0) - mp_u128{d0} * q1 - d;
    if (static_cast<uint64_t>(r >> 64) >= q0) r += d;
    if (r >= d) r -= d;
    return r;
  }
};

// The inverse of an odd word d modulo 2^64 by Newton's iteration: (3d) xor 2
// is right in the low 5 bits, and each step doubles that, 5 -> 10 -> 20 ->
// 40 -> 80 >= 64.
inline uint64_t word_inverse(uint64_t d) {
  constexpr int kSteps = 4;
  uint64_t inv = (3 * d) ^ 2;
  for (int i = 0; i < kSteps; ++i) inv *= 2 - d * inv;
  return inv;
}
