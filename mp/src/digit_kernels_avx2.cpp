// The AVX2 kernel set (digit_kernels.h, which also describes the methods of
// the vector kernels): the digit kernels in 256-bit vectors, the product of
// 64-bit words by a word in assembly on base x86-64 instructions, and the
// set's table, with the schoolbook kernels of digit_schoolbook_avx2.cpp and
// the transform's of mul_transform_avx2.cpp. The AVX-512 set takes the
// kernels of this file that it has no 512-bit form of.
#include "mp_internal.h"

#if MP_X86_VECTORS

#include <immintrin.h>

#include "digit_kernels.h"
#include "div_digit_fold.h"
#include "digit_kernels_portable.h"
#include "mul_transform.h"

namespace {

// a + b, or with kSub a − b, eight digits a step and the tail digit by digit.
// The digits are below 2^31, so bit 31 of a + b is the carry a lane generates
// and bit 31 of a − b the borrow; the masks of lanes come from those bits and
// from comparisons of the low 31 bits with their extreme.
template <bool kSub>
__attribute__((target("avx2"))) mp_digit lookahead(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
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
    const __m256i bump =
        _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(reached)), lane_bit), one);
    const __m256i x = kSub ? _mm256_sub_epi32(d, bump) : _mm256_add_epi32(d, bump);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i), _mm256_and_si256(x, mask));
    carry = (t >> 8) & 1;
  }
  return kSub ? mp_internal::digit::portable::sub_loop(c + i, a + i, b + i, n - i, carry)
              : mp_internal::digit::portable::add_loop(c + i, a + i, b + i, n - i, carry);
}

// Eight digits a step: on long vectors a 512-bit kernel was faster still, but
// on the 32-digit shifts of short divisions, which run no other 512-bit code,
// it cost more than it saved; so the AVX-512 set takes this one.
__attribute__((target("avx2"))) void shl_blocks(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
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
  mp_internal::digit::portable::shl_loop(c, a, i, z);
}

// The lanes rotated up by one, [v[3], v[0], v[1], v[2]]: the vector of the
// lanes under each lane of v, once its lane 0 is taken from the vector below
// rotated the same way (which the loop keeps from the step before, so that
// each step moves each vector across lanes once).
__attribute__((target("avx2"))) inline __m256i rotate_up(__m256i v) { return _mm256_permute4x64_epi64(v, 0x93); }
__attribute__((target("avx2"))) inline __m256i lane_up(__m256i v_rotated, __m256i below_rotated) {
  return _mm256_blend_epi32(v_rotated, below_rotated, 0x03);
}

// x a + y b + carry in blocks of eight digits, for carry < 2^34 and
// x + y < 2^31. Without kTwo it computes x a + carry alone and the caller
// passes b = a and y = 0, which its digit-by-digit fix-up then computes.
// Returns the carry into digit n0 = n rounded down to a multiple of 8, with
// *done = n0; the caller finishes the rest. Written for each vector width on
// purpose: digit_kernels_avx512.cpp has the same steps in 512-bit vectors.
template <bool kTwo>
__attribute__((target("avx2"))) uint64_t lincomb_blocks(mp_digit* c, const mp_digit* a, uint64_t x,
                                                        const mp_digit* b, uint64_t y, uint32_t n, uint64_t carry,
                                                        uint32_t* done) {
  const __m256i vx = _mm256_set1_epi64x(static_cast<long long>(x));
  const __m256i vy = _mm256_set1_epi64x(static_cast<long long>(y));
  const __m256i mask = _mm256_set1_epi64x(MP_DIGIT_MASK);
  const __m256i top_bit = _mm256_set1_epi64x(int64_t{1} << DIGIT_BIT);
  // Rotated as rotate_up leaves them: lane 0 holds what the top digit of the
  // block below passes up, its high part and its carry of step 3 (every lane
  // the same at the start: the carry in).
  __m256i high_below = _mm256_set1_epi64x(static_cast<long long>(carry));
  __m256i carry_below = _mm256_setzero_si256();
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    // vpmuludq takes the low 32 bits of each lane: the even digits as they
    // are, the odd ones after a shift.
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
      // A carry that travels on: this block digit by digit.
      const uint64_t in = static_cast<uint64_t>(_mm256_extract_epi64(high_below, 0)) +
                          static_cast<uint64_t>(_mm256_extract_epi64(carry_below, 0));
      const uint64_t out = mp_internal::digit::portable::lincomb_loop(c + i, a + i, x, b + i, y, 8, in);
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


}  // namespace

namespace mp_internal::digit::avx2 {

__attribute__((target("avx2"))) uint64_t mul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k) {
  uint32_t done = 0;
  k = lincomb_blocks<false>(c, a, d, a, 0, n, k, &done);
  return portable::mul_1(c + done, a + done, n - done, d, k);
}

__attribute__((target("avx2"))) uint64_t lincomb(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n) {
  uint64_t carry = 0;
  uint32_t done = 0;
  if (uint64_t{x} + y < (uint64_t{1} << DIGIT_BIT)) carry = lincomb_blocks<true>(c, a, x, b, y, n, 0, &done);
  return portable::lincomb_loop(c + done, a + done, x, b + done, y, n - done, carry);
}

__attribute__((target("avx2"))) mp_digit shl(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  if (n == 0) return 0;
  const mp_digit out = a[n - 1] >> (DIGIT_BIT - z);
  shl_blocks(c, a, n, z);
  return out;
}

}  // namespace mp_internal::digit::avx2

