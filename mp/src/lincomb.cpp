// c := x a + y b with one-digit factors, in one pass over the digits.
//
// Digit i of the sum is t_i = x a_i + y b_i plus what digit i - 1 carries. A
// digit-by-digit loop waits at every digit for the carry from below, which
// bounds it to one digit per carry latency. The vector kernels split the work
// so that almost nothing waits:
//
//  1. For every digit, t_i = x a_i + y b_i as a 64-bit product sum. With
//     x + y < 2^31 it stays below 2^62, so its high part h_i = t_i >> 31 is
//     below 2^31.
//  2. r_i = (t_i mod 2^31) + h_(i-1) < 2^32 - 1: at most 2^31 too large, so
//     it passes a carry of 0 or 1 to the next digit.
//  3. Digit i is (r_i mod 2^31) plus the carry of r_(i-1). Only when that
//     sum reaches 2^31 (the digit was 2^31 - 1 and receives a carry) would a
//     carry travel further; then the block is redone by the scalar loop,
//     which is exact, and the vector loop goes on from its carry. For digits
//     that are not specially made that happens about once in 2^31 digits.
//
// So nothing but the values of neighbouring digits ties one block to the
// next: no carry chain runs through the loop. Factors with x + y >= 2^31 take
// the scalar loop, whose 64-bit accumulator has room for any digits.
#include <immintrin.h>

#include <algorithm>

#include "mp_internal.h"

namespace {

// c[0..n) := the low digits of x a + y b + carry over n digits; returns what
// carries out (below 2^33). c may be a or b: digit i is read before it is written.
uint64_t lincomb_scalar(mp_digit* c, const mp_digit* a, uint64_t x, const mp_digit* b, uint64_t y, uint32_t n,
                        uint64_t carry) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = a[i] * x + b[i] * y + carry;
    c[i] = mp_lo(t);
    carry = mp_hi(t);
  }
  return carry;
}

// The same for one operand: c[0..n) := the low digits of x a + carry.
uint64_t mul_d_scalar(mp_digit* c, const mp_digit* a, uint64_t x, uint32_t n, uint64_t carry) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = a[i] * x + carry;
    c[i] = mp_lo(t);
    carry = mp_hi(t);
  }
  return carry;
}

// GCC 12's AVX-512 headers leave don't-care operands of some intrinsics
// unset, which its own flow analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The vector kernels hold a block's digits in 64-bit lanes split by parity:
// E holds the even digits 0, 2, 4, ... and O the odd ones, so that a 64-bit
// lane of memory is one lane of E (its low half) and the same lane of O (its
// high half), and a digit times a factor fits its lane. What digit i passes
// up goes to digit i + 1: from E to the same lane of O, from O to the next
// lane of E (from the top lane to lane 0 of the next block). A block is
// stored as E | O << 32, the digits in their order.

