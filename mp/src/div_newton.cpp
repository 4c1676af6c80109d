// Division by a reciprocal from Newton's iteration, for divisors longer than
// mp_newton_div_cutoff and quotients longer than three times the divisor.
// The reciprocal is formed once and serves every block of the quotient, so
// its cost is spread over several blocks; a balanced division (one or two
// blocks) pays it in full and is left to the recursion, which costs about two
// and a half products of its length to this method's five.
//
// How it works. Let the divisor D have n digits, normalised, and let the
// quotient be formed in blocks of k <= n digits (k = n where this method
// runs; the account holds for any k). Dh is D's top k digits, so
// D < (Dh + 1) beta^(n-k), and V = floor(beta^(2k) / (Dh + 1)), a value of
// k + 1 digits between beta^k and 2 beta^k. A window W of n + kb digits
// (kb <= k) whose top n digits are below D has a quotient Q below beta^kb;
// with Wt = floor(W / beta^n), its top kb digits,
//
//     Qe = floor(Wt V / beta^k)  <=  Wt beta^k / (Dh + 1)  <  W / D,
//
// so Qe <= Q, and Q - Qe < 2 beta^k / Dh + 2 <= 6 (Dh is at least
// beta^k / 2). The remainder W - Qe D is then below 6 D, which fits n + 1
// digits: only W's low n + 1 digits and the product's take part, and at most
// five subtractions of D finish the block. A block costs the product Wt V
// (kb by k + 1 digits) and Qe D (kb by n), both by the product engine, which
// makes a long division a small multiple of a product of its length.
//
// The reciprocal. R(Y) ~ beta^(2k) / Y for a normalised Y of k digits comes
// from the reciprocal Xh of Y's top h digits, h = k/2 + 1 (one digit more
// than half, so that Xh's error squared lands below the last digit of the
// result), by one step of Newton's iteration for 1/Y:
//
//     X = Xh beta^l + Xh e / beta^(2h),  e = beta^(k+h) - Y Xh,  l = k - h,
//
// two products of k by about k/2 digits. Short ones (at most twice the
// recursion cutoff of the division, at least a few digits) are divided out
// exactly. The approximation carries an error of a few units, so V is made
// exact at the end: one product (Dh + 1) V, and V moved by one while the
// remainder beta^(2k) - (Dh + 1) V lies outside [0, Dh + 1).
#include <algorithm>
#include <cstring>

#include "digit_span.h"
#include "digit_vector.h"
#include "div_engine.h"
#include "mp_assert.h"
#include "mul_engine.h"