namespace mp_internal::digit::w64::x86 {
namespace {

// c[0..4) −= a[0..4)·d + k; returns the top word plus the borrow. The C loop
// runs one carry chain through every word: product, add of the carry word,
// subtraction, borrow into the next carry, at about four cycles a word. Here
// the four products are independent; then one add chain folds each high word
// into the next low word (the block's sum a[0..4) d + k as four words and a
// top word), and one subtract chain takes those four words off c. Both chains
// keep their carries in the flags, and only the top word, plus the last
// borrow, goes on to the next block. The top word cannot overflow: with
// k <= d, a[0..4) d + k <= 2^256 d, so the top word is at most d, and it is d
// only when the four words below it are zero and borrow nothing; so it stays
// at most d, as the next block needs.
inline uint64_t submul_4(uint64_t* c, const uint64_t* a, uint64_t d, uint64_t k) {
  uint64_t lo, hi, l0, l1, l2, h0, h1, h2;
  __asm__(
      "movq 0(%[a]), %%rax\n\t"
      "mulq %[d]\n\t"
      "movq %%rax, %[l0]\n\t"
      "movq %%rdx, %[h0]\n\t"
      "movq 8(%[a]), %%rax\n\t"
      "mulq %[d]\n\t"
      "movq %%rax, %[l1]\n\t"
      "movq %%rdx, %[h1]\n\t"
      "movq 16(%[a]), %%rax\n\t"
      "mulq %[d]\n\t"
      "movq %%rax, %[l2]\n\t"
      "movq %%rdx, %[h2]\n\t"
      "movq 24(%[a]), %%rax\n\t"
      "mulq %[d]\n\t"
      "addq %[k], %[l0]\n\t"
      "adcq %[h0], %[l1]\n\t"
      "adcq %[h1], %[l2]\n\t"
      "adcq %[h2], %%rax\n\t"
      "adcq $0, %%rdx\n\t"
      "subq %[l0], 0(%[c])\n\t"
      "sbbq %[l1], 8(%[c])\n\t"
      "sbbq %[l2], 16(%[c])\n\t"
      "sbbq %%rax, 24(%[c])\n\t"
      "adcq $0, %%rdx"
      : "=&a"(lo), "=&d"(hi), [l0] "=&r"(l0), [l1] "=&r"(l1), [l2] "=&r"(l2), [h0] "=&r"(h0), [h1] "=&r"(h1),
        [h2] "=&r"(h2)
      : [a] "r"(a), [c] "r"(c), [d] "r"(d), [k] "r"(k)
      : "cc", "memory");
  return hi;
}

// The same for two words: the four-word step unrolled to two on purpose.
inline uint64_t submul_2(uint64_t* c, const uint64_t* a, uint64_t d, uint64_t k) {
  uint64_t lo, hi, l0, h0;
  __asm__(
      "movq 0(%[a]), %%rax\n\t"
      "mulq %[d]\n\t"
      "movq %%rax, %[l0]\n\t"
      "movq %%rdx, %[h0]\n\t"
      "movq 8(%[a]), %%rax\n\t"
      "mulq %[d]\n\t"
      "addq %[k], %[l0]\n\t"
      "adcq %[h0], %%rax\n\t"
      "adcq $0, %%rdx\n\t"
      "subq %[l0], 0(%[c])\n\t"
      "sbbq %%rax, 8(%[c])\n\t"
      "adcq $0, %%rdx"
      : "=&a"(lo), "=&d"(hi), [l0] "=&r"(l0), [h0] "=&r"(h0)
      : [a] "r"(a), [c] "r"(c), [d] "r"(d), [k] "r"(k)
      : "cc", "memory");
  return hi;
}

// And for one word.
inline uint64_t submul_one(uint64_t* c, const uint64_t* a, uint64_t d, uint64_t k) {
  uint64_t lo, hi;
  __asm__(
      "movq 0(%[a]), %%rax\n\t"
      "mulq %[d]\n\t"
      "addq %[k], %%rax\n\t"
      "adcq $0, %%rdx\n\t"
      "subq %%rax, 0(%[c])\n\t"
      "adcq $0, %%rdx"
      : "=&a"(lo), "=&d"(hi)
      : [a] "r"(a), [c] "r"(c), [d] "r"(d), [k] "r"(k)
      : "cc", "memory");
  return hi;
}

}  // namespace

uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) {
  uint64_t k = 0;
  for (uint32_t blocks = n / 4; blocks != 0; --blocks, a += 4, c += 4) k = submul_4(c, a, d, k);
  // The last n mod 4 words: two in one step, then one.
  if ((n & 2) != 0) {
    k = submul_2(c, a, d, k);
    a += 2;
    c += 2;
  }
  if ((n & 1) != 0) k = submul_one(c, a, d, k);
  return k;
}

}  // namespace mp_internal::digit::w64::x86

namespace mp_internal::digit {

constinit const kernel_set avx2_set{"avx2",
                                    lookahead<false>,
                                    lookahead<true>,
                                    avx2::mul_1,
                                    avx2::lincomb,
                                    avx2::shl,
                                    portable::shr,
                                    avx2::mul_schoolbook,
                                    avx2::sqr_schoolbook,
                                    w64::x86::submul_1,
                                    &mul::ntt::avx2_kernels,
                                    &div::avx2_folds};

}  // namespace mp_internal::digit

#endif  // MP_X86_VECTORS
