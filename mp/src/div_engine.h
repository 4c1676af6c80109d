// Long division on bare digit arrays, below the records, in the product
// engine's style (mul_engine.h): one work area for a whole division, products
// through mp_internal::mul::mul, no mp_int temporaries at any level.
//
// Conventions: a digit array with its length, least significant digit first.
// The divisor d[0..dn) is normalised (bit 30 of its top digit set), which the
// caller gets by shifting divisor and dividend left by the same number of bits.
#pragma once

#include <cstdint>

#include "digit_span.h"
#include "mp_internal.h"

namespace mp_internal::div {

// The work area (digit_span.h): digits for the products and their partial
// results, and the block of 64-bit words for the schoolbook steps, which run
// on words (div_schoolbook.cpp).
using digit::work;

// The sizes of the two parts of the work area that divide() may use for a
// dividend of un digits and a divisor of dn.
uint32_t work_digits(uint32_t un, uint32_t dn);
uint32_t work_words(uint32_t un, uint32_t dn);

// u[0..un) by the normalised d[0..dn), for un > dn >= 1 and
// u[un-dn..un) < d (so that the quotient fits un - dn digits):
// q[0..un-dn) := the quotient, u[0..dn) := the remainder; the digits of u
// above dn are left undefined. By a reciprocal of the divisor when the
// divisor is longer than mp_newton_div_cutoff and the quotient longer than
// three times the divisor (div_newton.cpp); otherwise recursive (divide and conquer on the divisor's halves) when
// dn > mp_recdiv_cutoff, the schoolbook method below. q, u, d and the work
// area do not overlap.
void divide(mp_digit* q, mp_digit* u, uint32_t un, const mp_digit* d, uint32_t dn, const work& w);

// The methods on their own, with the same contract. divide_bz never takes the
// reciprocal (which itself divides by it), newton_divide always does.
void divide_bz(mp_digit* q, mp_digit* u, uint32_t un, const mp_digit* d, uint32_t dn, const work& w);
uint32_t bz_work_digits(uint32_t dn);
uint32_t bz_work_words(uint32_t un, uint32_t dn);
bool newton_applies(uint32_t un, uint32_t dn);
void newton_divide(mp_digit* q, mp_digit* u, uint32_t un, const mp_digit* d, uint32_t dn, const work& w);
uint32_t newton_work_digits(uint32_t un, uint32_t dn);
uint32_t newton_work_words(uint32_t un, uint32_t dn);

// How often, on this thread, a 3n-by-2n step added the divisor back, the
// Newton division ran, and one of its quotient blocks was raised by one: for
// the tests that build those cases.
struct counts {
  uint64_t add_backs = 0;
  uint64_t newton_runs = 0;
  uint64_t newton_raises = 0;
};
counts& method_counts();

}  // namespace mp_internal::div

// The records' entry to it: q := |a| div |b| with the sign qsign, r := |a| mod
// |b| with the sign rsign (a sign only on a value that is not zero), each only
// when given, for b != 0. q and r may be a or b (the operands are read into
// the work area before anything is written); when q and r are the same record
// it ends as the remainder.
void s_mp_divrem_spans(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r, uint16_t qsign, uint16_t rsign);

// inv := floor(B^(2n) / p) for p of n digits, the reciprocal that
// s_mp_divrem_by_reciprocal takes (div_reciprocal.cpp); 2n + 1 digits must be
// within the digit limit.
void s_mp_reciprocal(const mp_int& p, mp_int& inv);
// q, r := x div p, x mod p for n <= x.used and x < B^(2n), p of n digits with
// 2n + 2 digits within the digit limit, and inv = s_mp_reciprocal(p). q and r
// are distinct records, neither of them x.
void s_mp_divrem_by_reciprocal(const mp_int& x, const mp_int& p, const mp_int& inv, mp_int& q, mp_int& r);
