// The AVX2 set's schoolbook kernels (digit_kernels.h names the sets;
// digit_schoolbook_kernels.h describes the column blocks): the product in
// blocks of 16 columns, the square's triangle, which the AVX-512 set runs
// too, and the rows of long operands in 256-bit vectors.
#include "mp_internal.h"

#if MP_X86_VECTORS

#include <immintrin.h>

#include "digit_kernels.h"
#include "digit_schoolbook_kernels.h"

namespace {

using namespace mp_internal::digit::schoolbook;

// R rows (1 to 4) from row i into the four accumulator pairs of a block of
// 16 columns, four vectors of four lanes, whose eight accumulators, four
// broadcasts and temporaries fill the sixteen vector registers (a 32-column
// block would spill its accumulators); base points at b[c] in the padded
// copy. Written for each vector width on purpose, as rows in
// digit_schoolbook_avx512.cpp.
template <int R>
struct rows {
  __attribute__((target("avx2"))) static void run(const mp_digit* a, uint32_t i, const uint64_t* base, __m256i* lo,
                                                  __m256i* hi);
};

template <int R>
__attribute__((target("avx2"))) inline void rows<R>::run(const mp_digit* a, uint32_t i, const uint64_t* base,
                                                         __m256i* lo, __m256i* hi) {
  const __m256i mask = _mm256_set1_epi64x(MP_DIGIT_MASK);
  __m256i u[R];
  for (int k = 0; k < R; ++k) u[k] = _mm256_set1_epi32(static_cast<int>(a[i + k]));
  for (int v = 0; v < 4; ++v) {
    const uint64_t* p = base + 4 * v - i;
    __m256i s = _mm256_mul_epu32(u[0], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    for (int k = 1; k < R; ++k)
      s = _mm256_add_epi64(s, _mm256_mul_epu32(u[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - k))));
    lo[v] = _mm256_add_epi64(lo[v], _mm256_and_si256(s, mask));
    hi[v] = _mm256_add_epi64(hi[v], _mm256_srli_epi64(s, DIGIT_BIT));
  }
}

constexpr uint32_t kBlock = 16;  // columns per block

// The column blocks that the product and the square's triangle share: b in
// 64-bit lanes between the zeros, then for each block of 16 columns at c the
// rows that add_rows(c, base, lo, hi) sums (b[c − i] is base[−i]), turned
// into digits r[c ..). Only the choice of rows differs between the two, so
// the blocks are written once. The kernels and their add_rows are flattened,
// so that the rows' steps are inlined as they were. With kSquare, b is the
// operand a of a square whose triangle add_rows sums, and the blocks are
// settled into a² (settle_square).
template <bool kSquare = false, class AddRows>
__attribute__((target("avx2"), always_inline)) inline void blocks(mp_digit* r, const mp_digit* b, uint32_t bn,
                                                                  uint32_t cols, AddRows add_rows) {
  constexpr uint32_t W = kBlock;
  alignas(32) uint64_t bp[kLead + kPadMax + kTail];
  std::memset(bp, 0, kLead * sizeof(uint64_t));
  for (uint32_t j = 0; j < bn; ++j) bp[kLead + j] = b[j];
  std::memset(bp + kLead + bn, 0, kTail * sizeof(uint64_t));
  alignas(32) uint64_t lo_lanes[W], hi_lanes[W];
  uint64_t carry = 0, hi_prev = 0;
  for (uint32_t c = 0; c < cols; c += W) {
    __m256i lo[4], hi[4];
    for (int v = 0; v < 4; ++v) lo[v] = hi[v] = _mm256_setzero_si256();
    add_rows(c, bp + kLead + c, lo, hi);
    for (int v = 0; v < 4; ++v) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(lo_lanes + 4 * v), lo[v]);
      _mm256_store_si256(reinterpret_cast<__m256i*>(hi_lanes + 4 * v), hi[v]);
    }
    if constexpr (kSquare)
      settle_square(r, c, std::min(W, cols - c), lo_lanes, hi_lanes, carry, hi_prev, b);
    else
      settle(r, c, std::min(W, cols - c), lo_lanes, hi_lanes, carry, hi_prev);
  }
}

__attribute__((target("avx2"), flatten)) void columns(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b,
                                                      uint32_t bn, uint32_t cols) {
  blocks(r, b, bn, cols,
         [&](uint32_t c, const uint64_t* base, __m256i* lo, __m256i* hi) __attribute__((target("avx2"), flatten)) {
           sum_rows<rows>(a, first_row(c, bn), end_row(c, kBlock, an), base, lo, hi);
         });
}

