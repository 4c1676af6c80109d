// Part of mp_base; included by mp/mp_base.h.
//
// Division. The quotient is truncated towards zero and the remainder carries
// the sign of the dividend, except for mp_mod and mp_mod_int, which return the
// floored remainder with the sign of the divisor. Optional outputs are
// pointers, nullptr when unwanted; any output may be the same record as an
// input. The cores beneath (s_mp_div_d, s_mp_div, the recursive division and
// s_mp_divrem) are declared in mp/mp_cores.h.
#pragma once

#include "mp/mp_base.h"

// ---- Division by a digit or word -------------------------------------------------

// q := a / b truncated (sign of a), r := |a| mod b, for a digit 0 < b < 2^31;
// does nothing while mp_error is set.
void mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r);
// The same for a 16-bit divisor and a 16-bit remainder.
void mp_div_w(const mp_int& a, uint16_t b, mp_int* q, uint16_t& r);
// r := a mod b, floored: the sign of b (0 <= r < b, or b < r <= 0).
void mp_mod_int(const mp_int& a, int32_t b, int32_t& r);
// True when w = 2^k with 0 <= k <= 15, and then k is written.
bool is_pow2_word(uint16_t w, int32_t& k);

// ---- Division entry points ------------------------------------------------------

// q := a / b truncated.
void mp_div(const mp_int& a, const mp_int& b, mp_int& q);
// With q: q := a / b truncated and r := a - q b (sign of a). Without q but
// with r: r := a mod b floored (sign of b), as mp_mod. Without either: nothing.
void mp_divrem(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r);
// c := a mod b floored: the sign of b.
void mp_mod(const mp_int& a, const mp_int& b, mp_int& c);
