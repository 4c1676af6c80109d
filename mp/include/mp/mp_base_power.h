// Part of mp_base; included by mp/mp_base.h.
//
// Integer powers with non-negative exponents. Every operation returns at once,
// changing nothing, while mp_error is set. The core for a digit base,
// s_mp_digit_power, is declared in mp/mp_cores.h.
#pragma once

#include "mp/mp_base.h"

// c := a^e for e >= 0; c may be a. A zero base gives 0 for every exponent,
// 0^0 included. Raises MPXRange "mp_expt_int: b < 0" for e < 0.
void mp_expt_int(const mp_int& a, int32_t e, mp_int& c);
// a := b^e for a signed 32-bit base; a := 0 when b = 0 or e < 0.
void mp_set_power(mp_int& a, int32_t b, int32_t e);