namespace mp_internal::div {

namespace {

using digit::clamp;
using digit::cmp_n;
using digit::zero;

// r[0..an+bn) := a b for possibly unclamped operands.
void product(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, mp_digit* w,
             mp_digit* w_end) {
  const uint32_t ac = clamp(a, an), bc = clamp(b, bn);
  if (ac == 0 || bc == 0) {
    zero(r, an + bn);
    return;
  }
  mul::mul(r, a, ac, b, bc, w, w_end);
  zero(r + ac + bc, an + bn - ac - bc);
}

// Reciprocals of at most this many digits are divided out exactly.
uint32_t exact_reciprocal_digits() { return std::max<uint32_t>(2u * mp_recdiv_cutoff + 2u, 4u); }

uint32_t half_of(uint32_t k) { return k / 2 + 1; }

// Digits the reciprocal of a k-digit value takes, its own levels included.
uint32_t reciprocal_work(uint32_t k) {
  if (k <= exact_reciprocal_digits()) return (2 * k + 1) + (k + 1) + bz_work_digits(k);
  const uint32_t h = half_of(k);
  // Xh, the product Y Xh (k + h + 1), e (k + h + 1), the product Xh e
  // (h + 1 + k + h + 1), and the engine's work for the larger product.
  const uint32_t own = (h + 1) + 2 * (k + h + 1) + (2 * h + k + 2) + mul::mul_work_bound(k + h + 1, h + 1);
  return std::max(own, (h + 1) + reciprocal_work(h));
}

// x[0..k+1) := about beta^(2k) / y for a normalised y[0..k), k >= 1: at most
// a few units off, between beta^k and 2 beta^k.
void reciprocal(mp_digit* x, const mp_digit* y, uint32_t k, const work& w) {
  if (k <= exact_reciprocal_digits()) {
    // beta^(2k) div y: a dividend of 2k + 1 digits whose top k are below y.
    mp_digit* u = w.w;
    zero(u, 2 * k);
    u[2 * k] = 1;
    MP_ASSERT(2 * k + 1 + k + 1 <= static_cast<size_t>(w.end - w.w), check::division_work_area);
    divide_bz(x, u, 2 * k + 1, y, k, w.after(2 * k + 1));
    return;
  }
  const uint32_t h = half_of(k), l = k - h;
  mp_digit* xh = w.w;
  reciprocal(xh, y + l, h, w.after(h + 1));
  const uint32_t pn = k + h + 1;
  mp_digit* p = xh + h + 1;
  mp_digit* e = p + pn;
  mp_digit* t = e + pn;
  mp_digit* rest = t + (h + 1 + pn);
  MP_ASSERT(rest <= w.end, check::division_work_area);
  product(p, y, k, xh, h + 1, rest, w.end);
  // e = beta^(k+h) - p, kept as a magnitude and a sign.
  bool negative;
  if (p[k + h] != 0) {
    negative = true;
    std::memcpy(e, p, size_t{pn} * sizeof(mp_digit));
    e[k + h] -= 1;
  } else {
    negative = false;
    zero(e, pn);
    if (digit::sub_n(e, e, p, k + h) == 0) e[k + h] = 1;  // p = 0
  }
  const uint32_t en = clamp(e, pn);
  // x = xh beta^l +- floor(xh e / beta^(2h)).
  zero(x, k + 1);
  std::memcpy(x + l, xh, size_t{h + 1} * sizeof(mp_digit));
  if (en != 0) {
    product(t, xh, h + 1, e, en, rest, w.end);
    const uint32_t tn = h + 1 + en;
    if (tn > 2 * h) {
      const mp_digit* c = t + 2 * h;
      const uint32_t cn = std::min(clamp(c, tn - 2 * h), k + 1);
      if (negative) {
        digit::sub_1(x + cn, x + cn, k + 1 - cn, digit::sub_n(x, x, c, cn));
      } else {
        digit::add_1(x + cn, x + cn, k + 1 - cn, digit::add_n(x, x, c, cn));
      }
    }
  }
}

}  // namespace

bool newton_applies(uint32_t un, uint32_t dn) {
  return dn > mp_newton_div_cutoff && un - dn > 3 * dn;
}

uint32_t newton_work_digits(uint32_t un, uint32_t dn) {
  const uint32_t k = std::min(un - dn, dn);
  // V, Dh + 1, the exact fix's product and remainder, and the reciprocal.
  const uint32_t recip = (k + 1) + k + 2 * (2 * k + 1) + std::max(reciprocal_work(k), mul::mul_work_bound(k + 1, k));
  // A block: Wt V, Qe D and the engine's work.
  const uint32_t block = (2 * k + 1) + (k + dn) + mul::mul_work_bound(k, dn) + mul::mul_work_bound(k, k + 1);
  return recip + block;
}

uint32_t newton_work_words(uint32_t un, uint32_t dn) {
  (void)un;
  const uint32_t e = std::min(exact_reciprocal_digits(), dn);
  return bz_work_words(2 * e + 1, e);
}

namespace {

// v[0..k+1) := V = floor(beta^(2k) / y) exactly, for y[0..k) = Dh + 1 below
// beta^k: the reciprocal, then r = beta^(2k) - y v brought into [0, y), v
// moving by one each time it is not.
void exact_reciprocal(mp_digit* v, const mp_digit* y, uint32_t k, const work& w) {
  const uint32_t fn = 2 * k + 1;
  mp_digit* f = w.w;   // y v, 2k + 1 digits
  mp_digit* g = f + fn;  // beta^(2k) - y v when not negative
  mp_digit* rest = g + fn;
  MP_ASSERT(rest <= w.end, check::division_work_area);
  reciprocal(v, y, k, w.after(2 * fn));
  product(f, y, k, v, k + 1, rest, w.end);
  auto at_least_y = [y, k](const mp_digit* x, uint32_t xn) {
    const uint32_t c = clamp(x, xn);
    return c > k || (c == k && cmp_n(x, y, k) >= 0);
  };
  auto take_y = [y, k](mp_digit* x, uint32_t xn) { digit::sub_1(x + k, x + k, xn - k, digit::sub_n(x, x, y, k)); };
  if (f[2 * k] != 0) {
    // r = -m < 0 with m = y v - beta^(2k): v too large.
    f[2 * k] -= 1;
    while (clamp(f, fn) != 0) {
      digit::sub_1(v, v, k + 1, 1);
      if (!at_least_y(f, fn)) break;  // r = y - m, in (0, y)
      take_y(f, fn);
    }
  } else {
    zero(g, fn);
    if (digit::sub_n(g, g, f, 2 * k) == 0) g[2 * k] = 1;  // f = 0
    while (at_least_y(g, fn)) {
      digit::add_1(v, v, k + 1, 1);
      take_y(g, fn);
    }
  }
}

// The quotient's blocks from the top, by V = v[0..k+1): the first takes the
// quotient digits left over.
void divide_blocks(mp_digit* q, mp_digit* u, uint32_t qn, const mp_digit* d, uint32_t dn, const mp_digit* v,
                   uint32_t k, const work& w) {
  mp_digit* p = w.w;                      // Wt V, up to 2k + 1 digits
  mp_digit* t = p + 2 * k + 1;            // Qe D, up to k + dn digits
  mp_digit* wk = t + k + dn;
  MP_ASSERT(wk <= w.end, check::division_work_area);
  uint32_t j = qn;
  uint32_t kb = qn % k == 0 ? k : qn % k;
  while (j > 0) {
    j -= kb;
    mp_digit* win = u + j;                // n + kb digits
    mp_digit* qb = q + j;
    product(p, win + dn, kb, v, k + 1, wk, w.end);
    // Qe = p[k .. k + kb): below beta^kb, as Qe <= Q.
    std::memcpy(qb, p + k, size_t{kb} * sizeof(mp_digit));
    product(t, qb, kb, d, dn, wk, w.end);
    // The remainder fits n + 1 digits: take the low ones of the product off.
    digit::sub_n(win, win, t, dn + 1);
    while (win[dn] != 0 || cmp_n(win, d, dn) >= 0) {
      ++method_counts().newton_raises;
      digit::add_1(qb, qb, kb, 1);
      win[dn] -= digit::sub_n(win, win, d, dn);
    }
    kb = k;
  }
}

}  // namespace

void newton_divide(mp_digit* q, mp_digit* u, uint32_t un, const mp_digit* d, uint32_t dn, const work& w) {
  ++method_counts().newton_runs;
  const uint32_t qn = un - dn;
  const uint32_t k = std::min(qn, dn);
  mp_digit* v = w.w;        // V, k + 1 digits
  mp_digit* y = v + k + 1;  // Dh + 1, k digits
  const work after = w.after(2 * k + 1);
  if (digit::add_1(y, d + (dn - k), k, 1) != 0) {
    // Dh = beta^k - 1: V = beta^k exactly.
    zero(v, k);
    v[k] = 1;
  } else {
    exact_reciprocal(v, y, k, after);
  }
  divide_blocks(q, u, qn, d, dn, v, k, after);
}

}  // namespace mp_internal::div
