// Toom-4 multiplication of magnitudes.
//
// With X = 2^(31·B) and B = ceil(m/4) for the longer length m, each operand
// is read as a polynomial in X with four coefficients, digit windows of B
// digits (the top one possibly shorter or empty):
//   a(x) = a3·x³ + a2·x² + a1·x + a0,   b(x) likewise.
// Their product p(x) = a(x)·b(x) has seven non-negative coefficients c0..c6,
// and seven products of about a quarter of the length give it at seven points:
//   v0 = p(0) = a0·b0            vinf = p(∞) = a3·b3
//   v1 = p(1)     vm1 = p(−1)    v2 = p(2)     vm2 = p(−2)
//   vh = 64·p(1/2) = (8a0 + 4a1 + 2a2 + a3)(8b0 + 4b1 + 2b2 + b3)
// (the values at −1 and −2 may be negative). The coefficients follow by
// exact divisions, each step named by what it leaves:
//   O1 = (v1 − vm1)/2             = c1 + c3 + c5
//   E1 = v1 − O1 − c0 − c6        = c2 + c4
//   O2 = (v2 − vm2)/4             = c1 + 4c3 + 16c5
//   E2 = (v2 − 2·O2 − c0 − 64c6)/4 = c2 + 4c4
//   c4 = (E2 − E1)/3,  c2 = E1 − c4
//   H  = (vh − 64c0 − 16c2 − 4c4 − c6)/2 = 16c1 + 4c3 + c5
//   D  = (H − O2)/15              = c1 − c5      (may be negative)
//   F  = (O2 − O1)/3              = c3 + 5c5
//   G  = O1 − D                   = c3 + 2c5
//   c5 = (F − G)/3,  c3 = G − 2c5,  c1 = D + c5
// and p = c0 + c1·X + … + c6·X⁶. Seven products of a quarter against Toom-3's
// five of a third: it pays from a few thousand digits on, and has its own
// cutoff, which leaves it unused at start-up (mp_toom4_mul_cutoff).
//
// On digit arrays, values with a sign as magnitude and sign; the square
// (sqr_toom4.cpp) shares the evaluation and the interpolation.
#include "mul_engine_internal.h"

