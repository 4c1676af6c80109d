// The kernels of the digit-vector layer (digit_vector.h holds the contract of
// each primitive): a plain loop for every primitive, and vector kernels where
// the processor has them and the carry chain can be broken up.
//
// Addition and subtraction of equal lengths.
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
//
// The sum of two products by digits, x a + y b.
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
#include <cstring>

#include "digit_vector.h"
#include "mp_internal.h"
#include "word_divisor.h"

#if MP_X86_VECTORS
#include <immintrin.h>
#endif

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

// c[from..n) := a[from..n) >> z for 0 < z < 31, upward: c[i] is written
// after a[i + 1] is read, so c may be a.
void shr_scalar(mp_digit* c, const mp_digit* a, uint32_t from, uint32_t n, int z) {
  for (uint32_t i = from; i + 1 < n; ++i) c[i] = ((a[i] >> z) | (a[i + 1] << (DIGIT_BIT - z))) & MP_DIGIT_MASK;
  if (n > from) c[n - 1] = a[n - 1] >> z;
}

// c[0..n) := the low digits of a[0..n) << z for 0 < z < 31, downward: c[i]
// is written after a[i - 1] is read, so c may be a.
void shl_scalar(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  for (uint32_t i = n; i-- > 1;) c[i] = ((a[i] << z) | (a[i - 1] >> (DIGIT_BIT - z))) & MP_DIGIT_MASK;
  if (n > 0) c[0] = (a[0] << z) & MP_DIGIT_MASK;
}

#if MP_X86_VECTORS

// GCC 12's AVX-512 headers leave don't-care operands of some intrinsics
// unset, which its own flow analysis then reports.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// One step of sixteen (or, under lanes, fewer) digits of a + b, or with
// kSub of a − b. Lanes outside the mask read as 0. For a sum such a lane
// neither generates nor passes on a carry; for a difference 0 − 0 would pass
// a borrow on, so the propagate mask is limited to the lanes in both cases.
// The carry or borrow out is taken at the first lane outside: bit `width` of
// P + A.
template <bool kSub>
__attribute__((target("avx512f"), always_inline)) inline uint32_t lookahead_step(mp_digit* c, const mp_digit* a,
                                                                                const mp_digit* b, __mmask16 lanes,
                                                                                uint32_t width, uint32_t in) {
  const __m512i mask = _mm512_set1_epi32(static_cast<int>(MP_DIGIT_MASK));
  const __m512i va = _mm512_maskz_loadu_epi32(lanes, a);
  const __m512i vb = _mm512_maskz_loadu_epi32(lanes, b);
  uint32_t g, p;
  __m512i d;
  if constexpr (kSub) {
    g = _mm512_cmplt_epu32_mask(va, vb);
    d = _mm512_and_si512(_mm512_sub_epi32(va, vb), mask);
    p = _mm512_mask_cmpeq_epi32_mask(lanes, d, _mm512_setzero_si512());
  } else {
    const __m512i s = _mm512_add_epi32(va, vb);
    g = _mm512_cmpgt_epu32_mask(s, mask);
    d = _mm512_and_si512(s, mask);
    p = _mm512_mask_cmpeq_epi32_mask(lanes, d, mask);
  }
  const uint32_t t = p + ((g << 1) | in);
  const __mmask16 reached = static_cast<__mmask16>((t ^ p) & lanes);
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i x = kSub ? _mm512_mask_sub_epi32(d, reached, d, one) : _mm512_mask_add_epi32(d, reached, d, one);
  _mm512_mask_storeu_epi32(c, lanes, _mm512_and_si512(x, mask));
  return (t >> width) & 1;
}

