// The folds of the remainder by a digit or a two-digit word (div_digit.cpp,
// div_digit_fold.h) on AVX2, which the AVX2 and AVX-512 kernel sets take:
// blocks of 16 or 32 digits times their powers p_j = 2^(31 j) mod m, four
// products to an instruction.
//
// Each digit and each p_j is below 2^31, so a product is below 2^62 and four
// of them, one from each of four vectors, sum below 2^64 in a lane. Each such
// sum goes into two accumulators, its high and its low 32 bits, which the few
// sums of a block cannot make exceed 2^35; the block's value is then
// high 2^32 + low.
#include "div_digit_fold.h"

#if MP_X86_VECTORS
#include <immintrin.h>

namespace mp_internal::div {

namespace {

// Digits x[0..4) times p[0..4), one to a lane.
__attribute__((target("avx2"))) inline __m256i products(const mp_digit* x, const uint64_t* p) {
  const __m256i d = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)));
  return _mm256_mul_epu32(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The lanes' sum of four vectors of digits x[0..16) times p[0..16).
__attribute__((target("avx2"))) inline __m256i four_products(const mp_digit* x, const uint64_t* p) {
  return _mm256_add_epi64(_mm256_add_epi64(products(x, p), products(x + 4, p + 4)),
                          _mm256_add_epi64(products(x + 8, p + 8), products(x + 12, p + 12)));
}

__attribute__((target("avx2"))) inline uint64_t lane_sum(__m256i v) {
  const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(s)) + static_cast<uint64_t>(_mm_extract_epi64(s, 1));
}

// hi += t's high 32 bits, lo += its low 32 bits, lane by lane.
__attribute__((target("avx2"))) inline void add_halves(__m256i t, __m256i& hi, __m256i& lo) {
  hi = _mm256_add_epi64(hi, _mm256_srli_epi64(t, 32));
  lo = _mm256_add_epi64(lo, _mm256_and_si256(t, _mm256_set1_epi64x(0xFFFFFFFF)));
}

// The digit fold of kDigits digits, a multiple of 16.
template <uint32_t kDigits>
__attribute__((target("avx2"))) fold_halves fold_avx2(const mp_digit* x, const uint64_t* p) {
  static_assert(kDigits % 16 == 0);
  __m256i hi = _mm256_setzero_si256(), lo = hi;
  for (uint32_t j = 0; j < kDigits; j += 16) add_halves(four_products(x + j, p + j), hi, lo);
  return {lane_sum(hi), lane_sum(lo)};
}

// Powers below 2^64 as two halves below 2^32, p = ph 2^32 + pl: a digit
// times a half is below 2^63, so two such products sum below 2^64 in a lane,
// and the two sums of the block, H = sum x ph and L = sum x pl, go into high
// and low 32-bit accumulators as above. Then the block's sum is
// H 2^32 + L = Hh 2^64 + (Hl + Lh) 2^32 + Ll. kDigits is a multiple of 8.
template <uint32_t kDigits>
__attribute__((target("avx2"))) fold_halves fold_words_avx2(const mp_digit* x, const uint64_t* pl,
                                                            const uint64_t* ph) {
  static_assert(kDigits % 8 == 0);
  __m256i hh = _mm256_setzero_si256(), hl = hh, lh = hh, ll = hh;
  for (uint32_t j = 0; j < kDigits; j += 8) {
    add_halves(_mm256_add_epi64(products(x + j, ph + j), products(x + j + 4, ph + j + 4)), hh, hl);
    add_halves(_mm256_add_epi64(products(x + j, pl + j), products(x + j + 4, pl + j + 4)), lh, ll);
  }
  const uint64_t top = lane_sum(hh), mid = lane_sum(_mm256_add_epi64(hl, lh)), bottom = lane_sum(ll);
  // The sum as two words: mid 2^32 + bottom may carry into the high word.
  const unsigned __int128 v = ((unsigned __int128){top} << 64) + ((unsigned __int128){mid} << 32) + bottom;
  return {static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v)};
}

}  // namespace

constinit const fold_kernels avx2_folds{16, 32, 512, fold_avx2<16>, fold_avx2<32>, fold_words_avx2<32>};

}  // namespace mp_internal::div

#endif  // MP_X86_VECTORS