// Sixteen digits per block. Requires x + y < 2^31. Returns the carry into
// digit n0 = n rounded down to a multiple of 16, with *done = n0; the caller
// finishes the rest.
__attribute__((target("avx512f"))) uint64_t lincomb_avx512(mp_digit* c, const mp_digit* a, uint64_t x,
                                                           const mp_digit* b, uint64_t y, uint32_t n,
                                                           uint32_t* done) {
  const __m512i vx = _mm512_set1_epi64(static_cast<long long>(x));
  const __m512i vy = _mm512_set1_epi64(static_cast<long long>(y));
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  const __m512i top_bit = _mm512_set1_epi64(int64_t{1} << DIGIT_BIT);
  // Lane 7: what the top digit of the block below passes up, its high part
  // and its carry of step 3.
  __m512i high_below = _mm512_setzero_si512();
  __m512i carry_below = _mm512_setzero_si512();
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i va = _mm512_loadu_si512(a + i);
    const __m512i vb = _mm512_loadu_si512(b + i);
    // vpmuludq takes the low 32 bits of each lane: the even digits as they
    // are, the odd ones after a shift.
    const __m512i te = _mm512_add_epi64(_mm512_mul_epu32(va, vx), _mm512_mul_epu32(vb, vy));
    const __m512i to = _mm512_add_epi64(_mm512_mul_epu32(_mm512_srli_epi64(va, 32), vx),
                                        _mm512_mul_epu32(_mm512_srli_epi64(vb, 32), vy));
    const __m512i high_o = _mm512_srli_epi64(to, DIGIT_BIT);
    const __m512i re = _mm512_add_epi64(_mm512_and_si512(te, mask), _mm512_alignr_epi64(high_o, high_below, 7));
    const __m512i ro = _mm512_add_epi64(_mm512_and_si512(to, mask), _mm512_srli_epi64(te, DIGIT_BIT));
    const __m512i carry_e = _mm512_srli_epi64(re, DIGIT_BIT);
    const __m512i carry_o = _mm512_srli_epi64(ro, DIGIT_BIT);
    const __m512i de = _mm512_add_epi64(_mm512_and_si512(re, mask), _mm512_alignr_epi64(carry_o, carry_below, 7));
    const __m512i dout = _mm512_add_epi64(_mm512_and_si512(ro, mask), carry_e);
    if (_mm512_test_epi64_mask(_mm512_or_si512(de, dout), top_bit) != 0) {
      // A carry that travels on: this block digit by digit.
      alignas(64) uint64_t h[8], k[8];
      _mm512_store_si512(h, high_below);
      _mm512_store_si512(k, carry_below);
      const uint64_t out = lincomb_scalar(c + i, a + i, x, b + i, y, 16, h[7] + k[7]);
      high_below = _mm512_set1_epi64(static_cast<long long>(out));
      carry_below = _mm512_setzero_si512();
      continue;
    }
    _mm512_storeu_si512(c + i, _mm512_or_si512(de, _mm512_slli_epi64(dout, 32)));
    high_below = high_o;
    carry_below = carry_o;
  }
  *done = i;
  alignas(64) uint64_t h[8], k[8];
  _mm512_store_si512(h, high_below);
  _mm512_store_si512(k, carry_below);
  return h[7] + k[7];
}

// [below[3], v[0], v[1], v[2]]: each lane takes the value of the lane under it.
__attribute__((target("avx2"))) inline __m256i lane_up(__m256i v, __m256i below) {
  return _mm256_blend_epi32(_mm256_permute4x64_epi64(v, 0x90), _mm256_permute4x64_epi64(below, 0xFF), 0x03);
}

// Eight digits per block with AVX2, the same steps.
__attribute__((target("avx2"))) uint64_t lincomb_avx2(mp_digit* c, const mp_digit* a, uint64_t x, const mp_digit* b,
                                                      uint64_t y, uint32_t n, uint32_t* done) {
  const __m256i vx = _mm256_set1_epi64x(static_cast<long long>(x));
  const __m256i vy = _mm256_set1_epi64x(static_cast<long long>(y));
  const __m256i mask = _mm256_set1_epi64x(MP_DIGIT_MASK);
  const __m256i top_bit = _mm256_set1_epi64x(int64_t{1} << DIGIT_BIT);
  __m256i high_below = _mm256_setzero_si256();  // lane 3, as lane 7 above
  __m256i carry_below = _mm256_setzero_si256();
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i te = _mm256_add_epi64(_mm256_mul_epu32(va, vx), _mm256_mul_epu32(vb, vy));
    const __m256i to = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(va, 32), vx),
                                        _mm256_mul_epu32(_mm256_srli_epi64(vb, 32), vy));
    const __m256i high_o = _mm256_srli_epi64(to, DIGIT_BIT);
    const __m256i re = _mm256_add_epi64(_mm256_and_si256(te, mask), lane_up(high_o, high_below));
    const __m256i ro = _mm256_add_epi64(_mm256_and_si256(to, mask), _mm256_srli_epi64(te, DIGIT_BIT));
    const __m256i carry_e = _mm256_srli_epi64(re, DIGIT_BIT);
    const __m256i carry_o = _mm256_srli_epi64(ro, DIGIT_BIT);
    const __m256i de = _mm256_add_epi64(_mm256_and_si256(re, mask), lane_up(carry_o, carry_below));
    const __m256i dout = _mm256_add_epi64(_mm256_and_si256(ro, mask), carry_e);
    if (!_mm256_testz_si256(_mm256_or_si256(de, dout), top_bit)) {
      alignas(32) uint64_t h[4], k[4];
      _mm256_store_si256(reinterpret_cast<__m256i*>(h), high_below);
      _mm256_store_si256(reinterpret_cast<__m256i*>(k), carry_below);
      const uint64_t out = lincomb_scalar(c + i, a + i, x, b + i, y, 8, h[3] + k[3]);
      high_below = _mm256_set1_epi64x(static_cast<long long>(out));
      carry_below = _mm256_setzero_si256();
      continue;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i), _mm256_or_si256(de, _mm256_slli_epi64(dout, 32)));
    high_below = high_o;
    carry_below = carry_o;
  }
  *done = i;
  alignas(32) uint64_t h[4], k[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), high_below);
  _mm256_store_si256(reinterpret_cast<__m256i*>(k), carry_below);
  return h[3] + k[3];
}

