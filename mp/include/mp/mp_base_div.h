// Part of mp_base; included by mp/mp_base.h.
//
// Division. The quotient is truncated towards zero and the remainder carries
// the sign of the dividend, except for mp_mod and mp_mod_int, which return the
// floored remainder with the sign of the divisor. Optional outputs are
// pointers, nullptr when unwanted; any output may be the same record as an
// input.
#pragma once

#include "mp/mp_base.h"

// ---- Division by a digit or word -------------------------------------------------

// q := a / b truncated (sign of a), r := |a| mod b, for a digit 0 < b < 2^31.
// The unchecked core: it does not look at mp_error on entry.
void s_mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r);
// The same, doing nothing while mp_error is set.
void mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r);
// The same for a 16-bit divisor and a 16-bit remainder.
void mp_div_w(const mp_int& a, uint16_t b, mp_int* q, uint16_t& r);
// r := a mod b, floored: the sign of b (0 <= r < b, or b < r <= 0).
void mp_mod_int(const mp_int& a, int32_t b, int32_t& r);
// True when w = 2^k with 0 <= k <= 15, and then k is written.
bool is_pow2_word(uint16_t w, int32_t& k);

// ---- Schoolbook long division -------------------------------------------------

// q := a / b truncated, r := a - q b (sign of a); q and r optional.
void s_mp_div(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r);
// The quotient digit estimated from the three leading dividend digits x2 x1 x0
// and the two leading digits y1 y0 of a normalised divisor (bit 30 of y1 set):
// at most one above the true digit, never above 2^31 - 1.
mp_digit s_mp_qdigit_estimate(mp_digit x2, mp_digit x1, mp_digit x0, mp_digit y1, mp_digit y0);

// ---- Recursive division (non-negative operands) -------------------------------

// Q := A div B (only when want_q; Q untouched otherwise), R := A mod B,
// for A >= 0 and B > 0.
void s_mp_recdiv(const mp_int& A, const mp_int& B, bool want_q, mp_int& Q, mp_int& R);
// Q := X div B, R := X mod B for a divisor of exactly m bits and X < B 2^m.
void s_mp_recdiv_21(const mp_int& X, const mp_int& B, int32_t m, mp_int& Q, mp_int& R);
// Divides A = A3 2^k + A4 by D = B1 2^k + B0, where D is Bfull, or 2 Bfull when
// doubled; B1 has exactly k bits, A4 and B0 are below 2^k, A3 < D.
// Q := A div D, R := A mod D. A3 may be the same record as Q or R.
void s_mp_recdiv_32(const mp_int& A3, const mp_int& A4, const mp_int& Bfull, const mp_int& B1,
                    const mp_int& B0, int32_t k, bool doubled, mp_int& Q, mp_int& R);
// hi := src >> k, lo := src mod 2^k (lo optional); for k <= 0 or src = 0,
// hi := src and lo := 0.
void s_mp_split_bits(const mp_int& src, int32_t k, mp_int& hi, mp_int* lo);

// ---- Division entry points ------------------------------------------------------

// q := a / b truncated.
void mp_div(const mp_int& a, const mp_int& b, mp_int& q);
// With q: q := a / b truncated and r := a - q b (sign of a). Without q but
// with r: r := a mod b floored (sign of b), as mp_mod. Without either: nothing.
void mp_divrem(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r);
// c := a mod b floored: the sign of b.
void mp_mod(const mp_int& a, const mp_int& b, mp_int& c);
// The division core: schoolbook or recursive, truncating; b != 0 is the
// caller's duty.
void s_mp_divrem(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r);