// c[0..n) := a ± b in steps of sixteen digits, the last one masked. Its
// start is aligned to a cache line: where the loop fell among the fetch
// boundaries otherwise moved with the size of the code linked before it, and
// with it the loop's speed (7 % of a binary gcd of 1000 digits for a shift
// of 16 bytes).
template <bool kSub>
__attribute__((target("avx512f"), aligned(64))) mp_digit lookahead_avx512(mp_digit* c, const mp_digit* a,
                                                                          const mp_digit* b, uint32_t n) {
  uint32_t carry = 0;
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) carry = lookahead_step<kSub>(c + i, a + i, b + i, 0xFFFF, 16, carry);
  if (i < n)
    carry = lookahead_step<kSub>(c + i, a + i, b + i, static_cast<__mmask16>((1u << (n - i)) - 1), n - i, carry);
  return carry;
}

// The same with AVX2, eight digits a step and the tail digit by digit. The
// digits are below 2^31, so bit 31 of a + b is the carry a lane generates and
// bit 31 of a − b the borrow; the masks of lanes come from those bits and
// from comparisons of the low 31 bits with their extreme.
template <bool kSub>
__attribute__((target("avx2"))) mp_digit lookahead_avx2(mp_digit* c, const mp_digit* a, const mp_digit* b,
                                                        uint32_t n) {
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(MP_DIGIT_MASK));
  const __m256i lane_bit = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i extreme = kSub ? _mm256_setzero_si256() : mask;
  uint32_t carry = 0;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i s = kSub ? _mm256_sub_epi32(va, vb) : _mm256_add_epi32(va, vb);
    const __m256i d = _mm256_and_si256(s, mask);
    const auto g = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(s)));
    const auto p =
        static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(d, extreme))));
    const uint32_t t = p + ((g << 1) | carry);
    const uint32_t reached = (t ^ p) & 0xFFu;
    // Lane k gets 1 where bit k of reached is set.
    const __m256i bump = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(reached)), lane_bit), one);
    const __m256i x = kSub ? _mm256_sub_epi32(d, bump) : _mm256_add_epi32(d, bump);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i), _mm256_and_si256(x, mask));
    carry = (t >> 8) & 1;
  }
  return kSub ? sub_scalar(c + i, a + i, b + i, n - i, carry) : add_scalar(c + i, a + i, b + i, n - i, carry);
}

__attribute__((target("avx512f"))) void shr_avx512(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  const __m512i mask = _mm512_set1_epi32(static_cast<int>(MP_DIGIT_MASK));
  const __m128i right = _mm_cvtsi32_si128(z);
  const __m128i left = _mm_cvtsi32_si128(DIGIT_BIT - z);
  uint32_t i = 0;
  // Both loads of a step come before its store, which only overwrites
  // digits already read: the shift can run in place, upward.
  for (; i + 17 <= n; i += 16) {
    const __m512i lo = _mm512_loadu_si512(a + i);
    const __m512i hi = _mm512_loadu_si512(a + i + 1);
    const __m512i v = _mm512_or_si512(_mm512_srl_epi32(lo, right), _mm512_sll_epi32(hi, left));
    _mm512_storeu_si512(c + i, _mm512_and_si512(v, mask));
  }
  shr_scalar(c, a, i, n, z);
}

// Eight digits a step with 256-bit vectors: on long vectors a 512-bit kernel
// was faster still, but on the 32-digit shifts of short divisions, which run
// no other 512-bit code, it cost more than it saved.
__attribute__((target("avx2"))) void shl_avx2(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(MP_DIGIT_MASK));
  const __m128i left = _mm_cvtsi32_si128(z);
  const __m128i right = _mm_cvtsi32_si128(DIGIT_BIT - z);
  uint32_t i = n;
  // Both loads of a step come before its store, which only overwrites
  // digits already read: the shift can run in place, downward.
  for (; i >= 9; i -= 8) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i - 9));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i - 8));
    const __m256i v = _mm256_or_si256(_mm256_sll_epi32(hi, left), _mm256_srl_epi32(lo, right));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i - 8), _mm256_and_si256(v, mask));
  }
  shl_scalar(c, a, i, z);
}

// The vector kernels hold a block's digits in 64-bit lanes split by parity:
// E holds the even digits 0, 2, 4, ... and O the odd ones, so that a 64-bit
// lane of memory is one lane of E (its low half) and the same lane of O (its
// high half), and a digit times a factor fits its lane. What digit i passes
// up goes to digit i + 1: from E to the same lane of O, from O to the next
// lane of E (from the top lane to lane 0 of the next block). A block is
// stored as E | O << 32, the digits in their order.

