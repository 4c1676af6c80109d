// Products on bare digit arrays: Karatsuba, Toom-3 and the slicing of unequal
// operands over the layer's schoolbook product, with the dispatch of mp_mul. See
// mul_engine.h for the conventions; the algorithms are those of the mp_int
// level cores (mul_karatsuba.cpp, mul_toom3.cpp, mul.cpp), which hold their
// full explanations.
#include "mul_engine.h"

#include <algorithm>
#include <cstring>

#include "digit_vector.h"
#include "mp_assert.h"
#include "mp_internal.h"
#include "mul_method_counts.h"

namespace mp_digits {
namespace {

void zero(mp_digit* r, uint32_t n) {
  if (n > 0) std::memset(r, 0, size_t{n} * sizeof(mp_digit));
}

void copy(mp_digit* r, const mp_digit* a, uint32_t n) {
  if (n > 0) std::memcpy(r, a, size_t{n} * sizeof(mp_digit));
}

int32_t cmp(const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (an != bn) return an > bn ? 1 : -1;
  for (uint32_t i = an; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

// r := a + b; r may be a or b. Returns the clamped length (r holds
// max(an, bn) + 1 digits).
uint32_t add(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  const mp_digit carry = mp_dv::add_1(r + bn, a + bn, an - bn, mp_dv::add_n(r, a, b, bn));
  r[an] = carry;
  return carry != 0 ? an + 1 : clamp(r, an);
}

// r := a − b for a ≥ b; r may be a or b. Returns the clamped length.
uint32_t sub(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  mp_dv::sub_1(r + bn, a + bn, an - bn, mp_dv::sub_n(r, a, b, bn));
  return clamp(r, an);
}

// r[0..rn) += a[0..an); the sum fits rn digits.
void add_into(mp_digit* r, uint32_t rn, const mp_digit* a, uint32_t an) {
  mp_dv::add_1(r + an, r + an, rn - an, mp_dv::add_n(r, r, a, an));
}

// A signed value: magnitude x[0..n) and a sign (never negative when n = 0).
struct signed_digits {
  mp_digit* x;
  uint32_t n;
  bool neg;
};

// r := a − b on magnitudes of either order; r may be a or b.
signed_digits sub_signed(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  if (cmp(a, an, b, bn) >= 0) return {r, sub(r, a, an, b, bn), false};
  const uint32_t n = sub(r, b, bn, a, an);
  return {r, n, n > 0};
}

// x := x / 3 for a multiple of 3; returns the clamped length.
uint32_t div3(mp_digit* x, uint32_t n) {
  mp_dv::divrem_1(x, x, n, 3);
  return clamp(x, n);
}

// x := x / 2 for an even x; returns the clamped length.
uint32_t half(mp_digit* x, uint32_t n) {
  mp_dv::shr(x, x, n, 1);
  return clamp(x, n);
}

// x := 2x; x has room for n + 1 digits. Returns the clamped length.
uint32_t twice(mp_digit* x, uint32_t n) {
  const mp_digit carry = mp_dv::shl(x, x, n, 1);
  x[n] = carry;
  return carry != 0 ? n + 1 : clamp(x, n);
}

// The work area: [w, end). Each method takes its own intermediates from the
// front and hands the rest to its sub-products. The size mul_work_size()
// promises is checked at every level, so that a wrong bound is a failed
// consistency check and never a write past the area.
struct work {
  mp_digit* w;
  mp_digit* end;
  mp_digit* take(uint32_t n) const {
    MP_ASSERT(n <= static_cast<size_t>(end - w), mp_check::product_work_area);
    return w;
  }
  work after(uint32_t n) const { return {w + n, end}; }
};

thread_local mp_mul_method_counts counts;

uint32_t mul_at(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w);
uint32_t sqr_at(mp_digit* r, const mp_digit* a, uint32_t n, work w);

// The product of possibly empty operands: r[0..an+bn) := a·b.
uint32_t mul_any(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  if (an == 0 || bn == 0) {
    zero(r, an + bn);
    return 0;
  }
  return mul_at(r, a, an, b, bn, w);
}

uint32_t sqr_any(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  if (n == 0) return 0;
  return sqr_at(r, a, n, w);
}

uint32_t basecase(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  ++counts.schoolbook;
  mp_dv::mul_schoolbook(r, a, an, b, bn, an + bn);
  return clamp(r, an + bn);
}

uint32_t karatsuba(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.karatsuba;
  const uint32_t m = std::max(an, bn);
  const uint32_t B = (m + 1) / 2;
  const uint32_t total = an + bn;
  const mp_digit* x0 = a;
  const uint32_t x0n = clamp(a, std::min(B, an));
  const mp_digit* x1 = a + B;
  const uint32_t x1n = an > B ? an - B : 0;
  const mp_digit* y0 = b;
  const uint32_t y0n = clamp(b, std::min(B, bn));
  const mp_digit* y1 = b + B;
  const uint32_t y1n = bn > B ? bn - B : 0;

  mp_digit* t1 = w.take(4 * B + 4);
  mp_digit* t2 = t1 + B + 1;
  mp_digit* z1 = t2 + B + 1;
  const work rest = w.after(4 * B + 4);
  const uint32_t t1n = add(t1, x1, x1n, x0, x0n);
  const uint32_t t2n = add(t2, y1, y1n, y0, y0n);
  uint32_t z1n = mul_any(z1, t1, t1n, t2, t2n, rest);

  // z0 in the low 2B digits of r, z2 above them.
  zero(r, total);
  if (x0n > 0 && y0n > 0) mul_at(r, x0, x0n, y0, y0n, rest);
  if (x1n > 0 && y1n > 0) mul_at(r + 2 * B, x1, x1n, y1, y1n, rest);
  const uint32_t z0n = clamp(r, 2 * B);
  const uint32_t z2n = clamp(r + 2 * B, total - 2 * B);

  z1n = sub(z1, z1, z1n, r, z0n);
  z1n = sub(z1, z1, z1n, r + 2 * B, z2n);  // x1·y0 + x0·y1
  add_into(r + B, total - B, z1, z1n);
  return clamp(r, total);
}

uint32_t karatsuba_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  ++counts.sqr_karatsuba;
  const uint32_t B = (n + 1) / 2;
  const uint32_t total = 2 * n;
  const uint32_t x0n = clamp(a, std::min(B, n));
  const mp_digit* x1 = a + B;
  const uint32_t x1n = n > B ? n - B : 0;

  mp_digit* t = w.take(3 * B + 3);
  mp_digit* z1 = t + B + 1;
  const work rest = w.after(3 * B + 3);
  const uint32_t tn = add(t, x1, x1n, a, x0n);
  uint32_t z1n = tn > 0 ? sqr_at(z1, t, tn, rest) : 0;  // (x1 + x0)²

  zero(r, total);
  if (x0n > 0) sqr_at(r, a, x0n, rest);
  if (x1n > 0) sqr_at(r + 2 * B, x1, x1n, rest);
  const uint32_t z0n = clamp(r, 2 * B);
  const uint32_t z2n = clamp(r + 2 * B, total - 2 * B);

  z1n = sub(z1, z1, z1n, r, z0n);
  z1n = sub(z1, z1, z1n, r + 2 * B, z2n);  // 2·x0·x1
  add_into(r + B, total - B, z1, z1n);
  return clamp(r, total);
}

// The pieces of a Toom-3 split: x = x2·X² + x1·X + x0, each clamped.
struct thirds {
  const mp_digit* p[3];
  uint32_t n[3];
  thirds(const mp_digit* x, uint32_t xn, uint32_t B) {
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t lo = k * B;
      const uint32_t hi = k == 2 ? xn : std::min(xn, lo + B);
      p[k] = x + lo;
      n[k] = hi > lo ? clamp(x + lo, hi - lo) : 0;
    }
  }
};

// The work area of one Toom-3 level, carved from the front of the level's
// area: for each split operand (two for a product, one for a square) its
// values at 1, −1 and 2, then the five products p(0), p(−1), p(1), p(2) and
// p(∞). A value at 1 or 2 stays below B + 3 digits and one at −1 below B + 2,
// so B + 4 digits hold any of them, and twice that any product of two.
struct toom3_area {
  static constexpr uint32_t kValueMargin = 4;
  mp_digit* at[2][3]{};  // at[operand]: the values at 1, −1 and 2
  mp_digit* w[5]{};      // the products, in the order above
  work rest{};           // for the sub-products

