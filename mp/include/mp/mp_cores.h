// The cores, every operation named s_mp_...: they work on magnitudes, leaving
// the sign of the result to the caller (unless a line below says otherwise),
// or they skip checks that the mp_ operations calling them have already made.
// Each states what its caller must guarantee. The mp_ operations of the other
// headers are the checked entry points built on them; mp/mp_base.h does not
// include this header, a caller who wants the cores includes it by name.
#pragma once

#include <cstdint>

#include "mp/mp_base.h"

// ---- Addition and subtraction ----------------------------------------------------

void s_mp_add(const mp_int& a, const mp_int& b, mp_int& c);  // |c| = |a| + |b|
void s_mp_sub(const mp_int& a, const mp_int& b, mp_int& c);  // |c| = |a| - |b|, |a| >= |b|

// ---- Digit views -----------------------------------------------------------------

// w becomes a read-only view of digits first..last of |a|; it owns nothing,
// is never a destination and is never cleared. Valid while a is unchanged.
void s_mp_digit_window(const mp_int& a, uint16_t first, uint16_t last, mp_int& w);

// ---- Multiplication and squaring ---------------------------------------------------

// |c| := |a| |b| mod 2^(31 digs), the low digs digits of the product.
void s_mp_mul_digs(const mp_int& a, const mp_int& b, mp_int& c, uint16_t digs);
// |c| := |a| |b| by splitting into halves (three half-size products).
void s_mp_karatsuba_mul(const mp_int& a, const mp_int& b, mp_int& c);
// |c| := |a| |b| by splitting into thirds (five third-size products).
void s_mp_toom3_mul(const mp_int& a, const mp_int& b, mp_int& c);

// b := |a|^2; the sign of b is set by mp_sqr.
void s_mp_sqr(const mp_int& a, mp_int& b);
void s_mp_karatsuba_sqr(const mp_int& a, mp_int& b);
void s_mp_toom3_sqr(const mp_int& a, mp_int& b);

// ---- Division by a digit -----------------------------------------------------------

// q := a / b truncated (sign of a), r := |a| mod b, for a digit 0 < b < 2^31.
// Does not look at mp_error on entry.
void s_mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r);

// ---- Schoolbook long division ------------------------------------------------------

// q := a / b truncated, r := a - q b (sign of a); q and r optional.
void s_mp_div(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r);
// The quotient digit estimated from the three leading dividend digits x2 x1 x0
// and the two leading digits y1 y0 of a normalised divisor (bit 30 of y1 set):
// at most one above the true digit, never above 2^31 - 1.
mp_digit s_mp_qdigit_estimate(mp_digit x2, mp_digit x1, mp_digit x0, mp_digit y1, mp_digit y0);

// ---- Recursive division (non-negative operands) -------------------------------------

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

// ---- The division core -------------------------------------------------------------

// Schoolbook or recursive, truncating, with the signs of mp_divrem; b != 0 is
// the caller's duty.
void s_mp_divrem(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r);

// ---- Powers --------------------------------------------------------------------------

// a := d^e for an unsigned 32-bit d; a := 0 when d = 0 or e < 0. A one-digit
// base (d < 2^31) is raised by squarings and products by d alone.
void s_mp_digit_power(mp_digit d, int32_t e, mp_int& a);

// ---- Text conversion -----------------------------------------------------------------

// The chunked writer: writes the text of a and a terminating zero byte at
// cursor, into a buffer of which maxlen characters (the zero byte included)
// are free. Both are advanced past the text (the cursor ends on the zero
// byte). When the buffer is too small for every digit, the sign and the
// lowest-order digits that fit are written.
void s_mp_toradix_n(const mp_int& a, uint16_t radix, bool plus, uint16_t& maxlen, char*& cursor);
// Reverses the first len characters of buf in place.
void s_mp_reverse(char* buf, uint16_t len);

// ---- Binomial coefficients ---------------------------------------------------------

// c := C(n, k) for n >= 0 by a running product of word factors and word
// divisors (0 for n < k).
void s_mp_binomial_small(int32_t n, uint16_t k, mp_int& c);