// Sixteen digits per block of x a + y b + carry, for carry < 2^34. Requires
// x + y < 2^31. Without kTwo the kernel computes x a + carry alone and the
// caller passes b = a and y = 0, which its digit-by-digit fix-up then
// computes. Returns the carry into digit n0 = n rounded down to a multiple of
// 16, with *done = n0; the caller finishes the rest. Aligned to a cache line
// for the reason lookahead_avx512 is: unaligned, a combination of 260 digits
// took 0.39 or 0.47 us depending on the code linked before it.
template <bool kTwo>
__attribute__((target("avx512f"), aligned(64))) uint64_t lincomb_avx512(mp_digit* c, const mp_digit* a, uint64_t x,
                                                           const mp_digit* b, uint64_t y, uint32_t n,
                                                           uint64_t carry, uint32_t* done) {
  const __m512i vx = _mm512_set1_epi64(static_cast<long long>(x));
  const __m512i vy = _mm512_set1_epi64(static_cast<long long>(y));
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  const __m512i top_bit = _mm512_set1_epi64(int64_t{1} << DIGIT_BIT);
  // Lane 7: what the top digit of the block below passes up, its high part
  // and its carry of step 3. Below the first block: the carry in.
  __m512i high_below = _mm512_set1_epi64(static_cast<long long>(carry));
  __m512i carry_below = _mm512_setzero_si512();
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i va = _mm512_loadu_si512(a + i);
    // vpmuludq takes the low 32 bits of each lane: the even digits as they
    // are, the odd ones after a shift.
    __m512i te = _mm512_mul_epu32(va, vx);
    __m512i to = _mm512_mul_epu32(_mm512_srli_epi64(va, 32), vx);
    if constexpr (kTwo) {
      const __m512i vb = _mm512_loadu_si512(b + i);
      te = _mm512_add_epi64(te, _mm512_mul_epu32(vb, vy));
      to = _mm512_add_epi64(to, _mm512_mul_epu32(_mm512_srli_epi64(vb, 32), vy));
    }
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

// The lanes rotated up by one, [v[3], v[0], v[1], v[2]]: the vector of the
// lanes under each lane of v, once its lane 0 is taken from the vector below
// rotated the same way (which the loop keeps from the step before, so that
// each step moves each vector across lanes once).
__attribute__((target("avx2"))) inline __m256i rotate_up(__m256i v) { return _mm256_permute4x64_epi64(v, 0x93); }
__attribute__((target("avx2"))) inline __m256i lane_up(__m256i v_rotated, __m256i below_rotated) {
  return _mm256_blend_epi32(v_rotated, below_rotated, 0x03);
}

// Eight digits per block with AVX2, the same steps.
template <bool kTwo>
__attribute__((target("avx2"))) uint64_t lincomb_avx2(mp_digit* c, const mp_digit* a, uint64_t x, const mp_digit* b,
                                                      uint64_t y, uint32_t n, uint64_t carry, uint32_t* done) {
  const __m256i vx = _mm256_set1_epi64x(static_cast<long long>(x));
  const __m256i vy = _mm256_set1_epi64x(static_cast<long long>(y));
  const __m256i mask = _mm256_set1_epi64x(MP_DIGIT_MASK);
  const __m256i top_bit = _mm256_set1_epi64x(int64_t{1} << DIGIT_BIT);
  // Rotated as rotate_up leaves them: lane 0 holds what passes up, as lane 3
  // does above (every lane the same at the start).
  __m256i high_below = _mm256_set1_epi64x(static_cast<long long>(carry));
  __m256i carry_below = _mm256_setzero_si256();
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    __m256i te = _mm256_mul_epu32(va, vx);
    __m256i to = _mm256_mul_epu32(_mm256_srli_epi64(va, 32), vx);
    if constexpr (kTwo) {
      const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
      te = _mm256_add_epi64(te, _mm256_mul_epu32(vb, vy));
      to = _mm256_add_epi64(to, _mm256_mul_epu32(_mm256_srli_epi64(vb, 32), vy));
    }
    const __m256i high_o = rotate_up(_mm256_srli_epi64(to, DIGIT_BIT));
    const __m256i re = _mm256_add_epi64(_mm256_and_si256(te, mask), lane_up(high_o, high_below));
    const __m256i ro = _mm256_add_epi64(_mm256_and_si256(to, mask), _mm256_srli_epi64(te, DIGIT_BIT));
    const __m256i carry_e = _mm256_srli_epi64(re, DIGIT_BIT);
    const __m256i carry_o = rotate_up(_mm256_srli_epi64(ro, DIGIT_BIT));
    const __m256i de = _mm256_add_epi64(_mm256_and_si256(re, mask), lane_up(carry_o, carry_below));
    const __m256i dout = _mm256_add_epi64(_mm256_and_si256(ro, mask), carry_e);
    if (!_mm256_testz_si256(_mm256_or_si256(de, dout), top_bit)) {
      const uint64_t in = static_cast<uint64_t>(_mm256_extract_epi64(high_below, 0)) +
                          static_cast<uint64_t>(_mm256_extract_epi64(carry_below, 0));
      const uint64_t out = lincomb_scalar(c + i, a + i, x, b + i, y, 8, in);
      high_below = _mm256_set1_epi64x(static_cast<long long>(out));
      carry_below = _mm256_setzero_si256();
      continue;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i), _mm256_or_si256(de, _mm256_slli_epi64(dout, 32)));
    high_below = high_o;
    carry_below = carry_o;
  }
  *done = i;
  return static_cast<uint64_t>(_mm256_extract_epi64(high_below, 0)) +
         static_cast<uint64_t>(_mm256_extract_epi64(carry_below, 0));
}

