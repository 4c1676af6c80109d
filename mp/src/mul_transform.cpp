// Products by a number-theoretic transform, for the longest operands.
//
// Read the digits a_i and b_j as the coefficients of polynomials A and B; the
// product a·b is the polynomial C = A·B at 2^31, its coefficients
//   c_k = Σ_{i+j=k} a_i·b_j
// added with their carries. For a length n at least the number of
// coefficients of C, the cyclic convolution of length n is C itself, and over
// the integers modulo a prime p with an element ω of order n (n divides
// p − 1) it is three transforms: the values of A and of B at the n powers of
// ω, their products value by value, and the inverse transform of those, which
// gives c_k mod p. For n a power of two, a transform takes n/2·log2(n)
// butterflies (mul_transform_portable.cpp), against the n^1.40 digit products
// of Toom-4.
//
// The bound that makes the product exact. A digit is below 2^31 and a
// coefficient is the sum of at most min(an, bn) <= 2^15 products of two
// digits, so c_k < 2^15·2^62 = 2^77. Three primes below 2^30, of the form
// 3·c·2^k + 1 with k >= 15 (mul_transform.h), have a product
// P = q0·q1·q2 > 2^89 > 2^77: c_k is the one value in [0, P) with the three
// residues, and the Chinese remainder step recovers it exactly, in the mixed
// radix of Garner's method:
//   x0 = c mod q0,  t1 = (c − x0)/q0 mod q1,  t2 = (c − x0 − q0·t1)/(q0·q1) mod q2,
//   c  = x0 + q0·t1 + q0·q1·t2,
// where each step is a product by a constant modulo one prime, done in the
// kernels' 32-bit lanes together with the factors that the transforms leave
// on the residues (n from the inverse, R⁻¹ from the Montgomery product of the
// values); the sum and the carries into the digits run in 128-bit words. The
// primes stay below 2^30 so that the transforms can leave values in [0, 2p)
// unreduced without a sum leaving 32 bits.
//
// Lengths. A transform of length n holds any product with an + bn <= n. The
// lengths are the powers of two and three times them: a transform of length
// 3m first combines the values m apart in threes (a level of three), then
// runs three transforms of length m; so a product just longer than a power of
// two takes a length a half longer, not twice as long; and a product at most
// a quarter past a length takes that length, the wrapped coefficients put
// right by the short product of the excess (wrapped_length below). A square
// transforms its operand once. A long operand against a short one is
// cut into pieces of n − bn digits for a transform length n chosen for the
// least work (the short operand's three transforms are made once and serve
// every piece), so that a 1:8 product does not pay for a transform of its
// whole length. The roots of unity, ω_{2h}^j in Montgomery form for every
// level h of the longest transform used so far, are made once per thread
// and kept (about 24 bytes per unit of that length) until the thread ends or
// mp_mul_release_cache().
//
// The method has its own cutoffs, mp_transform_mul_cutoff and
// mp_transform_sqr_cutoff on the shorter length, which leave it unused at
// start-up; it takes operands whose shorter one has at most kMaxShort
// digits, and the choice (mul_engine.h) gives longer ones to Toom-4.
#include <new>
#include <vector>

#include "mul_engine_internal.h"
#include "mul_transform.h"

namespace mp_internal::mul::ntt {
namespace {

constexpr uint32_t kLogMaxLength = 15;
constexpr uint32_t kMaxLength = uint32_t{1} << kLogMaxLength;
static_assert(2 * mul::kMaxShort <= kMaxLength);

uint32_t mulmod(uint64_t a, uint64_t b, uint32_t p) { return static_cast<uint32_t>(a * b % p); }

uint32_t powmod(uint64_t a, uint64_t e, uint32_t p) {
  uint64_t r = 1;
  a %= p;
  for (; e > 0; e >>= 1, a = a * a % p)
    if ((e & 1) != 0) r = r * a % p;
  return static_cast<uint32_t>(r);
}

uint32_t inverse_mod(uint32_t a, uint32_t p) { return powmod(a, p - 2, p); }

uint32_t to_mont(uint32_t x, uint32_t p) { return static_cast<uint32_t>((uint64_t{x} << 32) % p); }

// An element of order exactly 3·2^15 modulo p: g^((p−1)/(3·2^15)) for the
// first g whose power has neither order 2^15 nor 3·2^14 or less.
uint32_t zeta_of(uint32_t p) {
  constexpr uint32_t kOrder = 3 * kMaxLength;
  for (uint32_t g = 2;; ++g) {
    const uint32_t z = powmod(g, (p - 1) / kOrder, p);
    if (powmod(z, kOrder / 2, p) != 1 && powmod(z, kOrder / 3, p) != 1) return z;
  }
}

// The index of a transform length in the table of constants: log2(n) for
// powers of two, 16 + log2(m) for n = 3m.
uint32_t slot_of(uint32_t n) {
  const uint32_t m = is_power_of_two(n) ? n : n / 3;
  return (is_power_of_two(n) ? 0 : 16) + 31 - static_cast<uint32_t>(__builtin_clz(m));
}

// What one thread keeps. For each prime, fw[h + j] = ω_{2h}^j·R mod p and
// iw[h + j] the same for ω⁻¹, for the powers of two h below `length`, with
// ω_{2h} = ζ^(3·2^15/(2h)) for the prime's ζ; and per transform length, the
// constants of the level of three and of the reconstruction.
struct root_tables {
  struct per_length {
    bool ready = false;
    crt_constants crt{};
    radix3_roots f3[3]{}, i3[3]{};
  };
  uint32_t length = 0;
  std::vector<uint32_t> fw[3], iw[3];
  per_length lengths[32];

