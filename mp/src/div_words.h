// Division on vectors of 64-bit words, below the records: the loop of the
// schoolbook division (div_schoolbook.cpp explains it), for callers that keep
// their working values in words (the gcd). The conversions between 31-bit
// digits and words that bring operands to it are in digit_span.h.
#pragma once

#include <cstdint>

#include "mp/mp_types.h"

namespace mp_internal::div::words {

// u[0..un] by d[0..dn), whose top word has its top bit set, for
// un >= dn >= 1 and u[un] = 0 (so that the top dn words of u are below d):
// q[0..un-dn] := the quotient when q is not null, u[0..dn) := the remainder.
// q overlaps neither.
void divrem_normalised(uint64_t* q, uint64_t* u, uint32_t un, const uint64_t* d, uint32_t dn);

}  // namespace mp_internal::div::words
