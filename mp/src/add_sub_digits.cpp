// Digit-array addition and subtraction of equal lengths, the loops under
// s_mp_add, s_mp_sub and the digit-array products.
//
// A digit-by-digit loop is bound by its carry: every digit waits for the one
// below. With AVX-512, sixteen digits are added at once and their carries
// found by mask arithmetic, as a carry-lookahead adder does. Per lane the sum
// s = a + b either generates a carry (s >= 2^31: mask G) or would pass an
// incoming one on (its digit is 2^31 - 1: mask P), never both. The lanes that
// receive a carry are then C = (P + A) xor P with A = (G << 1) | carry_in:
// adding A to P lets each incoming carry run through a stretch of P lanes,
// clearing them, and set the lane after it; the xor with P marks exactly the
// lanes that were reached. Bit 16 of P + A is the carry out of the sixteen.
// Subtraction is the same with borrows: a lane generates one when a < b and
// passes one on when its difference digit is 0.
#include <immintrin.h>

#include "mp_internal.h"

namespace {

mp_digit add_scalar(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n, mp_digit carry) {
  for (uint32_t i = 0; i < n; ++i) {
    const mp_digit t = a[i] + b[i] + carry;
    c[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
  return carry;
}

mp_digit sub_scalar(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n, mp_digit borrow) {
  for (uint32_t i = 0; i < n; ++i) {
    const mp_digit t = a[i] - b[i] - borrow;
    c[i] = t & MP_DIGIT_MASK;
    borrow = t >> DIGIT_BIT;
  }
  return borrow;
}

// GCC 12's AVX-512 headers leave don't-care operands of some intrinsics
// unset, which its own flow analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// One step of sixteen (or, under lanes, fewer) digits; lanes outside the
// mask read as 0, which neither generate nor pass on a carry, and the carry
// out is taken at the first lane outside: bit `width` of P + A.
__attribute__((target("avx512f"))) inline uint32_t add_step(mp_digit* c, const mp_digit* a, const mp_digit* b,
                                                            __mmask16 lanes, uint32_t width, uint32_t carry) {
  const __m512i mask = _mm512_set1_epi32(static_cast<int>(MP_DIGIT_MASK));
  const __m512i s = _mm512_add_epi32(_mm512_maskz_loadu_epi32(lanes, a), _mm512_maskz_loadu_epi32(lanes, b));
  const uint32_t g = _mm512_cmpgt_epu32_mask(s, mask);
  const __m512i d = _mm512_and_si512(s, mask);
  const uint32_t p = _mm512_mask_cmpeq_epi32_mask(lanes, d, mask);
  const uint32_t t = p + ((g << 1) | carry);
  const __mmask16 in = static_cast<__mmask16>((t ^ p) & lanes);
  const __m512i x = _mm512_and_si512(_mm512_mask_add_epi32(d, in, d, _mm512_set1_epi32(1)), mask);
  _mm512_mask_storeu_epi32(c, lanes, x);
  return (t >> width) & 1;
}

__attribute__((target("avx512f"))) mp_digit add_avx512(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  uint32_t carry = 0;
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) carry = add_step(c + i, a + i, b + i, 0xFFFF, 16, carry);
  if (i < n) carry = add_step(c + i, a + i, b + i, static_cast<__mmask16>((1u << (n - i)) - 1), n - i, carry);
  return carry;
}

// The same for borrows: a lane outside the mask reads 0 - 0, which would
// pass a borrow on, so the propagate mask is limited to the lanes.
__attribute__((target("avx512f"))) inline uint32_t sub_step(mp_digit* c, const mp_digit* a, const mp_digit* b,
                                                            __mmask16 lanes, uint32_t width, uint32_t borrow) {
  const __m512i mask = _mm512_set1_epi32(static_cast<int>(MP_DIGIT_MASK));
  const __m512i va = _mm512_maskz_loadu_epi32(lanes, a);
  const __m512i vb = _mm512_maskz_loadu_epi32(lanes, b);
  const uint32_t g = _mm512_cmplt_epu32_mask(va, vb);
  const __m512i d = _mm512_and_si512(_mm512_sub_epi32(va, vb), mask);
  const uint32_t p = _mm512_mask_cmpeq_epi32_mask(lanes, d, _mm512_setzero_si512());
  const uint32_t t = p + ((g << 1) | borrow);
  const __mmask16 in = static_cast<__mmask16>((t ^ p) & lanes);
  const __m512i x = _mm512_and_si512(_mm512_mask_sub_epi32(d, in, d, _mm512_set1_epi32(1)), mask);
  _mm512_mask_storeu_epi32(c, lanes, x);
  return (t >> width) & 1;
}

__attribute__((target("avx512f"))) mp_digit sub_avx512(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  uint32_t borrow = 0;
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) borrow = sub_step(c + i, a + i, b + i, 0xFFFF, 16, borrow);
  if (i < n) borrow = sub_step(c + i, a + i, b + i, static_cast<__mmask16>((1u << (n - i)) - 1), n - i, borrow);
  return borrow;
}

// x[0..n) := x >> z for 0 < z < 31, the top digit's high part gone.
void shr_scalar(mp_digit* x, uint32_t from, uint32_t n, int z) {
  for (uint32_t i = from; i + 1 < n; ++i) x[i] = ((x[i] >> z) | (x[i + 1] << (DIGIT_BIT - z))) & MP_DIGIT_MASK;
  if (n > from) x[n - 1] >>= z;
}

__attribute__((target("avx512f"))) void shr_avx512(mp_digit* x, uint32_t n, int z) {
  const __m512i mask = _mm512_set1_epi32(static_cast<int>(MP_DIGIT_MASK));
  const __m128i right = _mm_cvtsi32_si128(z);
  const __m128i left = _mm_cvtsi32_si128(DIGIT_BIT - z);
  uint32_t i = 0;
  // Both loads of a step come before its store, which only overwrites
  // digits already read: the shift can run in place, upward.
  for (; i + 17 <= n; i += 16) {
    const __m512i lo = _mm512_loadu_si512(x + i);
    const __m512i hi = _mm512_loadu_si512(x + i + 1);
    const __m512i v = _mm512_or_si512(_mm512_srl_epi32(lo, right), _mm512_sll_epi32(hi, left));
    _mm512_storeu_si512(x + i, _mm512_and_si512(v, mask));
  }
  shr_scalar(x, i, n, z);
}

#pragma GCC diagnostic pop

bool has_avx512() {
  static const bool yes = mp_vector_level() == mp_vector_isa::avx512;
  return yes;
}

}  // namespace

mp_digit s_mp_add_digits(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  if (n >= 16 && has_avx512()) return add_avx512(c, a, b, n);
  return add_scalar(c, a, b, n, 0);
}

mp_digit s_mp_sub_digits(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  if (n >= 16 && has_avx512()) return sub_avx512(c, a, b, n);
  return sub_scalar(c, a, b, n, 0);
}

void s_mp_shr_digits(mp_digit* x, uint32_t n, int z) {
  if (n >= 32 && has_avx512())
    shr_avx512(x, n, z);
  else
    shr_scalar(x, 0, n, z);
}
