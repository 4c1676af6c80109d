// Schoolbook multiplication: the layer's product of two digit vectors (its
// kernels for short and for long operands), which the short product
// (mul_short, mul_engine.h) runs for operands beyond 62-bit words.
#include <algorithm>
#include <cstring>

#include "digit_vector.h"
#include "mp_internal.h"
#include "mul_engine_internal.h"

#if MP_X86_VECTORS
#include <immintrin.h>
#endif

namespace {

// ---- Short operands: column blocks in vector registers ----
//
// Digit k of the product is the sum of a[i]·b[k−i] plus the carry from
// column k−1. The kernel forms a block of consecutive columns c .. c+W−1 in
// vector lanes, one 64-bit lane per column: for every row i, a[i] is
// broadcast to all lanes and multiplied by the digits b[c−i .. c−i+W−1].
// Four rows are summed in the lanes before anything else is done with them:
// 4·(2^31 − 1)² < 2^64, so the sum of four digit products cannot overflow.
// Only then is the sum split into its low 31 bits and the rest, added to the
// block's two accumulators (below 2^48 for up to 2^16 rows). At the end of the
// block its lanes are turned into digits: column k receives the low sum of its
// lane, the high sum of the lane before and the carry.
//
// Only the rows that reach the block are visited (row i covers columns
// i .. i+bn−1). b is read from a copy padded with kLead zeros below and
// kTail above, so that a row that covers only part of the block reads zeros
// for the rest. The vector kernels keep the copy in 64-bit lanes, whose low
// halves are what the unsigned 32×32-bit vector multiplication reads.

constexpr uint32_t kPadMax = 2048;  // longest operand taken this way
constexpr uint32_t kLead = 40;       // zeros below b: rows read down to b[c − i − 3], i ≤ c + 31
constexpr uint32_t kTail = 40;       // zeros above b: up to b[bn + 30], rounded up

// Turns one block of lane sums into digits r[c .. c+width).
inline void settle(mp_digit* r, uint32_t c, uint32_t width, const uint64_t* lo, const uint64_t* hi, uint64_t& carry,
                   uint64_t& hi_prev) {
  for (uint32_t j = 0; j < width; ++j) {
    const uint64_t v = lo[j] + hi_prev + carry;
    r[c + j] = mp_lo(v);
    carry = mp_hi(v);
    hi_prev = hi[j];
  }
}

// The same for a square's triangle T of cross products (below): column k
// receives twice its sum, T being the cross products once, and its half of
// the diagonal, a[k/2]² (the low 31 bits in an even column, the rest in the
// odd one after it), so that the digits come out as a² itself. Twice a lane
// sum stays below 2^50. c and width are even.
inline void settle_square(mp_digit* r, uint32_t c, uint32_t width, const uint64_t* lo, const uint64_t* hi,
                          uint64_t& carry, uint64_t& hi_prev, const mp_digit* a) {
  for (uint32_t j = 0; j < width; j += 2) {
    const uint64_t m = a[(c + j) / 2];
    const uint64_t sq = m * m;
    uint64_t v = 2 * (lo[j] + hi_prev) + (sq & MP_DIGIT_MASK) + carry;
    r[c + j] = mp_lo(v);
    carry = mp_hi(v);
    v = 2 * (lo[j + 1] + hi[j]) + (sq >> DIGIT_BIT) + carry;
    r[c + j + 1] = mp_lo(v);
    carry = mp_hi(v);
    hi_prev = hi[j + 1];
  }
}

using block_kernel = void (*)(mp_digit*, const mp_digit*, uint32_t, const mp_digit*, uint32_t, uint32_t);

// Sums every row from `first` up to `end` into a block's accumulators: four
// rows at a time, then the one to three that remain. Rows<R>::run is a vector
// kernel's step of R rows, a template so that each count compiles to
// straight-line code. The kernels are compiled for their own instruction set,
// which this helper cannot name; they are flattened, so that every step is
// inlined into them all the same.
template <template <int> class Rows, class Vec>
inline void sum_rows(const mp_digit* a, uint32_t first, uint32_t end,
                                                    const uint64_t* base, Vec* lo, Vec* hi) {
  uint32_t i = first;
  for (; i + 4 <= end; i += 4) Rows<4>::run(a, i, base, lo, hi);
  switch (end - i) {
    case 3:
      Rows<3>::run(a, i, base, lo, hi);
      break;
    case 2:
      Rows<2>::run(a, i, base, lo, hi);
      break;
    case 1:
      Rows<1>::run(a, i, base, lo, hi);
      break;
    default:
      break;
  }
}

// The rows that reach the block of columns c .. c+W−1: [first, end).
inline uint32_t first_row(uint32_t c, uint32_t bn) { return c + 1 > bn ? c + 1 - bn : 0; }
inline uint32_t end_row(uint32_t c, uint32_t W, uint32_t an) { return std::min(an, c + W); }

#if MP_X86_VECTORS

// GCC 12's AVX-512 headers leave a don't-care operand of some intrinsics
// unset, which its own flow analysis then reports.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// R rows (1 to 4) from row i into the four accumulator pairs of an AVX-512
// block of 32 columns; base points at b[c] in the padded copy.
template <int R>
struct rows_avx512 {
  __attribute__((target("avx512f"))) static void run(const mp_digit* a, uint32_t i, const uint64_t* base,
                                                     __m512i* lo, __m512i* hi);
};

template <int R>
__attribute__((target("avx512f"))) inline void rows_avx512<R>::run(const mp_digit* a, uint32_t i,
                                                                   const uint64_t* base, __m512i* lo, __m512i* hi) {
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
__attribute__((target("avx512f"))) inline void pad_avx512(uint64_t* bp, const mp_digit* b, uint32_t bn) {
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
__attribute__((target("avx512f"))) inline void settle_avx512(mp_digit* r, uint32_t c, uint32_t cols,
                                                             const __m512i* lo, const __m512i* hi, lane_carries& k) {
  const __m512i mask = _mm512_set1_epi64(MP_DIGIT_MASK);
  __m512i& prev_hi = k.prev_hi;
  __m512i& prev_c = k.prev_c;
  __m512i& prev_g = k.prev_g;
  uint64_t& ripple = k.ripple;
  for (uint32_t v = 0; v < 4 && c + 8 * v < cols; ++v) {
      // Column j's value is lo[j] + hi[j−1]; it is split into a digit and a
      // carry twice, each carry moved one lane up, which leaves digits plus
      // carries of 0 or 1. Only where such a carry meets a digit 2^31 − 1 does
      // it ripple further, which the scalar pass below settles.
      const __m512i s = _mm512_add_epi64(lo[v], _mm512_alignr_epi64(hi[v], prev_hi, 7));
      const __m512i cv = _mm512_srli_epi64(s, DIGIT_BIT);
      const __m512i e = _mm512_add_epi64(_mm512_and_si512(s, mask), _mm512_alignr_epi64(cv, prev_c, 7));
      const __m512i g = _mm512_srli_epi64(e, DIGIT_BIT);
      __m512i x = _mm512_add_epi64(_mm512_and_si512(e, mask), _mm512_alignr_epi64(g, prev_g, 7));
      prev_hi = hi[v];
      prev_c = cv;
      prev_g = g;
      const uint32_t width = std::min(8u, cols - (c + 8 * v));
      const __mmask8 lanes = static_cast<__mmask8>((1u << width) - 1);
      if (ripple != 0 || _mm512_mask_cmpgt_epu64_mask(lanes, x, mask) != 0) {
        alignas(64) uint64_t t[8];
        _mm512_store_si512(t, x);
        for (uint32_t j = 0; j < width; ++j) {
          const uint64_t y = t[j] + ripple;
          t[j] = y & MP_DIGIT_MASK;
          ripple = y >> DIGIT_BIT;
        }
        x = _mm512_load_si512(t);
      }
      _mm512_mask_cvtepi64_storeu_epi32(r + c + 8 * v, lanes, x);
  }
}

__attribute__((target("avx512f"), flatten)) void columns_avx512(mp_digit* r, const mp_digit* a, uint32_t an,
                                                                 const mp_digit* b, uint32_t bn, uint32_t cols) {
  constexpr uint32_t W = 32;
  alignas(64) uint64_t bp[kLead + kPadMax + kTail];
  pad_avx512(bp, b, bn);
  const __m512i zero = _mm512_setzero_si512();
  lane_carries k{zero, zero, zero, 0};
  for (uint32_t c = 0; c < cols; c += W) {
    __m512i lo[4] = {zero, zero, zero, zero}, hi[4] = {zero, zero, zero, zero};
    const uint64_t* base = bp + kLead + c;  // b[c − i] is base[−i]
    sum_rows<rows_avx512>(a, first_row(c, bn), end_row(c, W, an), base, lo, hi);
    settle_avx512(r, c, cols, lo, hi, k);
  }
}

#pragma GCC diagnostic pop

// The same with AVX2 in blocks of 16 columns: four vectors of four lanes,
// whose eight accumulators, four broadcasts and temporaries fill the sixteen
// vector registers (a 32-column block would spill its accumulators).
template <int R>
struct rows_avx2 {
  __attribute__((target("avx2"))) static void run(const mp_digit* a, uint32_t i, const uint64_t* base, __m256i* lo,
                                                  __m256i* hi);
};

template <int R>
__attribute__((target("avx2"))) inline void rows_avx2<R>::run(const mp_digit* a, uint32_t i, const uint64_t* base,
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

constexpr uint32_t kBlockAvx2 = 16;  // columns per AVX2 block

// The AVX2 column blocks that the product and the square's triangle share:
// b in 64-bit lanes between the zeros, then for each block of 16 columns at
// c the rows that add_rows(c, base, lo, hi) sums (b[c − i] is base[−i]),
// turned into digits r[c ..). Only the choice of rows differs between the
// two, so the blocks are written once. The kernels and their add_rows are
// flattened, so that the rows' steps are inlined as they were.
// With kSquare, b is the operand a of a square whose triangle add_rows
// sums, and the blocks are settled into a² (settle_square).
template <bool kSquare = false, class AddRows>
__attribute__((target("avx2"), always_inline)) inline void blocks_avx2(mp_digit* r, const mp_digit* b, uint32_t bn,
                                                                       uint32_t cols, AddRows add_rows) {
  constexpr uint32_t W = kBlockAvx2;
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

__attribute__((target("avx2"), flatten)) void columns_avx2(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b,
                                                  uint32_t bn, uint32_t cols) {
  blocks_avx2(r, b, bn, cols,
              [&](uint32_t c, const uint64_t* base, __m256i* lo, __m256i* hi) __attribute__((target("avx2"), flatten)) {
                sum_rows<rows_avx2>(a, first_row(c, bn), end_row(c, kBlockAvx2, an), base, lo, hi);
              });
}

#endif  // MP_X86_VECTORS

// Without vector units: the same blocks of 32 columns and sums of four rows
// in plain 64-bit words (which the compiler may still spread over the
// processor's baseline vector registers).
void columns_scalar(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  constexpr uint32_t W = 32;
  mp_digit bp[kLead + kPadMax + kTail];
  std::memset(bp, 0, kLead * sizeof(mp_digit));
  std::memcpy(bp + kLead, b, size_t{bn} * sizeof(mp_digit));
  std::memset(bp + kLead + bn, 0, kTail * sizeof(mp_digit));
  uint64_t lo[W], hi[W];
  uint64_t carry = 0, hi_prev = 0;
  for (uint32_t c = 0; c < cols; c += W) {
    std::memset(lo, 0, sizeof lo);
    std::memset(hi, 0, sizeof hi);
    const mp_digit* base = bp + kLead + c;
    const uint32_t end = end_row(c, W, an);
    uint32_t i = first_row(c, bn);
    for (; i < end; i += 4) {
      // Rows past the last one count as zero rows.
      const uint64_t u0 = a[i], u1 = i + 1 < end ? a[i + 1] : 0, u2 = i + 2 < end ? a[i + 2] : 0,
                     u3 = i + 3 < end ? a[i + 3] : 0;
      const mp_digit* p = base - i;
      for (int32_t j = 0; j < static_cast<int32_t>(W); ++j) {
        // p[j − 3] is at most 3 + 31 digits below b[c − i] with i ≤ c + 31:
        // still within the lead of zeros, as long as the row exists; for a
        // missing row the multiplier is zero.
        const uint64_t s = u0 * p[j] + u1 * p[j - 1] + u2 * p[j - 2] + u3 * p[j - 3];
        lo[j] += s & MP_DIGIT_MASK;
        hi[j] += s >> DIGIT_BIT;
      }
    }
    settle(r, c, std::min(W, cols - c), lo, hi, carry, hi_prev);
  }
}

block_kernel pick_kernel() {
#if MP_X86_VECTORS
  switch (mp_vector_level()) {
    case mp_vector_isa::avx512:
      return columns_avx512;
    case mp_vector_isa::avx2:
      return columns_avx2;
    default:
      break;
  }
#endif
  return columns_scalar;
}

// Chosen on first use (not at static initialisation, which another unit's
// initialisers might precede).
block_kernel columns_kernel() {
  static const block_kernel k = pick_kernel();
  return k;
}

// ---- Squares: the triangle of cross products ----
//
// The square a² is 2·T plus the diagonal, where T = sum of a[i]·a[j]·2^(31(i+j))
// over i < j holds every cross product once. T is formed by the AVX2 column
// blocks above with b = a, except that row i may only add to the columns
// k = i + j with j > i, that is k > 2i. A block of columns c .. c+15 thus
// takes the rows with 2i < c whole (every column of the block lies above
// 2i), the few rows with c <= 2i + 1 <= c + 15 under a lane mask k > 2i (a
// vector whose columns all lie at or below 2i skipped), and no row beyond.
// Half the rows of the product reach a block, so T costs about half the digit
// products of a·a. The reads of b below a masked row's first column fall into
// the lead of zeros (i < (c + 16)/2, so k − i > −8 > −kLead). Processors with
// AVX-512 run this kernel too.

// The rows of the triangle that reach the block at c: whole ones [first,
// whole_end), masked ones [whole_end, end).
struct triangle_rows {
  uint32_t first, whole_end, end;
  triangle_rows(uint32_t c, uint32_t W, uint32_t n)
      : first(first_row(c, n)), whole_end(0), end(std::min(n, (c + W) / 2)) {
    whole_end = std::max(first, std::min(end, (c + 1) / 2));
  }
};

#if MP_X86_VECTORS

// R rows (1 to 4) from row i under the mask k > 2i into the block at c: per
// vector the rows' masked products are summed in the lanes (four stay below
// 2^64) before the split.
template <int R>
__attribute__((target("avx2"), always_inline)) inline void masked_rows_avx2(const mp_digit* a, uint32_t i, uint32_t c,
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
__attribute__((target("avx2"), flatten)) void square_avx2(mp_digit* r, const mp_digit* a, uint32_t n) {
  blocks_avx2<true>(r, a, n, 2 * n,
              [&](uint32_t c, const uint64_t* base, __m256i* lo, __m256i* hi) __attribute__((target("avx2"), flatten)) {
                const triangle_rows rows(c, kBlockAvx2, n);
                if (rows.first < rows.whole_end) sum_rows<rows_avx2>(a, rows.first, rows.whole_end, base, lo, hi);
                uint32_t i = rows.whole_end;
                for (; i + 4 <= rows.end; i += 4) masked_rows_avx2<4>(a, i, c, base, lo, hi);
                switch (rows.end - i) {
                  case 3:
                    masked_rows_avx2<3>(a, i, c, base, lo, hi);
                    break;
                  case 2:
                    masked_rows_avx2<2>(a, i, c, base, lo, hi);
                    break;
                  case 1:
                    masked_rows_avx2<1>(a, i, c, base, lo, hi);
                    break;
                  default:
                    break;
                }
              });
}

#endif  // MP_X86_VECTORS

// Up to this length a square is two squares of its halves and their product
// in 62-bit words (mul_short.cpp): at 34, 40, 50 and 64 digits 2.5k, 2.9k,
// 3.7k and 4.9k instructions (callgrind), against 3.6k, 4.2k, 5.8k and 7.6k
// for the vector kernels, and 15 to 20 % less time. Above it the square's
// blocks take over: their masked rows are a fixed cost per block, which the
// whole rows outweigh from about 50 digits on.
constexpr uint32_t kHalvesMax = 64;

using square_kernel = void (*)(mp_digit*, const mp_digit*, uint32_t);

// The vector square (the triangle, its doubling and the diagonal in one), or
// null without vector units.
square_kernel pick_square() {
#if MP_X86_VECTORS
  if (mp_vector_level() >= mp_vector_isa::avx2) return square_avx2;
#endif
  return nullptr;
}

// ---- Long operands: rows into column sums in memory ----

// One row of the schoolbook product into split column sums: for each j,
// u·b[j] = hi·2^31 + lo adds lo to lo_sum[j] (its own column) and hi to
// hi_sum[j] (due in the next column). With no carry passed from one digit
// product to the next, the loop runs as wide vector multiplications.
inline __attribute__((always_inline)) void add_row(uint64_t* __restrict lo_sum, uint64_t* __restrict hi_sum,
                                                   const mp_digit* __restrict b, uint32_t n, uint32_t u) {
  for (uint32_t j = 0; j < n; ++j) {
    const uint64_t p = uint64_t{b[j]} * u;
    lo_sum[j] += p & MP_DIGIT_MASK;
    hi_sum[j] += p >> DIGIT_BIT;
  }
}

// The columns are summed in blocks, each row adding the part of it that falls
// into the block; then a carry pass turns the block into digits. Compiled for
// the widest vector multiplications the processor has (on x86-64; elsewhere
// for the target's baseline); the clone is chosen once, when the program is
// loaded.
#if MP_X86_VECTORS
#define MP_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define MP_VECTOR_CLONES
#endif
MP_VECTOR_CLONES void rows_blocked(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn,
                                    uint32_t cols) {
  constexpr uint32_t kBlock = 512;
  uint64_t lo_sum[kBlock], hi_sum[kBlock];
  uint64_t carry = 0, hi_prev = 0;
  for (uint32_t c0 = 0; c0 < cols; c0 += kBlock) {
    const uint32_t c1 = std::min(c0 + kBlock, cols);
    const uint32_t width = c1 - c0;
    std::memset(lo_sum, 0, size_t{width} * sizeof(uint64_t));
    std::memset(hi_sum, 0, size_t{width} * sizeof(uint64_t));
    // Row i covers columns i .. i + bn − 1.
    for (uint32_t i = 0; i < an && i < c1; ++i) {
      const uint32_t u = a[i];
      if (u == 0) continue;
      const uint32_t first = std::max(c0, i);
      const uint32_t last = std::min(c1, i + bn);
      if (first >= last) continue;
      add_row(lo_sum + (first - c0), hi_sum + (first - c0), b + (first - i), last - first, u);
    }
    settle(r, c0, width, lo_sum, hi_sum, carry, hi_prev);
  }
}

}  // namespace

namespace mp_dv {

void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  // Rows run over the shorter operand.
  if (an > bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (bn <= mp_digits::kPackedDigits) {
    mp_digit p[2 * mp_digits::kPackedDigits];
    mp_digits::mul_packed(p, a, an, b, bn);
    mp_digits::copy(r, p, cols);
    return;
  }
  // Without vector units the products of blocks in 62-bit words beat the
  // scalar column blocks and rows at every length (balanced products of 64
  // and 256 digits: 0.9 and 11 us against 5.0 and 28 us).
  static const bool scalar = columns_kernel() == columns_scalar;
  if (scalar) {
    mp_digits::mul_blocks(r, a, an, b, bn, cols);
    return;
  }
  if (bn > kPadMax) {
    rows_blocked(r, a, an, b, bn, cols);
    return;
  }
  columns_kernel()(r, a, an, b, bn, cols);
}

void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n) {
  static const square_kernel vector_square = pick_square();
  if (n <= mp_digits::kPackedDigits) {
    mp_digits::sqr_packed(r, a, n);
    return;
  }
  if (n <= kHalvesMax) {
    mp_digits::sqr_halves(r, a, n);
    return;
  }
  if (n <= kPadMax && vector_square != nullptr) {
    vector_square(r, a, n);
    return;
  }
  // Without vector units, and beyond the padded copy: blocks in 62-bit
  // words, each pair of different blocks once and doubled.
  mp_digits::sqr_blocks(r, a, n);
}

}  // namespace mp_dv