  static uint32_t size(uint32_t B, uint32_t operands) {
    return operands * 3 * (B + kValueMargin) + 5 * 2 * (B + kValueMargin);
  }
  toom3_area(work area, uint32_t B, uint32_t operands) {
    const uint32_t value = B + kValueMargin, product = 2 * value;
    mp_digit* p = area.take(size(B, operands));
    rest = area.after(size(B, operands));
    for (uint32_t i = 0; i < operands; ++i)
      for (mp_digit*& v : at[i]) {
        v = p;
        p += value;
      }
    for (mp_digit*& v : w) {
      v = p;
      p += product;
    }
  }
};

// The values of a split operand at 1, −1 (signed) and 2, in at[0..3).
struct values {
  uint32_t p1n;
  signed_digits m1;
  uint32_t p2n;
};
values evaluate(const thirds& x, mp_digit* const at[3]) {
  mp_digit* p1 = at[0];
  mp_digit* p2 = at[2];
  values v{};
  const uint32_t en = add(p1, x.p[0], x.n[0], x.p[2], x.n[2]);  // x0 + x2
  v.m1 = sub_signed(at[1], p1, en, x.p[1], x.n[1]);               // x(−1)
  v.p1n = add(p1, p1, en, x.p[1], x.n[1]);                        // x(1)
  v.p2n = add(p2, p1, v.p1n, x.p[2], x.n[2]);
  v.p2n = twice(p2, v.p2n);
  v.p2n = sub(p2, p2, v.p2n, x.p[0], x.n[0]);  // x(2) = x0 + 2 x1 + 4 x2
  return v;
}

// From the values at 0, −1, 1, 2 and ∞ (w0, ±w1, w2, w3, w4) to the five
// coefficients, then r[0..total) := their sum at offsets 0, B, .., 4B. The
// steps are those explained in mul_toom3.cpp.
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

