// Karatsuba squaring of a magnitude.
//
// With X = 2^(31·B), B = ceil(n/2), the operand splits into a = x1·X + x0
// (x0 the low B digits, both digit windows into a), and
//   a² = x1²·X² + ((x1 + x0)² − x0² − x1²)·X + x0²,
// three squares of about half the length. The middle term is 2·x0·x1, so both
// magnitude subtractions stay non-negative.
//
// The engine (mul_engine.cpp) runs this method on digit arrays; each of the
// three squares chooses its own method again.
#include "mp_internal.h"
#include "mul_engine.h"

void s_mp_karatsuba_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_digits::method::karatsuba); }
