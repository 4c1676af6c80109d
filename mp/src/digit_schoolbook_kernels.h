// What the schoolbook-product kernels of every set share (digit_kernels.h
// names the sets): the short products that no set runs on its own, the
// column blocks' bounds and their carry passes, and the long operands' rows,
// which each vector set compiles for its own instructions.
//
// Short operands: column blocks in vector registers. Digit k of the product
// is the sum of a[i]·b[k−i] plus the carry from column k−1. A vector kernel
// forms a block of consecutive columns c .. c+W−1 in vector lanes, one 64-bit
// lane per column: for every row i, a[i] is broadcast to all lanes and
// multiplied by the digits b[c−i .. c−i+W−1]. Four rows are summed in the
// lanes before anything else is done with them: 4·(2^31 − 1)² < 2^64, so the
// sum of four digit products cannot overflow. Only then is the sum split into
// its low 31 bits and the rest, added to the block's two accumulators (below
// 2^48 for up to 2^16 rows). At the end of the block its lanes are turned
// into digits: column k receives the low sum of its lane, the high sum of the
// lane before and the carry.
//
// Only the rows that reach the block are visited (row i covers columns
// i .. i+bn−1). b is read from a copy in 64-bit lanes (whose low halves are
// what the unsigned 32×32-bit vector multiplication reads), padded with kLead
// zeros below and kTail above, so that a row that covers only part of the
// block reads zeros for the rest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "digit_span.h"
#include "mp/mp_types.h"
#include "mp_internal.h"
#include "mul_engine_internal.h"

namespace mp_internal::digit::schoolbook {

constexpr uint32_t kPadMax = 2048;  // longest operand taken by column blocks
constexpr uint32_t kLead = 40;      // zeros below b: rows read down to b[c − i − 3], i ≤ c + 31
constexpr uint32_t kTail = 40;      // zeros above b: up to b[bn + 30], rounded up

// Up to this length a square is two squares of its halves and their product
// in 62-bit words (mul_short.cpp): at 34, 40, 50 and 64 digits 2.5k, 2.9k,
// 3.7k and 4.9k instructions (callgrind), against 3.6k, 4.2k, 5.8k and 7.6k
// for the vector kernels, and 15 to 20 % less time. Above it the square's
// blocks take over: their masked rows are a fixed cost per block, which the
// whole rows outweigh from about 50 digits on.
constexpr uint32_t kHalvesMax = 64;

// The products that every set forms the same way, in 62-bit words: operands
// of at most kPackedDigits digits. Orders the operands so that a is the
// shorter (rows run over it) and returns true when it has formed the
// product.
inline bool mul_short(mp_digit* r, const mp_digit*& a, uint32_t& an, const mp_digit*& b, uint32_t& bn,
                      uint32_t cols) {
  if (an > bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (bn > mul::kPackedDigits) return false;
  mp_digit p[2 * mul::kPackedDigits];
  mul::mul_packed(p, a, an, b, bn);
  copy(r, p, cols);
  return true;
}

// The same for squares: up to kPackedDigits in 62-bit words, up to
// kHalvesMax by halves.
inline bool sqr_short(mp_digit* r, const mp_digit* a, uint32_t n) {
  if (n <= mul::kPackedDigits) {
    mul::sqr_packed(r, a, n);
    return true;
  }
  if (n <= kHalvesMax) {
    mul::sqr_halves(r, a, n);
    return true;
  }
  return false;
}

// A vector set's product: the short ones in words, operands up to kPadMax
// digits by the set's column blocks, longer ones by its rows (rows_blocked).
template <auto kColumns, auto kRows>
inline void product(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  if (mul_short(r, a, an, b, bn, cols)) return;
  if (bn > kPadMax)
    kRows(r, a, an, b, bn, cols);
  else
    kColumns(r, a, an, b, bn, cols);
}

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

// The same for a square's triangle T of cross products (digit_schoolbook_avx2.cpp):
// column k receives twice its sum, T being the cross products once, and its
// half of the diagonal, a[k/2]² (the low 31 bits in an even column, the rest
// in the odd one after it), so that the digits come out as a² itself. Twice
// a lane sum stays below 2^50. c and width are even.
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

// Sums every row from `first` up to `end` into a block's accumulators: four
// rows at a time, then the one to three that remain. Rows<R>::run is a vector
// kernel's step of R rows, a template so that each count compiles to
// straight-line code. The kernels are compiled for their own instruction set,
// which this helper cannot name; they are flattened, so that every step is
// inlined into them all the same.
template <template <int> class Rows, class Vec>
inline void sum_rows(const mp_digit* a, uint32_t first, uint32_t end, const uint64_t* base, Vec* lo, Vec* hi) {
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

// r[0..cols) := the low cols digits of a·b for operands past the padded
// copy. The columns are summed in blocks, each row adding the part of it
// that falls into the block; then a carry pass turns the block into digits.
// Inlined into each vector set's kernel, whose instruction set the compiler
// then spreads add_row over.
inline __attribute__((always_inline)) void rows_blocked(mp_digit* r, const mp_digit* a, uint32_t an,
                                                        const mp_digit* b, uint32_t bn, uint32_t cols) {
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

}  // namespace mp_internal::digit::schoolbook