  zero(r, total);
  copy(r, w0, w0n);
  add_into(r + B, total - B, w1, w1n);
  add_into(r + 2 * B, total - 2 * B, w2, w2n);
  add_into(r + 3 * B, total - 3 * B, w3, w3n);
  add_into(r + 4 * B, total - 4 * B, w4, w4n);
  return clamp(r, total);
}

uint32_t toom3(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.toom3;
  const uint32_t total = an + bn;
  const uint32_t B = (std::max(an, bn) + 2) / 3;
  const thirds x(a, an, B), y(b, bn, B);
  const toom3_area t(w, B, 2);
  const values xv = evaluate(x, t.at[0]);
  const values yv = evaluate(y, t.at[1]);

  const uint32_t w1n = mul_any(t.w[1], xv.m1.x, xv.m1.n, yv.m1.x, yv.m1.n, t.rest);
  const bool w1neg = w1n > 0 && (xv.m1.neg != yv.m1.neg);                   // p(−1)
  const uint32_t w2n = mul_any(t.w[2], t.at[0][0], xv.p1n, t.at[1][0], yv.p1n, t.rest);  // p(1)
  const uint32_t w3n = mul_any(t.w[3], t.at[0][2], xv.p2n, t.at[1][2], yv.p2n, t.rest);  // p(2)
  const uint32_t w0n = mul_any(t.w[0], x.p[0], x.n[0], y.p[0], y.n[0], t.rest);         // p(0)
  const uint32_t w4n = mul_any(t.w[4], x.p[2], x.n[2], y.p[2], y.n[2], t.rest);         // p(∞)
  return toom3_finish(r, total, B, t.w[0], w0n, t.w[1], w1n, w1neg, t.w[2], w2n, t.w[3], w3n, t.w[4], w4n);
}

uint32_t toom3_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  ++counts.sqr_toom3;
  const uint32_t total = 2 * n;
  const uint32_t B = (n + 2) / 3;
  const thirds x(a, n, B);
  const toom3_area t(w, B, 1);
  const values xv = evaluate(x, t.at[0]);
  // Every value a square, so none is negative.
  const uint32_t w1n = sqr_any(t.w[1], xv.m1.x, xv.m1.n, t.rest);
  const uint32_t w2n = sqr_any(t.w[2], t.at[0][0], xv.p1n, t.rest);
  const uint32_t w3n = sqr_any(t.w[3], t.at[0][2], xv.p2n, t.rest);
  const uint32_t w0n = sqr_any(t.w[0], x.p[0], x.n[0], t.rest);
  const uint32_t w4n = sqr_any(t.w[4], x.p[2], x.n[2], t.rest);
  return toom3_finish(r, total, B, t.w[0], w0n, t.w[1], w1n, false, t.w[2], w2n, t.w[3], w3n, t.w[4], w4n);
}

