// Part of mp_base; included by mp/mp_base.h.
//
// Products and squares. mp_mul and mp_sqr choose the method by the operands'
// digit counts and the cutoffs of mp_types.h, afresh for every sub-product of
// the recursive methods (the choice is explained in the library's
// src/mul_engine.h). The result may be the same record as any operand.
#pragma once

#include "mp/mp_base.h"

// ---- Multiplication ------------------------------------------------------------

// c := a b, by the method the cutoffs choose (see above).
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

// b := a^2, never negative, by the method the square's cutoffs choose.
void mp_sqr(const mp_int& a, mp_int& b);
