// The parts of the gcd that its sources share: gcd.cpp (mp_gcd, the choice of
// method and the operands of a few digits), gcd_binary.cpp (the binary
// method), gcd_lehmer.cpp (Lehmer's method on 64-bit words) and gcd_half.cpp
// (the half-gcd, built on Lehmer's steps).
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "mp/mp_base.h"
#include "word_divisor.h"

namespace mp_internal::gcd {

using u128 = mp_u128;

inline int trailing_zeros(uint32_t x) { return std::countr_zero(x); }
inline int trailing_zeros(uint64_t x) { return std::countr_zero(x); }
inline int trailing_zeros(u128 x) {
  const auto lo = static_cast<uint64_t>(x);
  return lo != 0 ? std::countr_zero(lo) : 64 + std::countr_zero(static_cast<uint64_t>(x >> 64));
}

// The number of bits of x, 0 for 0.
inline uint32_t bit_length(u128 x) {
  const auto hi = static_cast<uint64_t>(x >> 64);
  return hi != 0 ? 64 + static_cast<uint32_t>(std::bit_width(hi))
                 : static_cast<uint32_t>(std::bit_width(static_cast<uint64_t>(x)));
}

// The greatest common divisor of two values of one machine word (32 or 64
// bits) or two, by the binary method; gcd_word(x, 0) = x. Both are made odd
// after their common power of two 2^k is set aside; then the smaller is taken
// from the larger and the difference's factors of two shifted out. On one
// word the minimum and the absolute difference are formed without a branch,
// and |a - b| and a - b have the same trailing zeros, so the count runs
// beside the choice, off the chain from one pass to the next. On two words
// the passes run only until both fit one word.
template <class W>
W gcd_word(W a, W b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int k = trailing_zeros(static_cast<W>(a | b));
  a >>= trailing_zeros(a);
  b >>= trailing_zeros(b);
  if constexpr (sizeof(W) > sizeof(uint64_t)) {
    while ((a >> 64) != 0 || (b >> 64) != 0) {
      if (a > b) std::swap(a, b);
      b -= a;  // even, and zero only when a = b
      if (b == 0) return a << k;
      b >>= trailing_zeros(b);
    }
    return W{gcd_word(static_cast<uint64_t>(a), static_cast<uint64_t>(b))} << k;
  } else {
    while (a != b) {
      const W d = a - b;
      const int z = trailing_zeros(d);
      const W m = a < b ? a : b;
      a = a < b ? b - a : d;
      b = m;
      a >>= z;
    }
    return a << k;
  }
}

// ---- gcd.cpp

// c := g for a g below 2^124, never negative.
void set_small_result(mp_int& c, u128 g);

// ---- gcd_binary.cpp

// c := gcd(|l|, |s|) for an s that fits a signed 32-bit integer: one
// remainder by s, then the 32-bit routine.
void gcd_with_int(const mp_int& l, int32_t s, mp_int& c);

// The binary loop on u and v, odd after their common power of two 2^k is
// taken out, which is returned: gcd(u, v) = 2^k u afterwards. v is used up.
int32_t binary_loop(mp_int& u, mp_int& v);

// ---- gcd_lehmer.cpp: Lehmer's steps on the leading bits of two word vectors,
// which the half-gcd's base case takes too.

// The leading part is 126 bits: the cofactors then stay below 2^63.
constexpr int kLeadBits = 126;

// Bits [pos, pos + kLeadBits) of w[0..n); words beyond n count as zero.
inline u128 bits_at(const uint64_t* w, uint32_t n, uint32_t pos) {
  auto word = [w, n](uint32_t i) { return i < n ? w[i] : 0; };
  const uint32_t i = pos / 64, r = pos % 64;
  u128 x = ((u128{word(i + 1)} << 64) | word(i)) >> r;
  if (r != 0) x |= u128{word(i + 2)} << (128 - r);
  return x & ((u128{1} << kLeadBits) - 1);
}

// The matrix of Euclid's steps on the leading parts x >= y of u and v (see
// gcd_lehmer.cpp): the magnitudes of A, B, C, D and their signs, which alternate
// with the number of steps: after an even number A, D >= 0 and B, C <= 0,
// after an odd number the reverse. The rows give (u', v') = (A u + B v,
// C u + D v).
//
// With u = 2^p x + alpha and v = 2^p y + beta (alpha, beta < 2^p), a row
// (C, D) of opposite signs gives C u + D v = 2^p (C x + D y) + (C alpha +
// D beta), the last term below max(|C|, |D|) 2^p in magnitude. So while
// each remainder y' = C x + D y of the steps is at least its row's larger
// cofactor, the row applied to the full numbers is positive: the steps stop
// before the first that breaks this. The quotients taken need not all be
// those of u and v; the matrix has determinant +-1 all the same and keeps the
// gcd, and both results are positive. They are also below u: the first row
// gives v itself, every later one less than 2^p (2 x_k) with x_k the
// remainder of the second step or smaller, 2 x_k < x. A cofactor at most
// y' and at most x / y (the product of a row's larger cofactor and the
// remainder before it is at most x) stays below 2^63 for x < 2^126; a
// smaller limit on the cofactors stops the steps earlier. False when not one
// step is certain.
struct lehmer_matrix {
  uint64_t a, b, c, d;
  bool even;
};

bool lehmer_steps(u128 x, u128 y, lehmer_matrix& m, uint64_t limit = uint64_t{1} << 63);

// The two rows of m applied to u and v over n words (see apply_matrix in
// gcd_lehmer.cpp); the outputs overlap neither operand.
void apply_matrix(uint64_t* o1, uint64_t* o2, const uint64_t* u, const uint64_t* v, uint32_t n,
                  const lehmer_matrix& m);

// x := w[0..n), non-negative.
void set_from_words(mp_int& x, const uint64_t* w, uint32_t n);

// c := gcd(a, b) for a and b of at least mp_gcd_lehmer_cutoff digits.
void lehmer_gcd(const mp_int& a, const mp_int& b, mp_int& c);

// ---- gcd_half.cpp

// Reduces u and v by half-gcd reductions while both have at least
// mp_gcd_hgcd_cutoff digits. Leaves u >= v.
void half_gcd_reduce(mp_int& u, mp_int& v);

}  // namespace mp_internal::gcd