// The long operand cut into slices of mn digits, each multiplied by the short
// one and added at its offset, from the lowest slice up.
uint32_t sliced(mp_digit* r, const mp_digit* lng, uint32_t mx, const mp_digit* shrt, uint32_t mn, work w) {
  ++counts.sliced;
  const uint32_t total = mx + mn;
  zero(r, total);
  mp_digit* prod = w.take(2 * mn);
  const work rest = w.after(2 * mn);
  for (uint32_t lo = 0; lo < mx; lo += mn) {
    const uint32_t len = clamp(lng + lo, std::min(mn, mx - lo));
    if (len == 0) continue;
    const uint32_t pn = mul_at(prod, lng + lo, len, shrt, mn, rest);
    add_into(r + lo, total - lo, prod, pn);
  }
  return clamp(r, total);
}

// The choice of mp_mul, at every level, by the shorter length mn: slices when
// the longer operand has at least 2·mn digits and mn is at least
// mp_mul_cutoff; otherwise Toom-3 from mp_toom3_mul_cutoff, Karatsuba from
// mp_mul_cutoff, schoolbook below. an, bn > 0.
uint32_t mul_at(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  const bool a_short = bn > an;
  const uint32_t mn = a_short ? an : bn;
  const uint32_t mx = a_short ? bn : an;
  if (mn < mp_mul_cutoff || mx < 2 * mn) {
    if (mn >= mp_toom3_mul_cutoff) return toom3(r, a, an, b, bn, w);
    if (mn >= mp_mul_cutoff) return karatsuba(r, a, an, b, bn, w);
    return basecase(r, a, an, b, bn);
  }
  return a_short ? sliced(r, b, bn, a, an, w) : sliced(r, a, an, b, bn, w);
}

// The choice of mp_sqr, at every level. n > 0.
uint32_t sqr_at(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  if (n >= mp_toom3_sqr_cutoff) return toom3_sqr(r, a, n, w);
  if (n >= mp_sqr_cutoff) return karatsuba_sqr(r, a, n, w);
  ++counts.sqr_schoolbook;
  mp_dv::mul_schoolbook(r, a, n, a, n, 2 * n);
  return clamp(r, 2 * n);
}

}  // namespace

// The bound, for a product of total length t = an + bn, is S(t) = 12t + 2048.
// One level takes, with n the longer length and B its half or third:
//   Karatsuba  4B + 4 <= 4t/3 + 6       (n < 2t/3, as the shorter is over n/2)
//   Toom-3     16(B + 4) <= 32t/9 + 96
//   slices     2·mn <= 2t/3             (mn <= t/3)
// and hands its sub-products totals of at most 2t/3 + 3, 4t/9 + 10 and 2t/3.
// By induction S covers each level plus its sub-products once t >= 70
// (Toom-3: 32t/9 + 96 + 12(4t/9 + 10) <= 12t); below that a few levels of at
// most a few hundred digits each stay within the constant. Squares take less
// than products of the same length. work::take checks the bound as it goes.
uint32_t mul_work_size(uint32_t an, uint32_t bn) { return 12 * (an + bn) + 2048; }

uint32_t mul(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, mp_digit* w,
             mp_digit* w_end, method top) {
  if (an == 0 || bn == 0) {
    zero(r, an + bn);
    return 0;
  }
  const work area{w, w_end};
  switch (top) {
    case method::karatsuba:
      return karatsuba(r, a, an, b, bn, area);
    case method::toom3:
      return toom3(r, a, an, b, bn, area);
    default:
      return mul_at(r, a, an, b, bn, area);
  }
}

uint32_t sqr(mp_digit* r, const mp_digit* a, uint32_t n, mp_digit* w, mp_digit* w_end, method top) {
  if (n == 0) return 0;
  const work area{w, w_end};
  switch (top) {
    case method::schoolbook:
      ++counts.sqr_schoolbook;
      mp_dv::mul_schoolbook(r, a, n, a, n, 2 * n);
      return clamp(r, 2 * n);
    case method::karatsuba:
      return karatsuba_sqr(r, a, n, area);
    case method::toom3:
      return toom3_sqr(r, a, n, area);
    default:
      return sqr_at(r, a, n, area);
  }
}

}  // namespace mp_digits

mp_mul_method_counts& mp_mul_methods() { return mp_digits::counts; }
