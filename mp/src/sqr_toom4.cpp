// Toom-4 squaring of a magnitude.
//
// The operand is read as a(x) = a3·x³ + a2·x² + a1·x + a0 in X = 2^(31·B),
// B = ceil(n/4); its square p(x) = a(x)² has seven non-negative coefficients,
// and seven squares of about a quarter of the length give it at 0, 1, −1, 2,
// −2, 1/2 (times 64) and ∞; every one of them is non-negative. The
// interpolation is that of the Toom-4 product (mul_toom4.cpp), and so is the
// evaluation; each square chooses its own method again. It has its own
// cutoff, which leaves it unused at start-up (mp_toom4_sqr_cutoff).
#include "mul_engine_internal.h"

namespace mp_internal::mul {

uint32_t toom4_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  ++counts.sqr_toom4;
  const uint32_t total = 2 * n;
  const uint32_t B = (n + 3) / 4;
  const quarters x(a, n, B);
  const toom4_area t(w, B, 1);
  const toom4_values xv = toom4_evaluate(x, t.at[0]);
  auto square = [&](mp_digit* out, const mp_digit* p, uint32_t pn) -> signed_digits {
    return {out, sqr_any(out, p, pn, t.rest), false};
  };
  toom4_products pr{};
  pr.vm1 = square(t.w[1], xv.m1.x, xv.m1.n);
  pr.vm2 = square(t.w[3], xv.m2.x, xv.m2.n);
  pr.v1 = square(t.w[2], xv.p1.x, xv.p1.n);
  pr.v2 = square(t.w[4], xv.p2.x, xv.p2.n);
  pr.vh = square(t.w[5], xv.h.x, xv.h.n);
  pr.v0 = square(t.w[0], x.p[0], x.n[0]);
  pr.vinf = square(t.w[6], x.p[3], x.n[3]);
  return toom4_finish(r, total, B, pr, t.tmp);
}

}  // namespace mp_internal::mul