#pragma GCC diagnostic pop

// The processor's vector level (or the cap set on it), asked once.
mp_vector_isa vector_isa() {
  static const mp_vector_isa isa = mp_vector_level();
  return isa;
}

bool has_avx512() { return vector_isa() == mp_vector_isa::avx512; }
bool has_avx2() { return vector_isa() >= mp_vector_isa::avx2; }

#endif  // MP_X86_VECTORS

// The choice of kernel for add_n and sub_n, written once: the two differ only
// in whether the carry is added or borrowed, which every kernel takes as kSub.
template <bool kSub>
inline mp_digit add_or_sub_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
#if MP_X86_VECTORS
  if (n >= 16 && has_avx512()) return lookahead_avx512<kSub>(c, a, b, n);
  if (n >= 16 && has_avx2()) return lookahead_avx2<kSub>(c, a, b, n);
#endif
  return kSub ? sub_scalar(c, a, b, n, 0) : add_scalar(c, a, b, n, 0);
}

}  // namespace

namespace mp_dv {

mp_digit add_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) { return add_or_sub_n<false>(c, a, b, n); }

mp_digit sub_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) { return add_or_sub_n<true>(c, a, b, n); }

mp_digit add_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  // d enters digit 0 as a carry enters every digit: a 32-bit sum whose bit 31
  // moves on. In place, nothing at all is touched once the carry is 0.
  mp_digit carry = d;
  uint32_t i = 0;
  for (; carry != 0 && i < n; ++i) {
    const mp_digit t = a[i] + carry;
    c[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
  if (c != a && i < n) std::memcpy(c + i, a + i, size_t{n - i} * sizeof(mp_digit));
  return carry;
}

mp_digit sub_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  mp_digit borrow = d;
  uint32_t i = 0;
  for (; borrow != 0 && i < n; ++i) {
    const mp_digit t = a[i] - borrow;  // modulo 2^32; bit 31 is the borrow
    c[i] = t & MP_DIGIT_MASK;
    borrow = t >> DIGIT_BIT;
  }
  if (c != a && i < n) std::memcpy(c + i, a + i, size_t{n - i} * sizeof(mp_digit));
  return borrow;
}