  void grow(uint32_t n) {
    if (n <= length) return;
    try {
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t p = kPrimes[i].p;
        const uint32_t w = powmod(zeta_of(p), 3, p);  // of order 2^15
        fw[i].resize(n);
        iw[i].resize(n);
        for (uint32_t h = length == 0 ? 1 : length; h < n; h *= 2) {
          const uint32_t r = powmod(w, kMaxLength / (2 * h), p);
          const uint32_t rm = to_mont(r, p), rim = to_mont(inverse_mod(r, p), p);
          uint32_t f = to_mont(1, p), b = f;
          for (uint32_t j = 0; j < h; ++j) {
            fw[i][h + j] = f;
            iw[i][h + j] = b;
            f = reduce_by(mont_mul(f, rm, kPrimes[i]), p);
            b = reduce_by(mont_mul(b, rim, kPrimes[i]), p);
          }
        }
      }
    } catch (const std::bad_alloc&) {
      release();
      throw MPXMemory("mp_init_prim: alloc");
    }
    length = n;
  }
  const per_length& constants(uint32_t n) {
    per_length& c = lengths[slot_of(n)];
    if (!c.ready) {
      c.crt = crt_constants_for(n);
      if (!is_power_of_two(n)) {
        for (uint32_t i = 0; i < 3; ++i) {
          const uint32_t p = kPrimes[i].p;
          const uint32_t z = zeta_of(p);
          const uint32_t w = powmod(z, 3 * kMaxLength / n, p), w3 = powmod(z, kMaxLength, p);
          c.f3[i] = {to_mont(w3, p), to_mont(w, p)};
          c.i3[i] = {to_mont(inverse_mod(w3, p), p), to_mont(inverse_mod(w, p), p)};
        }
      }
      c.ready = true;
    }
    return c;
  }
  void release() {
    for (uint32_t i = 0; i < 3; ++i) {
      std::vector<uint32_t>().swap(fw[i]);
      std::vector<uint32_t>().swap(iw[i]);
    }
    length = 0;
  }
};

thread_local root_tables roots;

}  // namespace

void make_roots(uint32_t n) { roots.grow(n); }
const uint32_t* forward_roots(uint32_t i) { return roots.fw[i].data(); }
const uint32_t* inverse_roots(uint32_t i) { return roots.iw[i].data(); }
void release_roots() { roots.release(); }
const crt_constants& crt_constants_cached(uint32_t n) { return roots.constants(n).crt; }
radix3_roots radix3_roots_for(uint32_t n, uint32_t i, bool inverse) {
  return inverse ? roots.constants(n).i3[i] : roots.constants(n).f3[i];
}

crt_constants crt_constants_for(uint32_t n) {
  const uint32_t q0 = kPrimes[0].p, q1 = kPrimes[1].p, q2 = kPrimes[2].p;
  auto r1 = [](uint32_t p) { return to_mont(1, p); };
  // n divides p − 1, so n·(p − 1)/n = −1 and n⁻¹ = p − (p − 1)/n.
  auto r2_over_n = [&](uint32_t p) { return mulmod(mulmod(r1(p), r1(p), p), p - (p - 1) / n, p); };
  const uint32_t inv01 = inverse_mod(q0 % q1, q1);
  const uint32_t inv012 = inverse_mod(mulmod(q0, q1, q2), q2);
  crt_constants k{};
  k.c0 = r2_over_n(q0);
  k.c1 = mulmod(r2_over_n(q1), inv01, q1);
  k.d1 = mulmod(r1(q1), inv01, q1);
  k.c2 = mulmod(r2_over_n(q2), inv012, q2);
  k.d2 = mulmod(r1(q2), inv012, q2);
  k.e2 = mulmod(mulmod(r1(q2), q0, q2), inv012, q2);
  return k;
}

}  // namespace mp_internal::mul::ntt