namespace mp_internal::mul {
namespace {

// A value with a sign: magnitude x[0..n) and neg (never set when n = 0).
using sval = signed_digits;

sval negated(sval a) { return {a.x, a.n, a.n > 0 && !a.neg}; }

// r := a + b; r may be a.x or b.x and has room for one digit more than the
// longer.
sval s_add(mp_digit* r, sval a, sval b) {
  if (a.neg == b.neg) {
    const uint32_t n = add(r, a.x, a.n, b.x, b.n);
    return {r, n, a.neg && n > 0};
  }
  const signed_digits d = sub_signed(r, a.x, a.n, b.x, b.n);  // |a| − |b|
  const bool neg = a.neg ? !d.neg : d.neg;
  return {r, d.n, neg && d.n > 0};
}

sval s_sub(mp_digit* r, sval a, sval b) { return s_add(r, a, negated(b)); }

// a / d for d in {2, 4, 3, 15}, exact, in place.
sval s_div(sval a, mp_digit d) {
  if (d == 2 || d == 4)
    digit::shr(a.x, a.x, a.n, d == 2 ? 1 : 2);
  else
    digit::divrem_1(a.x, a.x, a.n, d);
  const uint32_t n = clamp(a.x, a.n);
  return {a.x, n, a.neg && n > 0};
}

// r := a·d for a digit d; r may be a.x and has room for a.n + 1 digits.
sval s_mul(mp_digit* r, sval a, mp_digit d) {
  r[a.n] = static_cast<mp_digit>(digit::mul_1(r, a.x, a.n, d));
  return {r, clamp(r, a.n + 1), a.neg};
}

sval whole(const mp_digit* x, uint32_t n) { return {const_cast<mp_digit*>(x), n, false}; }

}  // namespace

toom4_values toom4_evaluate(const quarters& x, mp_digit* const at[6]) {
  const sval x0 = whole(x.p[0], x.n[0]), x1 = whole(x.p[1], x.n[1]);
  const sval x2 = whole(x.p[2], x.n[2]), x3 = whole(x.p[3], x.n[3]);
  mp_digit* const tmp = at[5];
  toom4_values v{};
  // x(1) and x(−1) from the even and odd halves.
  const sval even = s_add(at[0], x0, x2);
  const sval odd = s_add(tmp, x1, x3);
  v.m1 = s_sub(at[1], even, odd);
  v.p1 = s_add(at[0], even, odd);
  // x(2) and x(−2): x0 + 4x2 and 2(x1 + 4x3).
  sval t13 = s_mul(at[2], x3, 4);
  t13 = s_add(at[2], t13, x1);
  t13 = s_mul(at[2], t13, 2);
  sval t02 = s_mul(tmp, x2, 4);
  t02 = s_add(tmp, t02, x0);
  v.m2 = s_sub(at[3], t02, t13);
  v.p2 = s_add(at[2], t02, t13);
  // 8·x(1/2) = ((2x0 + x1)·2 + x2)·2 + x3.
  sval h = s_mul(at[4], x0, 2);
  h = s_add(at[4], h, x1);
  h = s_mul(at[4], h, 2);
  h = s_add(at[4], h, x2);
  h = s_mul(at[4], h, 2);
  v.h = s_add(at[4], h, x3);
  return v;
}

uint32_t toom4_finish(mp_digit* r, uint32_t total, uint32_t B, toom4_products& w, mp_digit* tmp) {
  const sval c0 = w.v0, c6 = w.vinf;
  // O1 into vm1's place, E1 into v1's.
  sval o1 = s_div(s_sub(w.vm1.x, w.v1, w.vm1), 2);
  sval e1 = s_sub(w.v1.x, w.v1, o1);
  e1 = s_sub(e1.x, e1, c0);
  e1 = s_sub(e1.x, e1, c6);
  // (v2 − vm2)/2 into vm2's place; E2 into v2's; then O2.
  sval o2 = s_div(s_sub(w.vm2.x, w.v2, w.vm2), 2);
  sval e2 = s_sub(w.v2.x, w.v2, o2);
  o2 = s_div(o2, 2);
  e2 = s_sub(e2.x, e2, c0);
  e2 = s_sub(e2.x, e2, s_mul(tmp, c6, 64));
  e2 = s_div(e2, 4);
  const sval c4 = s_div(s_sub(e2.x, e2, e1), 3);
  const sval c2 = s_sub(e1.x, e1, c4);
  sval h = s_sub(w.vh.x, w.vh, s_mul(tmp, c0, 64));
  h = s_sub(h.x, h, s_mul(tmp, c2, 16));
  h = s_sub(h.x, h, s_mul(tmp, c4, 4));
  h = s_div(s_sub(h.x, h, c6), 2);
  const sval d = s_div(s_sub(h.x, h, o2), 15);  // c1 − c5, in vh's place
  const sval f = s_div(s_sub(o2.x, o2, o1), 3);  // in vm2's place
  const sval g = s_sub(o1.x, o1, d);              // in vm1's place
  const sval c5 = s_div(s_sub(f.x, f, g), 3);
  const sval c3 = s_sub(g.x, g, s_mul(tmp, c5, 2));
  const sval c1 = s_add(d.x, d, c5);
  MP_ASSERT(!c1.neg && !c2.neg && !c3.neg && !c4.neg && !c5.neg, check::toom4_coefficients);

  return recompose(r, total, B, {c0, c1, c2, c3, c4, c5, c6});
}

uint32_t toom4(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.toom4;
  const uint32_t total = an + bn;
  const uint32_t B = (std::max(an, bn) + 3) / 4;
  const quarters x(a, an, B), y(b, bn, B);
  const toom4_area t(w, B, 2);
  const toom4_values xv = toom4_evaluate(x, t.at[0]);
  const toom4_values yv = toom4_evaluate(y, t.at[1]);
  auto product = [&](mp_digit* out, const signed_digits& p, const signed_digits& q) -> signed_digits {
    const uint32_t n = mul_any(out, p.x, p.n, q.x, q.n, t.rest);
    return {out, n, n > 0 && p.neg != q.neg};
  };
  toom4_products pr{};
  pr.vm1 = product(t.w[1], xv.m1, yv.m1);
  pr.vm2 = product(t.w[3], xv.m2, yv.m2);
  pr.v1 = product(t.w[2], xv.p1, yv.p1);
  pr.v2 = product(t.w[4], xv.p2, yv.p2);
  pr.vh = product(t.w[5], xv.h, yv.h);
  pr.v0 = product(t.w[0], {const_cast<mp_digit*>(x.p[0]), x.n[0], false}, {const_cast<mp_digit*>(y.p[0]), y.n[0], false});
  pr.vinf = product(t.w[6], {const_cast<mp_digit*>(x.p[3]), x.n[3], false}, {const_cast<mp_digit*>(y.p[3]), y.n[3], false});
  return toom4_finish(r, total, B, pr, t.tmp);
}

}  // namespace mp_internal::mul
