// Part of mp_base; included by mp/mp_base.h.
//
// A linear combination of two values with one-digit factors, in one pass over
// the digits: each digit of both operands is read once and each digit of the
// result written once. Sequences built by steps of the form
// t_j := x t_(j-1) + y t_j spend nearly all their time here.
#pragma once

#include "mp/mp_base.h"

// c := x a + y b for digits x, y < 2^31 (bit 31 of either is ignored, as by
// mp_mul_d). c may be the same record as a or b. Like mp_mul_d, the
// destination is grown by the carry digits the factors can produce (one when
// x + y < 2^31, else two) before the result is known, so an operand near the
// digit limit is refused by mp_grow even when the value would fit.
void mp_lincomb_d(const mp_int& a, mp_digit x, const mp_int& b, mp_digit y, mp_int& c);