#pragma GCC diagnostic pop

// c[0..n) := the low digits of x a + y b over n digits; returns the carry out.
uint64_t lincomb_digits(mp_digit* c, const mp_digit* a, uint64_t x, const mp_digit* b, uint64_t y, uint32_t n) {
  static const mp_vector_isa isa = mp_vector_level();
  uint64_t carry = 0;
  uint32_t done = 0;
  if (x + y < (uint64_t{1} << DIGIT_BIT)) {
    if (isa == mp_vector_isa::avx512 && n >= 16)
      carry = lincomb_avx512(c, a, x, b, y, n, &done);
    else if (isa >= mp_vector_isa::avx2 && n >= 8)
      carry = lincomb_avx2(c, a, x, b, y, n, &done);
  }
  return lincomb_scalar(c + done, a + done, x, b + done, y, n - done, carry);
}

}  // namespace

void mp_lincomb_d(const mp_int& a, mp_digit x, const mp_int& b, mp_digit y, mp_int& c) {
  if (mp_failed()) return;
  x &= MP_DIGIT_MASK;
  y &= MP_DIGIT_MASK;
  const bool no_a = a.used == 0 || x == 0;
  const bool no_b = b.used == 0 || y == 0;
  if (no_a || no_b) {
    if (!no_a) {
      mp_mul_d(a, x, c);
    } else if (!no_b) {
      mp_mul_d(b, y, c);
    } else {
      mp_zero(c);
    }
    return;
  }
  if (a.sign != b.sign) {
    // A difference: the two products apart, then their signed sum. y b is
    // taken first, so that c may also be b.
    mp_int t{};
    mp_clear_guard guard(t);
    mp_init(t);
    mp_mul_d(b, y, t);
    mp_mul_d(a, x, c);
    mp_add(c, t, c);
    return;
  }

  const uint32_t n = std::max(a.used, b.used);
  const uint32_t size = n + ((uint64_t{x} + y < (uint64_t{1} << DIGIT_BIT)) ? 1 : 2);
  mp_grow(c, static_cast<uint16_t>(size));
  if (mp_failed()) return;
  // Sign, lengths and arrays only after the growth: when c is a or b, its
  // array may have moved.
  const uint16_t sign = a.sign;
  const uint32_t short_len = std::min(a.used, b.used);
  const bool a_longer = a.used > b.used;
  const uint32_t olduse = c.used;
  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b.pdigits;
  mp_digit* pc = c.pdigits;

  uint64_t carry = lincomb_digits(pc, pa, x, pb, y, short_len);
  carry = a_longer ? mul_d_scalar(pc + short_len, pa + short_len, x, n - short_len, carry)
                   : mul_d_scalar(pc + short_len, pb + short_len, y, n - short_len, carry);
  pc[n] = mp_lo(carry);
  if (size > n + 1) pc[n + 1] = static_cast<mp_digit>(mp_hi(carry));
  for (uint32_t i = size; i < olduse; ++i) pc[i] = 0;
  c.used = static_cast<uint16_t>(size);
  c.sign = sign;
  mp_clamp(c);
}
