// c := x a + y b with one-digit factors, in one pass over the digits.
//
// Digit i of the sum is t_i = x a_i + y b_i plus what digit i - 1 carries. A
// digit-by-digit loop waits at every digit for the carry from below, which
// bounds it to one digit per carry latency. The vector kernels split the work
// so that almost nothing waits:
//
//  1. In every lane, t_i = x a_i + y b_i as a 64-bit product sum. With
//     x + y < 2^31 it stays below 2^62, so its high part h_i = t_i >> 31 is
//     below 2^31.
//  2. r_i = (t_i mod 2^31) + h_(i-1): the high part moves up one lane (the
//     top lane's goes to the next block). r_i < 2^32 - 1, so r_i carries at
//     most 1 into the next digit.
//  3. That carry of 0 or 1 is passed on as in a carry-lookahead adder, with
//     the masks of s_mp_add_digits: a lane generates a carry when r_i >= 2^31
//     (mask G) and passes an incoming one on when its digit is 2^31 - 1
//     (mask P). The two never meet: r_i >= 2^31 leaves a digit of at most
//     2^31 - 2. The lanes that receive a carry are (P + A) xor P with
//     A = (G << 1) | carry_in, and the bit above the top lane of P + A is the
//     carry out of the block.
//
// Only the one-bit carry of step 3 runs from block to block through a scalar
// register; the rest is independent per block. Factors with x + y >= 2^31
// take the scalar loop, whose 64-bit accumulator has room for any digits.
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

// Eight digits per block, one per 64-bit lane. Requires x + y < 2^31.
// Returns the carry into digit n0 = n rounded down to a multiple of 8, with
// *done = n0; the caller finishes the rest.
__attribute__((target("avx512f"))) uint64_t lincomb_avx512(mp_digit* c, const mp_digit* a, uint64_t x,
                                                           const mp_digit* b, uint64_t y, uint32_t n,
                                                           uint32_t* done) {
  const __m512i vx = _mm512_set1_epi64(static_cast<long long>(x));
  const __m512i vy = _mm512_set1_epi64(static_cast<long long>(y));
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  const __m512i one = _mm512_set1_epi64(1);
  __m512i high_before = _mm512_setzero_si512();  // lane 7: the high part of the digit below the block
  uint32_t carry = 0;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512i va = _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)));
    const __m512i vb = _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
    const __m512i t = _mm512_add_epi64(_mm512_mul_epu32(va, vx), _mm512_mul_epu32(vb, vy));
    const __m512i high = _mm512_srli_epi64(t, DIGIT_BIT);
    // Lanes [high_before[7], high[0..6]]: each lane gets the high part from below.
    const __m512i up = _mm512_alignr_epi64(high, high_before, 7);
    high_before = high;
    const __m512i r = _mm512_add_epi64(_mm512_and_si512(t, mask), up);
    const uint32_t g = _mm512_cmpgt_epu64_mask(r, mask);
    const __m512i d = _mm512_and_si512(r, mask);
    const uint32_t p = _mm512_cmpeq_epu64_mask(d, mask);
    const uint32_t s = p + ((g << 1) | carry);
    const __mmask8 in = static_cast<__mmask8>(s ^ p);
    const __m512i out = _mm512_and_si512(_mm512_mask_add_epi64(d, in, d, one), mask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i), _mm512_cvtepi64_epi32(out));
    carry = (s >> 8) & 1;
  }
  *done = i;
  alignas(64) uint64_t lanes[8];
  _mm512_store_si512(lanes, high_before);
  return lanes[7] + carry;
}

// Four digits per block with AVX2, the same steps; the lane masks become
// vectors through a table.
alignas(32) constexpr uint64_t kLaneOnes[16][4] = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0},
    {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

__attribute__((target("avx2"))) uint64_t lincomb_avx2(mp_digit* c, const mp_digit* a, uint64_t x, const mp_digit* b,
                                                      uint64_t y, uint32_t n, uint32_t* done) {
  const __m256i vx = _mm256_set1_epi64x(static_cast<long long>(x));
  const __m256i vy = _mm256_set1_epi64x(static_cast<long long>(y));
  const __m256i mask = _mm256_set1_epi64x(MP_DIGIT_MASK);
  const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
  __m256i high_before = _mm256_setzero_si256();
  uint32_t carry = 0;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i va = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
    const __m256i vb = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    const __m256i t = _mm256_add_epi64(_mm256_mul_epu32(va, vx), _mm256_mul_epu32(vb, vy));
    const __m256i high = _mm256_srli_epi64(t, DIGIT_BIT);
    // [high_before[3], high[0], high[1], high[2]]
    const __m256i up = _mm256_blend_epi32(_mm256_permute4x64_epi64(high, 0x90),
                                          _mm256_permute4x64_epi64(high_before, 0xFF), 0x03);
    high_before = high;
    const __m256i r = _mm256_add_epi64(_mm256_and_si256(t, mask), up);
    const uint32_t g = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(r, mask))));
    const __m256i d = _mm256_and_si256(r, mask);
    const uint32_t p = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(d, mask))));
    const uint32_t s = p + ((g << 1) | carry);
    const uint32_t in = (s ^ p) & 0xF;
    const __m256i inc = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneOnes[in]));
    const __m256i out = _mm256_and_si256(_mm256_add_epi64(d, inc), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(out, pack)));
    carry = (s >> 4) & 1;
  }
  *done = i;
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), high_before);
  return lanes[3] + carry;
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
