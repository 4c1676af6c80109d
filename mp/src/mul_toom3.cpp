// Toom-3 multiplication of magnitudes.
//
// With X = 2^(31·B) and B = ceil(m/3) for the longer length m, each operand
// is read as a polynomial in X with three coefficients, digit windows of B
// digits (the top one possibly shorter or empty):
//   a(x) = a2·x² + a1·x + a0,   b(x) = b2·x² + b1·x + b0.
// Their product p(x) = a(x)·b(x) has five coefficients c0..c4, all
// non-negative. p is evaluated at the five points 0, 1, −1, 2 and ∞ by five
// products of about a third of the length:
//   w0 = p(0) = a0·b0      w2 = p(1)      w1 = p(−1) (may be negative)
//   w3 = p(2)              w4 = p(∞) = a2·b2
// and the coefficients are recovered by interpolation:
//   w3 = (p(2) − p(−1)) / 3    = c1 + c2 + 3c3 + 5c4   (exact, ≥ 0)
//   w1 = (p(1) − p(−1)) / 2    = c1 + c3               (exact, ≥ 0)
//   w2 = p(1) − c0             = c1 + c2 + c3 + c4
//   w3 = (w3 − w2) / 2 − 2c4   = c3
//   w2 = w2 − c4 − w1          = c2
//   w1 = w1 − w3               = c1
// Every magnitude subtraction there has a minuend at least its subtrahend,
// because each intermediate is a sum of non-negative coefficients. Only p(−1)
// carries a sign, so the two steps that use it are signed subtractions.
// Finally c = (((c4·X + c3)·X + c2)·X + c1)·X + c0 by Horner's rule.
//
// The engine (mul_engine.cpp) runs this method on digit arrays, with the
// evaluations, the five products and the interpolation in its work area;
// each product chooses its own method again.
#include "mp_internal.h"
#include "mul_engine.h"

void s_mp_toom3_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  s_mp_mul_recursive(a, b, c, mp_digits::method::toom3);
}