namespace mp_internal::mul {
namespace {

using mul::ntt::kernels;
using mul::ntt::kMaxLength;
using mul::ntt::kPrimes;
using mul::ntt::prime;

// The transform of length n (a power of two, or three times one) for prime
// i, through the kernels kn, or its inverse: the same steps in reverse order.
void transform(const kernels& kn, uint32_t* x, uint32_t n, uint32_t i, bool inverse) {
  const prime& q = kPrimes[i];
  const uint32_t* roots = inverse ? mul::ntt::inverse_roots(i) : mul::ntt::forward_roots(i);
  const auto pass = inverse ? kn.inverse : kn.forward;
  if (mul::ntt::is_power_of_two(n)) {
    pass(x, n, q, roots);
    return;
  }
  const uint32_t m = n / 3;
  const mul::ntt::radix3_roots roots3 = mul::ntt::radix3_roots_for(n, i, inverse);
  if (!inverse) kn.forward3(x, m, q, roots3);
  for (uint32_t r = 0; r < 3; ++r) pass(x + r * m, m, q, roots);
  if (inverse) kn.inverse3(x, m, q, roots3);
}

void forward(const kernels& kn, uint32_t* x, uint32_t n, uint32_t i) { transform(kn, x, n, i, false); }
void inverse(const kernels& kn, uint32_t* x, uint32_t n, uint32_t i) { transform(kn, x, n, i, true); }

// The roots for transforms of length n and the constants of that length.
void prepare(uint32_t n) {
  mul::ntt::make_roots(mul::ntt::is_power_of_two(n) ? n : n / 3);
  (void)mul::ntt::radix3_roots_for(n, 0, false);
}

// out[0..m) := the digits of Σ c_k·2^(31k) for the coefficients c_k of
// v[0..3) (k < m) as the inverse transforms left them; the sum fits m digits.
// out may be v[0].
void reconstruct(mp_digit* out, uint32_t m, uint32_t* const v[3], uint32_t n, const kernels& kn) {
  kn.crt(v[0], v[1], v[2], m, mul::ntt::crt_constants_cached(n));
  const uint64_t q0 = kPrimes[0].p;
  const uint64_t q01 = q0 * kPrimes[1].p;  // below 2^60: one 64 x 64-bit product per coefficient
  unsigned __int128 acc = 0;
  for (uint32_t k = 0; k < m; ++k) {
    acc += static_cast<unsigned __int128>(q01) * v[2][k] + (q0 * v[1][k] + v[0][k]);
    out[k] = static_cast<mp_digit>(acc) & MP_DIGIT_MASK;
    acc >>= DIGIT_BIT;
  }
  MP_ASSERT(acc == 0, check::transform_carry);
}

// out[0..n) := Σ c_k·2^(31k) modulo 2^(31n) − 1 for the n coefficients of a
// cyclic product of length n, as the inverse transforms left them: what the
// sum carries past the top digit comes in again at the bottom (2^(31n) is 1
// there). The result is below 2^(31n) and may be 2^(31n) − 1 for zero.
void reconstruct_wrapped(mp_digit* out, uint32_t* const v[3], uint32_t n, const kernels& kn) {
  kn.crt(v[0], v[1], v[2], n, mul::ntt::crt_constants_cached(n));
  const uint64_t q0 = kPrimes[0].p;
  const uint64_t q01 = q0 * kPrimes[1].p;
  unsigned __int128 acc = 0;
  for (uint32_t k = 0; k < n; ++k) {
    acc += static_cast<unsigned __int128>(q01) * v[2][k] + (q0 * v[1][k] + v[0][k]);
    out[k] = static_cast<mp_digit>(acc) & MP_DIGIT_MASK;
    acc >>= DIGIT_BIT;
  }
  for (uint32_t k = 0; acc != 0; k = k + 1 == n ? 0 : k + 1) {
    acc += out[k];
    out[k] = static_cast<mp_digit>(acc) & MP_DIGIT_MASK;
    acc >>= DIGIT_BIT;
  }
}

uint32_t log2_of(uint32_t n) { return 31 - static_cast<uint32_t>(__builtin_clz(n)); }

// The transform lengths in increasing order: the powers of two from
// kMinLength and three times those between them.
uint32_t next_length(uint32_t n) {
  if (!mul::ntt::is_power_of_two(n)) return n / 3 * 4;
  return n >= 2 * mul::ntt::kMinLength && n / 2 * 3 <= kMaxLength ? n / 2 * 3 : 2 * n;
}

// The work of one transform of length n: n·log2(n) for a power of two; the
// level of three costs about two levels of two (three products for three
// values against one for two).
uint64_t transform_cost(uint32_t n) {
  return mul::ntt::is_power_of_two(n) ? uint64_t{n} * log2_of(n) : uint64_t{n} * (log2_of(n / 3) + 2);
}

// The transform length for a product of an >= bn digits: the one of least
// estimated work, three transforms for the short operand and six per piece
// of n − bn digits (one piece: the nine of a plain product).
uint32_t length_for(uint32_t an, uint32_t bn) {
  uint32_t best = 0;
  uint64_t best_cost = UINT64_MAX;
  for (uint32_t n = mul::ntt::kMinLength; n <= kMaxLength; n = next_length(n)) {
    if (n < 2 * bn) continue;
    const uint32_t piece = n - bn;
    const uint64_t pieces = (an + piece - 1) / piece;
    const uint64_t cost = (pieces == 1 ? 9 : 3 + 6 * pieces) * transform_cost(n);
    if (cost < best_cost) {
      best_cost = cost;
      best = n;
    }
    if (pieces == 1) break;
  }
  return best;
}

// A product of an >= bn digits that one transform of length n0 =
// length_for(an, bn) holds may take a shorter length n instead, with
// an < n < an + bn: the cyclic product of length n is a·b modulo
// X − 1, X = 2^(31n), which is exact as before (a wrapped coefficient is
// still a sum of at most bn digit products). With s = an + bn − n digits of
// excess, a·b = W + Q·(X − 1) for the residue W < X and some Q < 2^(31s)
// (a·b < 2^(31(an+bn)) − 2^(31s), as an, bn > s), and modulo 2^(31s),
// where X is 0, Q = W − a·b: the low s digits of the product of the low s
// digits of each operand. So a·b = W + Q·X − Q for the price of one short
// product of s digits, which pays where the product is just past a
// transform length: there the next length costs a half or a third more.
// The short product counts s²/2 in the units of transform_cost, and s stays
// at most n/4, which also keeps the work area within mul_work_bound: with
// the AVX2 kernels, balanced products of 1030, 1100 and 1200 digits (2048
// and 12, 152, 352 digits of excess) took 0.89, 0.86 and 0.87 of GMP's time
// this way against 1.2 by Toom and 0.87 at a length of 3072 (bench/primitives
// --transform). Returns n, or 0 where n0 is cheaper.
uint32_t wrapped_length(uint32_t an, uint32_t bn) {
  const uint32_t total = an + bn;
  const uint32_t n0 = length_for(an, bn);
  if (total > n0) return 0;
  uint64_t best_cost = 9 * transform_cost(n0);
  uint32_t best = 0;
  for (uint32_t n = mul::ntt::kMinLength; n < n0; n = next_length(n)) {
    if (n <= an || n >= total || 4 * (total - n) > n) continue;
    const uint64_t s = total - n;
    const uint64_t cost = 9 * transform_cost(n) + s * s / 2;
    if (cost < best_cost) {
      best_cost = cost;
      best = n;
    }
  }
  return best;
}

// The work of a wrapped product of length n with s digits of excess: the
// transforms' area, then the short product's (its 2s digits and its own).
uint32_t wrapped_work_size(uint32_t n, uint32_t s, uint32_t transforms) {
  return std::max(transforms * n, 2 * s + mul_work_bound(s, s));
}

// r[0..total) := W + Q·X − Q for the residue W already in r[0..n), Q from
// the low s digits of lo = the product of the operands' low s digits.
uint32_t unwrap(mp_digit* r, uint32_t n, uint32_t total, mp_digit* lo) {
  const uint32_t s = total - n;
  digit::sub_n(lo, r, lo, s);  // Q, modulo 2^(31s)
  copy(r + n, lo, s);
  const mp_digit borrow = digit::sub_1(r + s, r + s, total - s, digit::sub_n(r, r, lo, s));
  MP_ASSERT(borrow == 0, check::transform_carry);
  return clamp(r, total);
}

// v[i] := the cyclic convolution of a and b modulo prime i, for the three
// primes of length n; s is one more vector of n words for b's transforms.
void convolve_once(const kernels& kn, uint32_t* const v[3], uint32_t* s, const mp_digit* a, uint32_t an,
                   const mp_digit* b, uint32_t bn, uint32_t n) {
  for (uint32_t i = 0; i < 3; ++i) {
    const prime& q = kPrimes[i];
    kn.load(v[i], n, a, an, q);
    forward(kn, v[i], n, i);
    kn.load(s, n, b, bn, q);
    forward(kn, s, n, i);
    kn.pointwise(v[i], s, n, q);
    inverse(kn, v[i], n, i);
  }
}

}  // namespace

uint32_t transform_work_size(uint32_t an, uint32_t bn) {
  if (an < bn) std::swap(an, bn);
  if (const uint32_t n = wrapped_length(an, bn); n != 0) return wrapped_work_size(n, an + bn - n, 4);
  const uint32_t n = length_for(an, bn);
  return an + bn <= n ? 4 * n : 6 * n;
}

uint32_t transform(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.transform;
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  const uint32_t total = an + bn;
  const uint32_t wn = wrapped_length(an, bn);
  const uint32_t n = wn != 0 ? wn : length_for(an, bn);
  MP_ASSERT(n != 0 && bn <= kMaxShort, check::transform_length);
  prepare(n);
  const kernels& kn = mul::ntt::kernels_for_processor();
  const bool one_piece = total <= n;
  mp_digit* area = w.take(one_piece || wn != 0 ? 4 * n : 6 * n);
  uint32_t* v[3] = {area, area + n, area + 2 * n};
  uint32_t* s = area + 3 * n;  // the short operand's transform (three of them for pieces)
  if (wn != 0) {
    convolve_once(kn, v, s, a, an, b, bn, n);
    reconstruct_wrapped(r, v, n, kn);
    const uint32_t ex = total - n;
    mp_digit* lo = w.take(wrapped_work_size(n, ex, 4));
    zero(lo, 2 * ex);
    mul_any(lo, a, clamp(a, ex), b, clamp(b, std::min(bn, ex)), w.after(2 * ex));
    return unwrap(r, n, total, lo);
  }
  if (one_piece) {
    convolve_once(kn, v, s, a, an, b, bn, n);
    reconstruct(r, total, v, n, kn);
    return clamp(r, total);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    kn.load(s + i * n, n, b, bn, kPrimes[i]);
    forward(kn, s + i * n, n, i);
  }
  zero(r, total);
  const uint32_t piece = n - bn;
  for (uint32_t lo = 0; lo < an; lo += piece) {
    const uint32_t len = clamp(a + lo, std::min(piece, an - lo));
    if (len == 0) continue;
    for (uint32_t i = 0; i < 3; ++i) {
      const prime& q = kPrimes[i];
      kn.load(v[i], n, a + lo, len, q);
      forward(kn, v[i], n, i);
      kn.pointwise(v[i], s + i * n, n, q);
      inverse(kn, v[i], n, i);
    }
    reconstruct(v[0], len + bn, v, n, kn);
    add_into(r + lo, total - lo, v[0], len + bn);
  }
  return clamp(r, total);
}

uint32_t transform_sqr(mp_digit* r, const mp_digit* a, uint32_t an, work w) {
  ++counts.sqr_transform;
  const uint32_t total = 2 * an;
  const uint32_t wn = wrapped_length(an, an);
  const uint32_t n = wn != 0 ? wn : length_for(an, an);
  MP_ASSERT(n != 0 && an <= kMaxShort, check::transform_length);
  prepare(n);
  const kernels& kn = mul::ntt::kernels_for_processor();
  mp_digit* area = w.take(3 * n);
  uint32_t* v[3] = {area, area + n, area + 2 * n};
  for (uint32_t i = 0; i < 3; ++i) {
    const prime& q = kPrimes[i];
    kn.load(v[i], n, a, an, q);
    forward(kn, v[i], n, i);
    kn.pointwise(v[i], v[i], n, q);
    inverse(kn, v[i], n, i);
  }
  if (wn == 0) {
    reconstruct(r, total, v, n, kn);
    return clamp(r, total);
  }
  reconstruct_wrapped(r, v, n, kn);
  const uint32_t ex = total - n;
  mp_digit* lo = w.take(wrapped_work_size(n, ex, 3));
  zero(lo, 2 * ex);
  sqr_any(lo, a, clamp(a, ex), w.after(2 * ex));
  return unwrap(r, n, total, lo);
}

}  // namespace mp_internal::mul

void mp_mul_release_cache() { mp_internal::mul::ntt::release_roots(); }
