// Toom-3 squaring of a magnitude.
//
// The operand is read as a(x) = a2·x² + a1·x + a0 in X = 2^(31·B),
// B = ceil(n/3), with digit windows as coefficients. Its square p(x) = a(x)²
// has five non-negative coefficients c0..c4 and is evaluated at 0, 1, −1, 2
// and ∞ by five squares of about a third of the length:
//   w0 = p(0) = a0²   w2 = p(1)   w1 = p(−1)   w3 = p(2)   b = p(∞) = a2²
// All five are non-negative (a(−1) may be negative, its square is not). The
// interpolation is that of the Toom-3 product:
//   w3 = (p(2) − p(−1)) / 3    = c1 + c2 + 3c3 + 5c4   (exact)
//   w1 = (p(1) − p(−1)) / 2    = c1 + c3               (exact)
//   w2 = p(1) − c0             = c1 + c2 + c3 + c4
//   w3 = (w3 − w2) / 2 − 2c4   = c3
//   w2 = w2 − c4 − w1          = c2
//   w1 = w1 − w3               = c1
// with each magnitude subtraction's minuend at least its subtrahend. The top
// coefficient is built in b itself, which saves a temporary, and Horner's rule
// then folds the others into b.
//
// The engine (mul_engine.cpp) runs this method on digit arrays; each of the
// five squares chooses its own method again.
#include "mp_internal.h"
#include "mul_engine.h"

void s_mp_toom3_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_digits::method::toom3); }
