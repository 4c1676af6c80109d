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
// with each magnitude subtraction's minuend at least its subtrahend; the five
// coefficients are then added at their offsets 0, B, .., 4B.
//
// On digit arrays, with the evaluation and the interpolation of the Toom-3
// product (mul_toom3.cpp); each of the five squares chooses its own method
// again.
#include "mul_engine_internal.h"

namespace mp_internal::mul {

uint32_t toom3_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  ++counts.sqr_toom3;
  const uint32_t B = (n + 2) / 3;
  const thirds x(a, n, B);
  const toom3_area t(w, B, 1);
  const toom3_values xv = toom3_evaluate(x, t.at[0]);
  // Every value a square, so none is negative.
  const uint32_t w1n = sqr_any(t.w[1], xv.m1.x, xv.m1.n, t.rest);
  const uint32_t w2n = sqr_any(t.w[2], t.at[0][0], xv.p1n, t.rest);
  const uint32_t w3n = sqr_any(t.w[3], t.at[0][2], xv.p2n, t.rest);
  const uint32_t w0n = sqr_any(t.w[0], x.p[0], x.n[0], t.rest);
  const uint32_t w4n = sqr_any(t.w[4], x.p[2], x.n[2], t.rest);
  return toom3_finish(r, 2 * n, B, t.w[0], w0n, t.w[1], w1n, false, t.w[2], w2n, t.w[3], w3n, t.w[4], w4n);
}

}  // namespace mp_internal::mul

void s_mp_toom3_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_internal::mul::method::toom3); }