namespace {

// Below one block of the AVX2 kernel a product by a digit stays scalar.
constexpr uint32_t kMul1VectorDigits = 8;

inline uint64_t mul_1_scalar(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = uint64_t{a[i]} * d + k;  // a[i] is read before c[i] is written
    c[i] = mp_lo(t);
    k = mp_hi(t);
  }
  return k;
}

// The linear combination's kernels with one operand (y = 0 and b = a), then
// the rest digit by digit. Out of line: inlined, the kernels' set-up made the
// product of one digit by a digit cost 54 instructions instead of 21.
__attribute__((noinline)) uint64_t mul_1_vector(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k) {
  uint32_t done = 0;
#if MP_X86_VECTORS
  if (n >= 16 && has_avx512())
    k = lincomb_avx512<false>(c, a, d, a, 0, n, k, &done);
  else if (has_avx2())
    k = lincomb_avx2<false>(c, a, d, a, 0, n, k, &done);
#endif
  return mul_1_scalar(c + done, a + done, n - done, d, k);
}

}  // namespace

uint64_t mul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k) {
  return n >= kMul1VectorDigits ? mul_1_vector(c, a, n, d, k) : mul_1_scalar(c, a, n, d, k);
}

mp_digit addmul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  uint64_t carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = uint64_t{a[i]} * d + c[i] + carry;
    c[i] = mp_lo(t);
    carry = mp_hi(t);
  }
  return static_cast<mp_digit>(carry);
}

mp_digit submul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  // Two chains that do not wait for each other: the product's high part goes
  // into the next digit's product (it stays below d), the subtraction's
  // borrow into the next difference. Together they are at most d.
  uint64_t carry = 0;
  mp_digit borrow = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t p = uint64_t{a[i]} * d + carry;
    carry = mp_hi(p);
    const mp_digit diff = c[i] - mp_lo(p) - borrow;  // modulo 2^32; bit 31 is the borrow
    c[i] = diff & MP_DIGIT_MASK;
    borrow = diff >> DIGIT_BIT;
  }
  return static_cast<mp_digit>(carry) + borrow;
}

uint64_t lincomb(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n) {
  uint64_t carry = 0;
  uint32_t done = 0;
#if MP_X86_VECTORS
  if (uint64_t{x} + y < (uint64_t{1} << DIGIT_BIT)) {
    if (n >= 16 && has_avx512())
      carry = lincomb_avx512<true>(c, a, x, b, y, n, 0, &done);
    else if (n >= 8 && has_avx2())
      carry = lincomb_avx2<true>(c, a, x, b, y, n, 0, &done);
  }
#endif
  return lincomb_scalar(c + done, a + done, x, b + done, y, n - done, carry);
}

mp_digit shl(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  if (n == 0) return 0;
  const mp_digit out = a[n - 1] >> (DIGIT_BIT - z);
#if MP_X86_VECTORS
  if (n >= 16 && has_avx2()) {
    shl_avx2(c, a, n, z);
    return out;
  }
#endif
  shl_scalar(c, a, n, z);
  return out;
}

mp_digit shr(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  if (n == 0) return 0;
  const mp_digit out = a[0] & ((mp_digit{1} << z) - 1);
#if MP_X86_VECTORS
  if (n >= 32 && has_avx512()) {
    shr_avx512(c, a, n, z);
    return out;
  }
#endif
  if (c == a)
    shr_scalar(c, c, 0, n, z);  // known to be in place, the loop is vectorised
  else
    shr_scalar(c, a, 0, n, z);
  return out;
}

mp_digit divrem_1(mp_digit* q, const mp_digit* a, uint32_t n, mp_digit d) {
  const digit_divisor div(d);
  uint64_t rem = 0;
  for (uint32_t i = n; i-- > 0;) q[i] = static_cast<mp_digit>(div.divrem((rem << DIGIT_BIT) | a[i], rem));
  return static_cast<mp_digit>(rem);
}

}  // namespace mp_dv
