// The AVX-512 set's schoolbook product (digit_kernels.h names the sets;
// digit_schoolbook_kernels.h describes the column blocks): blocks of 32
// columns whose lanes are turned into digits in the vectors themselves, and
// the rows of long operands in 512-bit vectors. Squares take the AVX2 set's
// triangle.
#include "mp_internal.h"

#if MP_X86_VECTORS

#include <immintrin.h>

#include "digit_kernels.h"
#include "digit_schoolbook_kernels.h"

namespace {

using namespace mp_internal::digit::schoolbook;

// GCC 12's AVX-512 headers leave a don't-care operand of some intrinsics
// unset, which its own flow analysis then reports.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// R rows (1 to 4) from row i into the four accumulator pairs of a block of
// 32 columns; base points at b[c] in the padded copy. Written for each vector
// width on purpose, as rows in digit_schoolbook_avx2.cpp.
template <int R>
struct rows {
  __attribute__((target("avx512f"))) static void run(const mp_digit* a, uint32_t i, const uint64_t* base,
                                                     __m512i* lo, __m512i* hi);
};

template <int R>
__attribute__((target("avx512f"))) inline void rows<R>::run(const mp_digit* a, uint32_t i, const uint64_t* base,
                                                            __m512i* lo, __m512i* hi) {
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  __m512i u[R];
  for (int k = 0; k < R; ++k) u[k] = _mm512_set1_epi32(static_cast<int>(a[i + k]));
  for (int v = 0; v < 4; ++v) {
    const uint64_t* p = base + 8 * v - i;
    __m512i s = _mm512_mul_epu32(u[0], _mm512_loadu_si512(p));
    for (int k = 1; k < R; ++k) s = _mm512_add_epi64(s, _mm512_mul_epu32(u[k], _mm512_loadu_si512(p - k)));
    lo[v] = _mm512_add_epi64(lo[v], _mm512_and_si512(s, mask));
    hi[v] = _mm512_add_epi64(hi[v], _mm512_srli_epi64(s, DIGIT_BIT));
  }
}

// bp := b in 64-bit lanes between kLead zeros below and at least kTail
// above.
__attribute__((target("avx512f"))) inline void pad(uint64_t* bp, const mp_digit* b, uint32_t bn) {
  const uint32_t padded = kLead + bn + kTail;
  for (uint32_t j = 0; j < padded; j += 8) _mm512_store_si512(bp + j, _mm512_setzero_si512());
  // Sixteen digits at a time, the last load masked; the lanes past b are
  // zero, so whole vectors are stored (within the padding).
  for (uint32_t j = 0; j < bn; j += 16) {
    const __mmask16 m = bn - j >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (bn - j)) - 1);
    const __m512i d = _mm512_maskz_loadu_epi32(m, b + j);
    _mm512_storeu_si512(bp + kLead + j, _mm512_cvtepu32_epi64(_mm512_castsi512_si256(d)));
    _mm512_storeu_si512(bp + kLead + j + 8, _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(d, 1)));
  }
}

// What one vector of column sums passes to the next: the lanes of the vector
// before, whose top lane feeds lane 0 of the next (the high sums and the two
// rounds of carries), and a carry left over by the rare scalar fix-up.
struct lane_carries {
  __m512i prev_hi, prev_c, prev_g;
  uint64_t ripple;
};

// Turns the block of columns c .. c+31 into digits r[c .. min(c + 32, cols)).
__attribute__((target("avx512f"))) inline void settle_lanes(mp_digit* r, uint32_t c, uint32_t cols, const __m512i* lo,
                                                            const __m512i* hi, lane_carries& k) {
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  for (uint32_t v = 0; v < 4 && c + 8 * v < cols; ++v) {
    // Column j's value is lo[j] + hi[j−1]; it is split into a digit and a
    // carry twice, each carry moved one lane up, which leaves digits plus
    // carries of 0 or 1. Only where such a carry meets a digit 2^31 − 1 does
    // it ripple further, which the scalar pass below settles.
    const __m512i s = _mm512_add_epi64(lo[v], _mm512_alignr_epi64(hi[v], k.prev_hi, 7));
    const __m512i cv = _mm512_srli_epi64(s, DIGIT_BIT);
    const __m512i e = _mm512_add_epi64(_mm512_and_si512(s, mask), _mm512_alignr_epi64(cv, k.prev_c, 7));
    const __m512i g = _mm512_srli_epi64(e, DIGIT_BIT);
    __m512i x = _mm512_add_epi64(_mm512_and_si512(e, mask), _mm512_alignr_epi64(g, k.prev_g, 7));
    k.prev_hi = hi[v];
    k.prev_c = cv;
    k.prev_g = g;
    const uint32_t width = std::min(8u, cols - (c + 8 * v));
    const __mmask8 lanes = static_cast<__mmask8>((1u << width) - 1);
    if (k.ripple != 0 || _mm512_mask_cmpgt_epu64_mask(lanes, x, mask) != 0) {
      alignas(64) uint64_t t[8];
      _mm512_store_si512(t, x);
      for (uint32_t j = 0; j < width; ++j) {
        const uint64_t y = t[j] + k.ripple;
        t[j] = y & MP_DIGIT_MASK;
        k.ripple = y >> DIGIT_BIT;
      }
      x = _mm512_load_si512(t);
    }
    _mm512_mask_cvtepi64_storeu_epi32(r + c + 8 * v, lanes, x);
  }
}

__attribute__((target("avx512f"), flatten)) void columns(mp_digit* r, const mp_digit* a, uint32_t an,
                                                         const mp_digit* b, uint32_t bn, uint32_t cols) {
  constexpr uint32_t W = 32;
  alignas(64) uint64_t bp[kLead + kPadMax + kTail];
  pad(bp, b, bn);
  const __m512i zero = _mm512_setzero_si512();
  lane_carries k{zero, zero, zero, 0};
  for (uint32_t c = 0; c < cols; c += W) {
    __m512i lo[4] = {zero, zero, zero, zero}, hi[4] = {zero, zero, zero, zero};
    const uint64_t* base = bp + kLead + c;  // b[c − i] is base[−i]
    sum_rows<rows>(a, first_row(c, bn), end_row(c, W, an), base, lo, hi);
    settle_lanes(r, c, cols, lo, hi, k);
  }
}

#pragma GCC diagnostic pop

// Long operands: the rows of digit_schoolbook_kernels.h in 512-bit vectors. This
// wrapper and the set's entry below are in digit_schoolbook_avx2.cpp too on
// purpose: each compiles the same code for its own instructions.
__attribute__((target("avx512f"), flatten)) void long_rows(mp_digit* r, const mp_digit* a, uint32_t an,
                                                           const mp_digit* b, uint32_t bn, uint32_t cols) {
  rows_blocked(r, a, an, b, bn, cols);
}

}  // namespace

namespace mp_internal::digit::avx512 {

void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  schoolbook::product<columns, long_rows>(r, a, an, b, bn, cols);
}

}  // namespace mp_internal::digit::avx512

#endif  // MP_X86_VECTORS
