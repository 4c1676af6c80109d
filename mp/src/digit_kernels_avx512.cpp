// The AVX-512 kernel set (digit_kernels.h, which also describes the methods
// of the vector kernels): the digit kernels in 512-bit vectors where they pay,
// the schoolbook product of digit_schoolbook_avx512.cpp, and the AVX2 set's
// kernels for the rest (the shift left, the square, the transform, the words'
// product), which every processor with AVX-512 runs as well.
#include "mp_internal.h"

#if MP_X86_VECTORS

#include <immintrin.h>

#include "digit_kernels.h"
#include "div_digit_fold.h"
#include "digit_kernels_portable.h"
#include "mul_transform.h"

namespace {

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
__attribute__((target("avx512f"), aligned(64))) mp_digit lookahead(mp_digit* c, const mp_digit* a, const mp_digit* b,
                                                                  uint32_t n) {
  uint32_t carry = 0;
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) carry = lookahead_step<kSub>(c + i, a + i, b + i, 0xFFFF, 16, carry);
  if (i < n)
    carry = lookahead_step<kSub>(c + i, a + i, b + i, static_cast<__mmask16>((1u << (n - i)) - 1), n - i, carry);
  return carry;
}

__attribute__((target("avx512f"))) void shr_blocks(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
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
  mp_internal::digit::portable::shr_loop(c, a, i, n, z);
}

// x a + y b + carry in blocks of sixteen digits, for carry < 2^34 and
// x + y < 2^31; kTwo, the arguments, the result and *done as for the AVX2
// kernel (digit_kernels_avx2.cpp), of which this is the same steps in
// 512-bit vectors, written for each width on purpose. Aligned to a cache line
// for the reason lookahead is: unaligned, a combination of 260 digits took
// 0.39 or 0.47 us depending on the code linked before it.
template <bool kTwo>
__attribute__((target("avx512f"), aligned(64))) uint64_t lincomb_blocks(mp_digit* c, const mp_digit* a, uint64_t x,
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
      const uint64_t out = mp_internal::digit::portable::lincomb_loop(c + i, a + i, x, b + i, y, 16, h[7] + k[7]);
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

#pragma GCC diagnostic pop

}  // namespace

namespace mp_internal::digit::avx512 {

// Below one block of sixteen digits the AVX2 kernels serve. Aligned to a
// cache line as the kernels they inline are.
__attribute__((target("avx512f"), aligned(64))) uint64_t mul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k) {
  if (n < 16) return avx2::mul_1(c, a, n, d, k);
  uint32_t done = 0;
  k = lincomb_blocks<false>(c, a, d, a, 0, n, k, &done);
  return portable::mul_1(c + done, a + done, n - done, d, k);
}

__attribute__((target("avx512f"), aligned(64))) uint64_t lincomb(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n) {
  if (n < 16) return avx2::lincomb(c, a, x, b, y, n);
  uint64_t carry = 0;
  uint32_t done = 0;
  if (uint64_t{x} + y < (uint64_t{1} << DIGIT_BIT)) carry = lincomb_blocks<true>(c, a, x, b, y, n, 0, &done);
  return portable::lincomb_loop(c + done, a + done, x, b + done, y, n - done, carry);
}

__attribute__((target("avx512f"))) mp_digit shr(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  if (n == 0) return 0;
  const mp_digit out = a[0] & ((mp_digit{1} << z) - 1);
  shr_blocks(c, a, n, z);
  return out;
}

}  // namespace mp_internal::digit::avx512

namespace mp_internal::digit {

constinit const kernel_set avx512_set{"avx512",
                                      lookahead<false>,
                                      lookahead<true>,
                                      avx512::mul_1,
                                      avx512::lincomb,
                                      avx2::shl,
                                      avx512::shr,
                                      avx512::mul_schoolbook,
                                      avx2::sqr_schoolbook,
                                      w64::x86::submul_1,
                                      &mul::ntt::avx2_kernels,
                                      &div::avx2_folds};

}  // namespace mp_internal::digit

#endif  // MP_X86_VECTORS