// ---- Squares: the triangle of cross products ----
//
// The square a² is 2·T plus the diagonal, where T = sum of a[i]·a[j]·2^(31(i+j))
// over i < j holds every cross product once. T is formed by the column blocks
// above with b = a, except that row i may only add to the columns k = i + j
// with j > i, that is k > 2i. A block of columns c .. c+15 thus takes the rows
// with 2i < c whole (every column of the block lies above 2i), the few rows
// with c <= 2i + 1 <= c + 15 under a lane mask k > 2i (a vector whose columns
// all lie at or below 2i skipped), and no row beyond. Half the rows of the
// product reach a block, so T costs about half the digit products of a·a. The
// reads of b below a masked row's first column fall into the lead of zeros
// (i < (c + 16)/2, so k − i > −8 > −kLead).

// The rows of the triangle that reach the block at c: whole ones [first,
// whole_end), masked ones [whole_end, end).
struct triangle_rows {
  uint32_t first, whole_end, end;
  triangle_rows(uint32_t c, uint32_t W, uint32_t n)
      : first(first_row(c, n)), whole_end(0), end(std::min(n, (c + W) / 2)) {
    whole_end = std::max(first, std::min(end, (c + 1) / 2));
  }
};

// R rows (1 to 4) from row i under the mask k > 2i into the block at c: per
// vector the rows' masked products are summed in the lanes (four stay below
// 2^64) before the split.
template <int R>
__attribute__((target("avx2"), always_inline)) inline void masked_rows(const mp_digit* a, uint32_t i, uint32_t c,
                                                                       const uint64_t* base, __m256i* lo,
                                                                       __m256i* hi) {
  const __m256i mask = _mm256_set1_epi64x(MP_DIGIT_MASK);
  __m256i u[R], twice[R];
  for (int k = 0; k < R; ++k) {
    u[k] = _mm256_set1_epi32(static_cast<int>(a[i + k]));
    twice[k] = _mm256_set1_epi64x(2 * (i + k));
  }
  for (uint32_t v = 0; v < 4; ++v) {
    if (c + 4 * v + 3 <= 2 * i) continue;  // empty for all R rows
    const __m256i col = _mm256_add_epi64(_mm256_set1_epi64x(c + 4 * v), _mm256_set_epi64x(3, 2, 1, 0));
    const uint64_t* p = base + 4 * v - i;
    __m256i s = _mm256_setzero_si256();
    for (int k = 0; k < R; ++k) {
      const __m256i prod = _mm256_mul_epu32(u[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - k)));
      // Column numbers are small: the signed comparison serves.
      s = _mm256_add_epi64(s, _mm256_and_si256(_mm256_cmpgt_epi64(col, twice[k]), prod));
    }
    lo[v] = _mm256_add_epi64(lo[v], _mm256_and_si256(s, mask));
    hi[v] = _mm256_add_epi64(hi[v], _mm256_srli_epi64(s, DIGIT_BIT));
  }
}

// r[0..2n) := a² = 2·T + the diagonal for 2 <= n <= kPadMax, the doubling
// and the diagonal added as the blocks are settled.
__attribute__((target("avx2"), flatten)) void square(mp_digit* r, const mp_digit* a, uint32_t n) {
  blocks<true>(r, a, n, 2 * n,
               [&](uint32_t c, const uint64_t* base, __m256i* lo, __m256i* hi) __attribute__((target("avx2"), flatten)) {
                 const triangle_rows tri(c, kBlock, n);
                 if (tri.first < tri.whole_end) sum_rows<rows>(a, tri.first, tri.whole_end, base, lo, hi);
                 uint32_t i = tri.whole_end;
                 for (; i + 4 <= tri.end; i += 4) masked_rows<4>(a, i, c, base, lo, hi);
                 switch (tri.end - i) {
                   case 3:
                     masked_rows<3>(a, i, c, base, lo, hi);
                     break;
                   case 2:
                     masked_rows<2>(a, i, c, base, lo, hi);
                     break;
                   case 1:
                     masked_rows<1>(a, i, c, base, lo, hi);
                     break;
                   default:
                     break;
                 }
               });
}

// Long operands: the rows of digit_schoolbook_kernels.h in 256-bit vectors. This
// wrapper and the set's entry below are in digit_schoolbook_avx512.cpp too on
// purpose: each compiles the same code for its own instructions.
__attribute__((target("avx2"), flatten)) void long_rows(mp_digit* r, const mp_digit* a, uint32_t an,
                                                        const mp_digit* b, uint32_t bn, uint32_t cols) {
  rows_blocked(r, a, an, b, bn, cols);
}

}  // namespace

namespace mp_internal::digit::avx2 {

void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  schoolbook::product<columns, long_rows>(r, a, an, b, bn, cols);
}

// Beyond the padded copy: blocks in 62-bit words, each pair of different
// blocks once and doubled.
void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n) {
  if (schoolbook::sqr_short(r, a, n)) return;
  if (n <= schoolbook::kPadMax)
    square(r, a, n);
  else
    mul::sqr_blocks(r, a, n);
}

}  // namespace mp_internal::digit::avx2

#endif  // MP_X86_VECTORS
