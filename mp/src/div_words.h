// Division on vectors of 64-bit words, below the records: the loop of the
// schoolbook division (div_schoolbook.cpp explains it) and the conversions
// between 31-bit digits and words that bring operands to it. For callers that
// keep their working values in words (the gcd).
#pragma once

#include <cstdint>

#include "mp/mp_types.h"

namespace mp_words {

// w[0..) := x[0..n) 2^s for 0 <= s < 64; returns the number of words
// written, ceil((31 n + s) / 64) (the top ones may be zero).
uint32_t from_digits(uint64_t* w, const mp_digit* x, uint32_t n, int s);

// d[0..nd) := the low nd digits of w[0..nw) div 2^s, for 0 <= s < 64; words
// beyond nw count as zero.
void to_digits(mp_digit* d, uint32_t nd, const uint64_t* w, uint32_t nw, int s);

// u[0..un] by d[0..dn), whose top word has its top bit set, for
// un >= dn >= 1 and u[un] = 0 (so that the top dn words of u are below d):
// q[0..un-dn] := the quotient when q is not null, u[0..dn) := the remainder.
// q overlaps neither.
void divrem_normalised(uint64_t* q, uint64_t* u, uint32_t un, const uint64_t* d, uint32_t dn);

}  // namespace mp_words
