// The number-theoretic transform's arithmetic, shared by the product method
// (mul_transform.cpp, which explains the algorithm) and its kernels
// (mul_transform_portable.cpp, mul_transform_avx2.cpp); not part of the
// public interface.
//
// Residues modulo a prime p < 2^30 live in 32-bit words in Montgomery form
// with R = 2^32, and mostly unreduced: a value in [0, 2p) stands for its
// residue. The Montgomery product of a and b is a·b·R⁻¹ mod p, formed as
//   t = a·b,  m = (t mod R)·(−p⁻¹) mod R,  (t + m·p) / R,
// which is exact (t + m·p is a multiple of R) and below a·b/R + p. That is
// below 2p whenever a·b < R·p: for a < R and b < p, for a < 4p and b < p, and
// for a, b < 2p (4p² < R·p as 4p < R). Every product below is one of these.
#pragma once

#include <cstdint>

#include "mp/mp_types.h"

namespace mp_internal::mul::ntt {

// A prime of the transform: p < 2^30 and −p⁻¹ mod 2^32.
struct prime {
  uint32_t p;
  uint32_t pinv;
};

inline uint32_t mont_mul(uint32_t a, uint32_t b, const prime& q) {
  const uint64_t t = uint64_t{a} * b;
  const uint32_t m = static_cast<uint32_t>(t) * q.pinv;
  return static_cast<uint32_t>((t + uint64_t{m} * q.p) >> 32);
}

// x − k when x >= k, else x; the same as min(x, x − k) on unsigned words,
// which is how the vector kernels write it.
inline uint32_t reduce_by(uint32_t x, uint32_t k) { return x >= k ? x - k : x; }

// The constants of the reconstruction from the three residues (see
// mul_transform.cpp): each in [0, p) of its prime.
struct crt_constants {
  uint32_t c0;          // mod q0: R²·N⁻¹
  uint32_t c1, d1;      // mod q1: R²·N⁻¹·q0⁻¹ and R·q0⁻¹
  uint32_t c2, d2, e2;  // mod q2: R²·N⁻¹·(q0q1)⁻¹, R·(q0q1)⁻¹ and R·q0·(q0q1)⁻¹
};

// The roots that the level of three takes (a transform of length n = 3m):
// ω3·R mod p for the cube root of unity ω3 = ω_n^m (ω3⁻¹ for the inverse),
// and ω_n·R mod p (ω_n⁻¹), in [0, p).
struct radix3_roots {
  uint32_t w3;
  uint32_t w;
};

// The kernels of one instruction set. n is the transform length, a power of
// two of at least kMinLength; x, y arrays of n words.
//   load(x, n, a, an, q)       x := the digits a[0..an) reduced into [0, 2p),
//                              then zeros up to n (an <= n).
//   forward(x, n, q, fw)       the transform in place, from natural order to
//                              bit-reversed order, values in [0, 2p) both
//                              ways. fw[h + j] = ω_{2h}^j·R mod p for the
//                              powers of two h < n and j < h.
//   inverse(x, n, q, iw)       the inverse transform without the division by
//                              n, from bit-reversed order to natural order;
//                              iw as fw for ω⁻¹.
//   pointwise(x, y, n, q)      x[i] := x[i]·y[i]·R⁻¹ in [0, 2p); y may be x.
//   forward3(x, m, q, r)       the level of three of a transform of length
//                              3m (m a power of two, m >= kMinLength): for
//                              j < m, (x[j], x[j+m], x[j+2m]) =: (a, b, c) ->
//                              (a + b + c, (a + ω3·b + ω3²·c)·ω^j,
//                               (a + ω3²·b + ω3·c)·ω^2j), values in [0, 2p).
//   inverse3(x, m, q, r)       its inverse without the division by 3, with
//                              the roots of the inverse: for j < m,
//                              (y0, y1, y2) -> with z1 = y1·ω^−j, z2 = y2·ω^−2j,
//                              (y0 + z1 + z2, y0 + ω3²·z1 + ω3·z2,
//                               y0 + ω3·z1 + ω3²·z2).
//   crt(v0, v1, v2, n, k)      the residues modulo q0, q1, q2 of the product's
//                              coefficients, as the inverse left them, into
//                              x0 in [0, q0), t1 in [0, q1), t2 in [0, q2) in
//                              place, with coefficient = x0 + q0·t1 +
//                              q0·q1·t2.
struct kernels {
  void (*load)(uint32_t* x, uint32_t n, const mp_digit* a, uint32_t an, const prime& q);
  void (*forward)(uint32_t* x, uint32_t n, const prime& q, const uint32_t* fw);
  void (*inverse)(uint32_t* x, uint32_t n, const prime& q, const uint32_t* iw);
  void (*pointwise)(uint32_t* x, const uint32_t* y, uint32_t n, const prime& q);
  void (*crt)(uint32_t* v0, uint32_t* v1, uint32_t* v2, uint32_t n, const crt_constants& k);
  void (*forward3)(uint32_t* x, uint32_t m, const prime& q, const radix3_roots& r);
  void (*inverse3)(uint32_t* x, uint32_t m, const prime& q, const radix3_roots& r);
};

inline constexpr uint32_t kMinLength = 64;

// The three primes, q0 > q1 > q2, each 3·c·2^k + 1 with k >= 15, so that
// they have roots of unity of the orders 2^15 and 3·2^13 (the longest
// transforms); q0, q1 below 2^30 and q2 below 2^32 / 6 (the reconstruction's
// sums), all above 2^28 (a digit is below 8p).
inline constexpr prime kPrimes[3] = {
    {1073479681u, 1073479679u},  // 4095·2^18 + 1
    {1071513601u, 1071513599u},  // 8175·2^17 + 1
    {715358209u, 3936583679u},   // 21831·2^15 + 1
};
static_assert(kPrimes[0].p * kPrimes[0].pinv == 0xFFFFFFFFu && kPrimes[1].p * kPrimes[1].pinv == 0xFFFFFFFFu &&
              kPrimes[2].p * kPrimes[2].pinv == 0xFFFFFFFFu);

// The roots of the calling thread (mul_transform.cpp): make_roots(n) makes
// them for every transform length up to n (kept until the thread ends or
// mp_mul_release_cache()); forward_roots(i) and inverse_roots(i) are then the
// tables fw and iw of prime i. crt_constants_for(n): the constants of the
// reconstruction after transforms of length n (a power of two or three
// times one).
void make_roots(uint32_t n);
const uint32_t* forward_roots(uint32_t i);
const uint32_t* inverse_roots(uint32_t i);
crt_constants crt_constants_for(uint32_t n);
void release_roots();
// The same, kept per length by the calling thread; and the roots of the
// level of three for a length n = 3m, prime i, either direction.
const crt_constants& crt_constants_cached(uint32_t n);
radix3_roots radix3_roots_for(uint32_t n, uint32_t i, bool inverse);
inline bool is_power_of_two(uint32_t n) { return (n & (n - 1)) == 0; }

// The kernels of the set in force (digit::chosen_kernels(), digit_kernels.h).
const kernels& kernels_for_processor();
// Each set's kernels: the portable ones (mul_transform_portable.cpp), which
// every other set's match word for word, and the AVX2 set's
// (mul_transform_avx2.cpp, x86-64 only), which the AVX-512 set takes too.
extern const kernels portable_kernels;
extern const kernels avx2_kernels;

// The Montgomery form of 1, R mod p.
inline uint32_t mont_one(const prime& q) { return static_cast<uint32_t>((uint64_t{1} << 32) % q.p); }

// The twiddles ω^0..ω^7 (times R, below p) of the level of three and the
// step ω^8·R: eight running products side by side, which leave the loops over
// j free of a chain from one j to the next. Every kernel set makes them the
// same way, so that all give the same words.
struct twiddle_run {
  uint32_t first[8];
  uint32_t step;
  twiddle_run(const prime& q, uint32_t w) {
    uint32_t t = mont_one(q);
    for (uint32_t& f : first) {
      f = t;
      t = reduce_by(mont_mul(t, w, q), q.p);
    }
    step = t;
  }
};

}  // namespace mp_internal::mul::ntt
