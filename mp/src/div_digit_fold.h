// The folds of the remainder by a digit or a two-digit word (div_digit.cpp):
// the sum of x[j] p[j] over a block of digits, as the sums of its products'
// high and low 32 bits or as two words. Each kernel set (digit_kernels.h)
// has its own, with the block sizes that suit them: the portable set plain
// loops (digit_kernels_portable.cpp), the AVX2 and AVX-512 sets four
// products to an instruction (div_digit_avx2.cpp).
#pragma once

#include <cstdint>

#include "mp_internal.h"

namespace mp_internal::div {

// The sum of a block's products as hi 2^32 + lo (digit folds) or as two
// words hi 2^64 + lo (word folds).
struct fold_halves {
  uint64_t hi, lo;
};

// x[0..k) times p[0..k) for digits and powers below 2^31: each sum of four
// products, below 2^64, split into its high and low 32 bits, which the few
// sums of a block cannot make exceed 2^35.
using digit_fold = fold_halves (*)(const mp_digit* x, const uint64_t* p);

// The sum of x[0..32) times p[0..32) for powers p below 2^64, given by their
// halves below 2^32, pl[j] = p[j] mod 2^32 and ph[j] = p[j] div 2^32: the
// sum's two words {hi, lo}.
using word_fold = fold_halves (*)(const mp_digit* x, const uint64_t* pl, const uint64_t* ph);

// One set's folds and the blocks it takes them in.
struct fold_kernels {
  // The digits of a block of the remainder by a digit below 400 digits
  // (from 32 on): 16 where digits_16 runs on vector units, else 12 (a plain
  // loop of div_digit.cpp). From 400 digits on every set takes digits_32.
  uint32_t digit_block;
  // The digits of a block of the remainder by a two-digit word from 400
  // digits on: 32 where words_32 runs on vector units, else 16 (a plain loop
  // of div_digit.cpp, as below 400 digits in every set).
  uint32_t word_block;
  // From this many digits on, the division by a digit in blocks (a fold for
  // the remainders at the blocks' edges, then the blocks' exact divisions
  // side by side) is ahead of exact division by two chains, exact or not:
  // 512 with the vector folds (at 1300 digits 12 % fewer instructions; for
  // a two-digit divisor the fold's instructions outweigh the gain), never
  // (UINT32_MAX) with the plain ones.
  uint32_t exact_blocks_from;
  digit_fold digits_16;
  digit_fold digits_32;
  word_fold words_32;
};

extern const fold_kernels portable_folds;
#if MP_X86_VECTORS
extern const fold_kernels avx2_folds;  // the AVX2 and AVX-512 sets'
#endif

}  // namespace mp_internal::div
