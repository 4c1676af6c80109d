// The fold of a block of digits for the remainder by a digit (div_digit.cpp):
// the sum of x[j] p[j] over the block, split into its high and low 32 bits'
// sums, on the vector units where the processor has them
// (div_digit_avx2.cpp).
#pragma once

#include <cstdint>

#include "mp_internal.h"

namespace mp_divide {

// The sum of a block's products as hi 2^32 + lo (fold_avx2) or as two
// words hi 2^64 + lo (fold_words_avx2).
struct fold_halves {
  uint64_t hi, lo;
};

#if MP_X86_VECTORS
// x[0..kDigits) times p[0..kDigits), for digits and powers below 2^31;
// kDigits is 16 or 32. Only for a processor with AVX2.
template <uint32_t kDigits>
__attribute__((target("avx2"))) fold_halves fold_avx2(const mp_digit* x, const uint64_t* p);

// The sum of x[0..kDigits) times p[0..kDigits) for powers p below 2^64,
// given by their halves below 2^32, pl[j] = p[j] mod 2^32 and
// ph[j] = p[j] div 2^32: the sum's two words {hi, lo}; kDigits is 32. Only for
// a processor with AVX2.
template <uint32_t kDigits>
__attribute__((target("avx2"))) fold_halves fold_words_avx2(const mp_digit* x, const uint64_t* pl, const uint64_t* ph);
#endif

}  // namespace mp_divide
