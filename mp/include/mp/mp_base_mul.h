// Part of mp_base; included by mp/mp_base.h.
//
// Products and squares. The dispatchers mp_mul and mp_sqr choose the method by
// the operands' digit counts and the cutoffs of mp_types; the recursive methods
// cut their operands into digit windows and call the dispatcher again for
// every sub-product. The result may be the same record as any operand.
#pragma once

#include "mp/mp_base.h"

// ---- Multiplication ------------------------------------------------------------

// c := a b. Schoolbook below mp_mul_cutoff, Karatsuba below
// mp_toom3_mul_cutoff, Toom-3 above; a long operand at least twice as long as
// a short one of mp_mul_cutoff digits or more is cut into slices. Toom-4 and
// the number-theoretic transform take over from their own cutoffs
// (mp_types.h), which leave them unused until mp_set_tuned_cutoffs().
void mp_mul(const mp_int& a, const mp_int& b, mp_int& c);
// c := a d for one digit d < 2^31 (bit 31 of d is ignored, as by mp_set).
void mp_mul_d(const mp_int& a, mp_digit d, mp_int& c);
// c := a n for a signed 32-bit n.
void mp_mul_int(const mp_int& a, int32_t n, mp_int& c);
// The same, but for n = -2^31 the caller's initialised tmp takes the value n
// instead of a temporary of its own; tmp is untouched for every other n.
void mp_mul_int_tmp(const mp_int& a, int32_t n, mp_int& c, mp_int& tmp);

// Releases the roots of unity that the transform products of the calling
// thread keep for later products (for the longest transform used so far,
// about 24 bytes per digit of its length, at most 768 KiB). They are also
// released when the thread ends; a product after this call makes them again.
void mp_mul_release_cache();

// ---- Squaring ------------------------------------------------------------------

// b := a^2, never negative. Schoolbook below mp_sqr_cutoff, Karatsuba below
// mp_toom3_sqr_cutoff, Toom-3 above; Toom-4 and the transform from their own
// cutoffs, as for mp_mul.
void mp_sqr(const mp_int& a, mp_int& b);
