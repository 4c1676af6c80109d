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
// On digit arrays, with the evaluations, the five products and the
// interpolation in the work area (toom3_area); each product chooses its own
// method again. The evaluation and the interpolation serve the square too
// (sqr_toom3.cpp).
#include "mul_engine_internal.h"

namespace mp_internal::mul {
namespace {

// x := x / 3 for a multiple of 3; returns the clamped length.
inline uint32_t div3(mp_digit* x, uint32_t n) {
  digit::divrem_1(x, x, n, 3);
  return clamp(x, n);
}

// x := x / 2 for an even x; returns the clamped length.
inline uint32_t half(mp_digit* x, uint32_t n) {
  digit::shr(x, x, n, 1);
  return clamp(x, n);
}

// x := 2x; x has room for n + 1 digits. Returns the clamped length.
inline uint32_t twice(mp_digit* x, uint32_t n) {
  const mp_digit carry = digit::shl(x, x, n, 1);
  x[n] = carry;
  return carry != 0 ? n + 1 : clamp(x, n);
}

}  // namespace

toom3_values toom3_evaluate(const thirds& x, mp_digit* const at[3]) {
  mp_digit* p1 = at[0];
  mp_digit* p2 = at[2];
  toom3_values v{};
  const uint32_t en = add(p1, x.p[0], x.n[0], x.p[2], x.n[2]);  // x0 + x2
  v.m1 = sub_signed(at[1], p1, en, x.p[1], x.n[1]);               // x(−1)
  v.p1n = add(p1, p1, en, x.p[1], x.n[1]);                        // x(1)
  v.p2n = add(p2, p1, v.p1n, x.p[2], x.n[2]);
  v.p2n = twice(p2, v.p2n);
  v.p2n = sub(p2, p2, v.p2n, x.p[0], x.n[0]);  // x(2) = x0 + 2 x1 + 4 x2
  return v;
}

// The steps are those of the interpolation above.
uint32_t toom3_finish(mp_digit* r, uint32_t total, uint32_t B, mp_digit* w0, uint32_t w0n, mp_digit* w1,
                      uint32_t w1n, bool w1neg, mp_digit* w2, uint32_t w2n, mp_digit* w3, uint32_t w3n,
                      mp_digit* w4, uint32_t w4n) {
  w3n = w1neg ? add(w3, w3, w3n, w1, w1n) : sub(w3, w3, w3n, w1, w1n);  // p(2) − p(−1) ≥ 0
  w3n = div3(w3, w3n);
  w1n = w1neg ? add(w1, w2, w2n, w1, w1n) : sub(w1, w2, w2n, w1, w1n);  // p(1) − p(−1) ≥ 0
  w1n = half(w1, w1n);
  w2n = sub(w2, w2, w2n, w0, w0n);
  w3n = sub(w3, w3, w3n, w2, w2n);
  w3n = half(w3, w3n);
  w3n = sub(w3, w3, w3n, w4, w4n);
  w3n = sub(w3, w3, w3n, w4, w4n);
  w2n = sub(w2, w2, w2n, w4, w4n);
  w2n = sub(w2, w2, w2n, w1, w1n);
  w1n = sub(w1, w1, w1n, w3, w3n);

  return recompose(r, total, B,
                   {{w0, w0n, false}, {w1, w1n, false}, {w2, w2n, false}, {w3, w3n, false}, {w4, w4n, false}});
}

uint32_t toom3(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.toom3;
  const uint32_t B = (std::max(an, bn) + 2) / 3;
  const thirds x(a, an, B), y(b, bn, B);
  const toom3_area t(w, B, 2);
  const toom3_values xv = toom3_evaluate(x, t.at[0]);
  const toom3_values yv = toom3_evaluate(y, t.at[1]);

  const uint32_t w1n = mul_any(t.w[1], xv.m1.x, xv.m1.n, yv.m1.x, yv.m1.n, t.rest);
  const bool w1neg = w1n > 0 && (xv.m1.neg != yv.m1.neg);                   // p(−1)
  const uint32_t w2n = mul_any(t.w[2], t.at[0][0], xv.p1n, t.at[1][0], yv.p1n, t.rest);  // p(1)
  const uint32_t w3n = mul_any(t.w[3], t.at[0][2], xv.p2n, t.at[1][2], yv.p2n, t.rest);  // p(2)
  const uint32_t w0n = mul_any(t.w[0], x.p[0], x.n[0], y.p[0], y.n[0], t.rest);         // p(0)
  const uint32_t w4n = mul_any(t.w[4], x.p[2], x.n[2], y.p[2], y.n[2], t.rest);         // p(∞)
  return toom3_finish(r, an + bn, B, t.w[0], w0n, t.w[1], w1n, w1neg, t.w[2], w2n, t.w[3], w3n, t.w[4], w4n);
}

}  // namespace mp_internal::mul

void s_mp_toom3_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  s_mp_mul_recursive(a, b, c, mp_internal::mul::method::toom3);
}
