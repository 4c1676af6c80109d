// Long real numbers on mp; see long_real.h.
//
// Error bookkeeping. A real v = m 2^e stands for a true x with
// |x - v| <= rel |v|. Rounding v to a mantissa of prec bits (truncation)
// moves it by less than one unit 2^e' of the new mantissa, which is at least
// 2^(prec-1) units: |v - v'| < 2^(1-prec) |v'| =: t |v'|, and |v| <= (1 + t) |v'|,
// so rel' = rel (1 + t) + t. For a product, |x_a x_b - v_a v_b| <=
// |v_a v_b| (r_a + r_b + r_a r_b); for a quotient, |x_a / x_b - v_a / v_b| <=
// |v_a / v_b| (r_a + r_b) / (1 - r_b); each is then rounded as above (a product
// by mul_shr of k partial products with t = k 2^(1-prec)). A sum bounds the
// errors of both operands and of the alignment by magnitudes taken from the
// bit lengths (an upper bound for the operands, a lower bound for the sum).
// The doubles that carry these bounds are rounded upward by up_add and up_mul.
#include "long_real.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "mp/mp_base.h"
#include "mp/mp_cores.h"

namespace bz::long_real {

namespace {

// The magnitude of x as a read-only record: the same digits, sign 0.
mp_int mag(const integer& x) {
  mp_int v = x.raw();
  v.sign = 0;
  return v;
}

int32_t bits(const integer& x) { return mp_bitsize(x.raw()); }

bound two_to(int64_t k) { return bound::pow2(k); }

integer from_u64(uint64_t v) { return integer(v); }

// v rounded to a mantissa of at most prec bits.
void round_to(real& v, int32_t prec) {
  const int32_t b = bits(v.m);
  if (b <= prec) return;
  const int32_t d = b - prec;
  mp_shr(v.m.raw(), d, v.m.raw());
  v.e += d;
  const bound t = two_to(1 - prec);
  v.rel = v.rel * (bound(1) + t) + t;
}

}  // namespace

// ---- Error bounds ----------------------------------------------------------------

namespace {
constexpr double kUp = 1 + 1e-14;  // covers the rounding of one double operation

bound normal(double m, int64_t e) {
  bound r;
  if (m == 0 || !std::isfinite(m)) {
    r.m = m == 0 ? 0 : std::numeric_limits<double>::infinity();
    return r;
  }
  int x = 0;
  r.m = std::frexp(m, &x);
  r.e = e + x;
  return r;
}
}  // namespace

bound::bound(double x) { *this = normal(x * kUp, 0); }

bound bound::pow2(int64_t k) { return normal(1.0, k); }

double bound::to_double() const {
  if (m == 0 || std::isinf(m)) return m;
  if (e > 1000) return std::numeric_limits<double>::infinity();
  if (e < -1000) return 0x1p-1000;
  return std::ldexp(m, static_cast<int>(e));
}

bound operator+(const bound& a, const bound& b) {
  if (a.m == 0) return b;
  if (b.m == 0) return a;
  if (std::isinf(a.m) || std::isinf(b.m)) return normal(std::numeric_limits<double>::infinity(), 0);
  const bound& hi = a.e >= b.e ? a : b;
  const bound& lo = a.e >= b.e ? b : a;
  const int64_t d = hi.e - lo.e;
  // A term more than 60 binary places smaller is counted as 2^-60 of the larger.
  const double add = d > 60 ? 0x1p-60 : std::ldexp(lo.m, static_cast<int>(-d));
  return normal((hi.m + add) * kUp, hi.e);
}

bound operator*(const bound& a, const bound& b) {
  if (a.m == 0 || b.m == 0) return bound();
  return normal(a.m * b.m * kUp, a.e + b.e);
}

bool operator<(const bound& a, const bound& b) {
  if (std::isinf(a.m)) return false;
  if (std::isinf(b.m)) return true;
  if (a.m == 0) return b.m != 0;
  if (b.m == 0) return false;
  if (a.e != b.e) return a.e < b.e;
  return a.m < b.m;
}


int32_t mul_shr(const integer& a, const integer& b, int32_t drop, integer& r) {
  const mp_int ma = mag(a), mb = mag(b);
  const int32_t ba = mp_bitsize(ma), bb = mp_bitsize(mb);
  const bool negative = a.sign() * b.sign() < 0;
  if (ba == 0 || bb == 0) {
    r = 0;
    return 1;
  }
  int32_t leaves = 1;
  const bool square = ma.pdigits == mb.pdigits && ma.used == mb.used;  // long_real::mul(x, x), pow
  if (ba + bb <= kFitBits) {
    integer t;
    if (square)
      mp_sqr(ma, t.raw());
    else
      mp_mul(ma, mb, t.raw());
    if (drop >= 0)
      mp_shr(t.raw(), drop, r.raw());
    else
      mp_shl(t.raw(), -drop, r.raw());
  } else if (const int32_t ca = std::max(0, drop - bb - 1), cb = std::max(0, drop - ba - 1); ca > 0 || cb > 0) {
    // The low bits of the operands that cannot reach a unit of the result:
    // with a = a' 2^ca + a0 and b = b' 2^cb + b0, a b - a' b' 2^(ca + cb) =
    // a0 b + a' 2^ca b0 < 2^(ca + bb) + 2^(ba + cb) <= 2^drop, one unit, so the
    // truncated product of a' and b' lies less than one unit more below x.
    // This keeps a product that keeps only its leading bits a short product:
    // the parts below the result's last unit are never formed.
    integer ta, tb;
    mp_shr(ma, ca, ta.raw());
    if (square) {
      leaves = mul_shr(ta, ta, drop - 2 * ca, r) + 1;
    } else {
      mp_shr(mb, cb, tb.raw());
      leaves = mul_shr(ta, tb, drop - ca - cb, r) + 1;
    }
  } else if (square) {
    // x^2 = xh^2 2^(2h) + 2 xh xl 2^h + xl^2, each part truncated on its own
    // (the middle one with the factor 2 in its shift): two squares and one
    // product of half the length.
    const int32_t h = ba / 2;
    integer xh, xl, r1, r2, r3;
    s_mp_split_bits(ma, h, xh.raw(), &xl.raw());
    leaves = mul_shr(xh, xh, drop - 2 * h, r1) + mul_shr(xh, xl, drop - h - 1, r2) + mul_shr(xl, xl, drop, r3);
    mp_add(r1.raw(), r2.raw(), r.raw());
    mp_add(r.raw(), r3.raw(), r.raw());
  } else {
    // Cut the longer operand x = xh 2^h + xl; y x = (y xh) 2^h + y xl, and
    // each part is truncated on its own.
    const mp_int& x = ba >= bb ? ma : mb;
    const mp_int& y = ba >= bb ? mb : ma;
    const int32_t h = mp_bitsize(x) / 2;
    integer xh, xl, yy, r1, r2;
    s_mp_split_bits(x, h, xh.raw(), &xl.raw());
    mp_copy(y, yy.raw());
    leaves = mul_shr(yy, xh, drop - h, r1) + mul_shr(yy, xl, drop, r2);
    mp_add(r1.raw(), r2.raw(), r.raw());
  }
  if (negative && !r.is_zero()) mp_chs(r.raw(), r.raw());
  return leaves;
}

void div_shl(const integer& a, int32_t k, const integer& b, integer& q) {
  const mp_int ma = mag(a), mb = mag(b);
  const int32_t ba = mp_bitsize(ma), bb = mp_bitsize(mb);
  if (bb == 0) throw std::logic_error("div_shl: division by zero");
  if (ba == 0) {
    q = 0;
    return;
  }
  if (int64_t{ba} + k <= kFitBits) {
    integer x;
    mp_shl(ma, k, x.raw());
    mp_div(x.raw(), mb, q.raw());
    return;
  }
  // Long division in blocks of w bits from the top of a 2^k: the remainder
  // r < b takes the next block, r 2^w + block < 2^(bb + w) fits, and its
  // quotient by b is the next w bits of q.
  const int32_t block = kFitBits - bb - 2;
  if (block < 31) throw std::logic_error("div_shl: divisor too long");
  integer r, quotient, chunk, qi;
  int64_t top = int64_t{ba} + k;
  while (top > 0) {
    const int32_t w = static_cast<int32_t>(std::min<int64_t>(block, top));
    const int64_t low = top - w;
    // bits [low, top) of a 2^k are bits [low - k, top - k) of a.
    if (top <= k) {
      chunk = 0;
    } else {
      const int32_t lo_a = static_cast<int32_t>(std::max<int64_t>(low - k, 0));
      const int32_t hi_a = static_cast<int32_t>(top - k);
      mp_shr(ma, lo_a, chunk.raw());
      mp_mod_2d(chunk.raw(), hi_a - lo_a, chunk.raw());
      if (low < k) mp_shl(chunk.raw(), static_cast<int32_t>(k - low), chunk.raw());
    }
    mp_shl(r.raw(), w, r.raw());
    mp_add(r.raw(), chunk.raw(), r.raw());
    mp_divrem(r.raw(), mb, &qi.raw(), &r.raw());
    mp_shl(quotient.raw(), w, quotient.raw());
    mp_add(quotient.raw(), qi.raw(), quotient.raw());
    top = low;
  }
  q = std::move(quotient);
}

void isqrt_shl(uint32_t a, int32_t k, integer& s) {
  if (k <= 16) {
    const uint64_t n = uint64_t{a} << (2 * k);
    uint64_t x = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (x * x > n) --x;
    while ((x + 1) * (x + 1) <= n) ++x;
    s = from_u64(x);
    return;
  }
  // From floor(sqrt(a 2^(2h))) + 1 scaled up, which lies above sqrt(a 2^(2k)),
  // Newton's step x := floor((x + floor(N / x)) / 2) descends to floor(sqrt(N))
  // and stops there (the first step that does not go down).
  const int32_t h = k / 2 + 8;
  integer x, y, t;
  isqrt_shl(a, h, x);
  mp_add_d(x.raw(), 1, x.raw());
  mp_shl(x.raw(), k - h, x.raw());
  const integer aa = integer(static_cast<int64_t>(a));
  for (;;) {
    div_shl(aa, 2 * k, x, t);
    mp_add(x.raw(), t.raw(), y.raw());
    mp_shr(y.raw(), 1, y.raw());
    if (mp_cmp(y.raw(), x.raw()) >= 0) break;
    std::swap(x, y);
  }
  s = std::move(x);
}

real exact(const integer& x, int64_t e) { return real{x, e, 0}; }

// ---- Reciprocal and square root by Newton's iteration -------------------------------
//
// THE RECIPROCAL of beta = B / 2^nb in [1/2, 1) (B the divisor's mantissa of nb
// bits): y = Y / 2^m with m fractional bits, and its bound eps >= |1 - beta y|.
// Then 1/beta = y / (1 - e) for e = 1 - beta y, so |1/beta - y| <= |y| eps / (1 - eps).
//  - Up to kDirectBits, one library division: Y = floor(2^(t+m) / B') with
//    B' = floor(B / 2^(nb - t)), t = min(nb, m + 32). 2^(t+m) / B' lies at or
//    above 2^m / beta by at most a factor 1 + 1/B' (none when t = nb), the
//    floor below it by less than a unit, so |2^m / beta - Y| < 1 + 2^(m-t+2)
//    units and eps = 2^(1-m) (beta < 1).
//  - Above, one step of Newton's iteration from y0 = Y0 / 2^m0 with bound eps0,
//    m0 = m/2 + 32: with e0 = 1 - beta y0,
//      E = 2^(m+8) - trunc(B' Y0 2^(m+8) / 2^(t + m0)),  t = min(nb, m + 8),
//    e~ = E 2^-(m+8) lies within d1 = (2.01 + L1) 2^-(m+8) of e0: B' 2^-t is
//    below beta by less than 2^-t (0 when t = nb), times y0 <= 2.01, and the
//    truncated product by less than its L1 leaves. Then
//      Y = Y0 2^(m - m0) + trunc(Y0 E / 2^(m0 + 8)),
//    y = y0 (1 + e~) + tau with |tau| < L2 2^-m for the second product's leaves,
//    and 1 - beta y = 1 - (1 - e0)(1 + e0 + (e~ - e0)) - beta tau
//                   = e0^2 - (1 - e0)(e~ - e0) - beta tau, so
//      eps = eps0^2 + (1 + eps0) d1 + L2 2^-m.
//    Both products are about the precision's length or half of it (mul_shr
//    cuts the ones past the digit limit): a reciprocal costs a few products,
//    where the library's division of a long dividend by a long divisor, or
//    its blocks past the limit, would cost many.
//
// THE SQUARE ROOT of a digit a: z ~ 2^m / sqrt(a) by the same recursion with
// z' = z + z (1 - a z^2) / 2, without a bound; the bound comes from the
// residual e = 1 - a z^2 formed afresh: 1/sqrt(a) = z / sqrt(1 - e) and
// |1/sqrt(1 - e) - 1| <= |e| / (1 - |e|) for |e| <= 1/2 (for e >= 0 since
// sqrt(1 - e) >= 1 - e, for e < 0 since 1 - 1/sqrt(1 + |e|) <= |e|), and
// sqrt(a) = a z / sqrt(1 - e) is a z (exact) with the same relative error.
// The residual's product z^2 is truncated by mul_shr, less than `leaves` units
// below the exact one, a times that after the product by a: |e| <= (|d| +
// a leaves) units for the computed difference d.

namespace {

// Up to this many bits a reciprocal or square root is one library division or
// square root; above, a Newton step costs fewer products than the library's
// division of a long dividend by a long divisor.
constexpr int32_t kDirectBits = 4096;

// An upper bound of |x| as a bound.
bound bound_of(const integer& x) {
  const int32_t b = bits(x);
  if (b == 0) return bound();
  if (b > 62) return two_to(b);
  uint64_t v = 0;
  const mp_int& r = x.raw();
  for (int i = r.used - 1; i >= 0; --i) v = (v << DIGIT_BIT) | r.pdigits[i];
  return bound(static_cast<double>(v));
}

// Y ~ 2^(nb + m) / B for B > 0 of nb bits, with eps >= |1 - beta Y 2^-m|.
integer approx_recip(const integer& b, int32_t m, bound& eps) {
  const int32_t nb = bits(b);
  integer y, bt;
  if (m <= kDirectBits) {
    const int32_t t = std::min(nb, m + 32);
    integer one;
    mp_shr(b.raw(), nb - t, bt.raw());
    mp_2expt(one.raw(), t + m);
    mp_div(one.raw(), bt.raw(), y.raw());
    eps = two_to(1 - m);
    return y;
  }
  const int32_t m0 = m / 2 + 32;
  bound eps0;
  const integer y0 = approx_recip(b, m0, eps0);
  if (!(eps0 < bound(0.004))) throw std::logic_error("long_real::recip: no convergence");
  const int32_t t = std::min(nb, m + 8);
  integer u, e, c;
  mp_shr(b.raw(), nb - t, bt.raw());
  const int32_t l1 = mul_shr(bt, y0, t + m0 - (m + 8), u);  // beta y0 2^(m + 8)
  mp_2expt(e.raw(), m + 8);
  mp_sub(e.raw(), u.raw(), e.raw());                  // (1 - beta y0) 2^(m + 8)
  const int32_t l2 = mul_shr(y0, e, m0 + 8, c);      // y0 (1 - beta y0) 2^m
  mp_shl(y0.raw(), m - m0, y.raw());
  mp_add(y.raw(), c.raw(), y.raw());
  const bound d1 = ldexp(bound(t == nb ? 0.0 : 2.01) + bound(l1), -(m + 8));
  eps = eps0 * eps0 + (bound(1) + eps0) * d1 + ldexp(bound(l2), -m);
  return y;
}

// z ~ 2^m / sqrt(a), to about m bits (no bound).
integer approx_rsqrt(uint32_t a, int32_t m) {
  integer z;
  if (m <= kDirectBits) {
    integer s;
    isqrt_shl(a, m, s);  // sqrt(a) 2^m, and 1/sqrt(a) = sqrt(a) / a
    mp_digit rem = 0;
    mp_div_d(s.raw(), a, &z.raw(), rem);
    return z;
  }
  const int32_t m0 = m / 2 + 32;
  const integer z0 = approx_rsqrt(a, m0);
  integer sq, e, c;
  mul_shr(z0, z0, 2 * m0 - (m + 8), sq);  // z0^2 2^(m + 8)
  mp_mul_d(sq.raw(), a, sq.raw());
  mp_2expt(e.raw(), m + 8);
  mp_sub(e.raw(), sq.raw(), e.raw());  // (1 - a z0^2) 2^(m + 8)
  mul_shr(z0, e, m0 + 9, c);           // z0 (1 - a z0^2) / 2 2^m
  mp_shl(z0.raw(), m - m0, z.raw());
  mp_add(z.raw(), c.raw(), z.raw());
  return z;
}

// eps / (1 - eps) for eps < 1/4.
bound over_one_less(const bound& eps, const char* what) {
  if (!(eps < bound(0.25))) throw std::logic_error(std::string(what) + ": no convergence");
  return eps * bound(1 / (1 - eps.to_double()));
}

}  // namespace

namespace {

// A divisor m 2^e of relative error rel cut to its leading `keep` bits: the
// relative change is below 2^(1 - keep), and rel grows by it.
void cut_divisor(integer& m, int64_t& e, bound& rel, int32_t keep) {
  if (bits(m) <= keep) return;
  const int32_t d = bits(m) - keep;
  mp_shr(m.raw(), d, m.raw());
  e += d;
  const bound t = two_to(1 - keep);
  rel = rel * (bound(1) + t) + t;
}

}  // namespace

real recip(const real& b, int32_t prec) {
  if (b.m.is_zero()) throw std::logic_error("long_real::recip: division by zero");
  // The divisor cut to prec + 8 bits: relative change below 2^(-prec-7).
  integer bm;
  mp_abs(b.m.raw(), bm.raw());
  int64_t be = b.e;
  bound brel = b.rel;
  cut_divisor(bm, be, brel, prec + 8);
  if (!(brel < bound(0.5))) throw std::logic_error("long_real::recip: divisor without a bound");
  const int32_t nb = bits(bm);
  const int32_t m = prec + 4;
  real r;
  bound eps;
  r.m = approx_recip(bm, m, eps);
  const bound rel_y = over_one_less(eps, "long_real::recip");
  // 1 / x_b = (1 / v_b)(1 + h), |h| <= brel / (1 - brel).
  const bound h = brel * bound(1 / (1 - brel.to_double()));
  r.rel = rel_y + h + rel_y * h;
  r.e = -int64_t{m} - nb - be;
  if (b.m.sign() < 0) mp_chs(r.m.raw(), r.m.raw());
  round_to(r, prec);
  return r;
}

real sqrt_word(uint32_t a, int32_t frac) {
  if (a == 0 || a >= (uint32_t{1} << DIGIT_BIT)) throw std::logic_error("long_real::sqrt_word: a must be a digit above zero");
  real r;
  if (frac <= kDirectBits) {
    isqrt_shl(a, frac, r.m);
    r.e = -frac;
    r.rel = two_to(1 - bits(r.m));  // the floor is below by less than one unit
    return r;
  }
  // z has about m - log2(a) / 2 bits, and a z^2 loses log2(a) of them.
  const int32_t m = frac + 8 + 32;
  const integer z = approx_rsqrt(a, m);
  // a z^2 = a Z^2 2^-2m, to g fractional bits.
  const int32_t g = m + 8;
  integer w, d;
  const int32_t leaves = mul_shr(z, z, 2 * m - g, w);
  mp_mul_d(w.raw(), a, w.raw());
  mp_2expt(d.raw(), g);
  mp_sub(d.raw(), w.raw(), d.raw());
  r.rel = over_one_less(ldexp(bound_of(d) + bound(static_cast<double>(leaves) * a), -g), "long_real::sqrt_word");
  mp_mul_d(z.raw(), a, r.m.raw());
  r.e = -m;
  round_to(r, frac + 16);
  return r;
}

real mul(const real& a, const real& b, int32_t prec) {
  real r;
  if (a.m.is_zero() || b.m.is_zero()) return r;
  const int32_t d = std::max(0, bits(a.m) + bits(b.m) - 1 - prec);
  const int32_t leaves = mul_shr(a.m, b.m, d, r.m);
  r.e = a.e + b.e + d;
  const bound t = d == 0 ? bound() : bound(leaves) * two_to(1 - prec);
  const bound in = a.rel + b.rel + a.rel * b.rel;
  r.rel = in * (bound(1) + t) + t;
  round_to(r, prec);
  return r;
}

real div(const real& a, const real& b, int32_t prec) {
  if (b.m.is_zero()) throw std::logic_error("long_real::div: division by zero");
  real r;
  if (a.m.is_zero()) return r;
  // Divisor cut to prec + 4 bits: relative change below 2^(-prec-3).
  integer bm = b.m;
  int64_t be = b.e;
  bound brel = b.rel;
  cut_divisor(bm, be, brel, prec + 4);
  // A dividend that would not fit: times the reciprocal.
  if (int64_t{prec} + bits(bm) + 2 > kFitBits || (prec > kDirectBits && bits(bm) > kDirectBits))
    return mul(a, recip(b, prec + 8), prec);
  // Dividend: enough bits that the quotient has prec bits.
  integer am = a.m;
  int64_t ae = a.e;
  bound arel = a.rel;
  int32_t s = prec + bits(bm) - bits(am);
  if (s < 0) {
    mp_shr(am.raw(), -s, am.raw());
    ae += -s;
    const bound t = two_to(1 - bits(am));
    arel = arel * (bound(1) + t) + t;
    s = 0;
  }
  div_shl(am, s, bm, r.m);
  if ((a.m.sign() < 0) != (b.m.sign() < 0)) mp_chs(r.m.raw(), r.m.raw());
  r.e = ae - be - s;
  if (!(brel < bound(0.5))) throw std::logic_error("long_real::div: divisor without a bound");
  const bound t = two_to(1 - prec);
  // (r_a + r_b) / (1 - r_b) <= 2 (r_a + r_b) for r_b <= 1/2.
  const bound in = (arel + brel) * bound(1 / (1 - brel.to_double()));
  r.rel = in * (bound(1) + t) + t;
  round_to(r, prec);
  return r;
}

real mul_word(const real& a, uint32_t w, int32_t prec) {
  real r{a.m, a.e, a.rel};
  mp_mul_d(r.m.raw(), w, r.m.raw());
  round_to(r, prec);
  return r;
}

real div_word(const real& a, uint32_t w, int32_t prec) {
  real r{a.m, a.e, a.rel};
  if (r.m.is_zero()) return r;
  const int32_t s = std::max(0, prec + 32 - bits(r.m));
  mp_shl(r.m.raw(), s, r.m.raw());
  r.e -= s;
  mp_digit rem = 0;
  mp_div_d(r.m.raw(), w, &r.m.raw(), rem);
  const bound t = two_to(1 - prec);
  r.rel = r.rel * (bound(1) + t) + t;
  round_to(r, prec);
  return r;
}

real add(const real& a, const real& b, int32_t prec) {
  if (a.m.is_zero()) return b;
  if (b.m.is_zero()) return a;
  const int64_t top = std::max(a.e + bits(a.m), b.e + bits(b.m));
  const int64_t et = std::max(std::min(a.e, b.e), top - prec - 2);
  integer x, y;
  bool cut = false;
  for (int side = 0; side < 2; ++side) {
    const real& v = side == 0 ? a : b;
    integer& out = side == 0 ? x : y;
    if (v.e >= et) {
      mp_shl(v.m.raw(), static_cast<int32_t>(v.e - et), out.raw());
    } else {
      mp_shr(v.m.raw(), static_cast<int32_t>(et - v.e), out.raw());
      cut = true;
    }
  }
  real r;
  mp_add(x.raw(), y.raw(), r.m.raw());
  r.e = et;
  if (r.m.is_zero()) {  // total cancellation: no relative bound exists
    r.rel = bound(std::numeric_limits<double>::infinity());
    return r;
  }
  // |error| <= rel_a |a| + rel_b |b| + (cut ? 2 units of 2^et : 0), over a
  // lower bound of |r|.
  const int64_t ua = bits(a.m) + a.e, ub = bits(b.m) + b.e;
  const int64_t lr_ = bits(r.m) - 1 + r.e;
  bound err = ldexp(a.rel, ua - lr_) + ldexp(b.rel, ub - lr_);
  if (cut) err = err + two_to(et + 1 - lr_);
  r.rel = err;
  round_to(r, prec);
  return r;
}

real pow(const real& a, int32_t k, int32_t prec) {
  real r = a;
  round_to(r, prec);
  int top = 30;
  while (top > 0 && ((k >> top) & 1) == 0) --top;
  for (int bit = top - 1; bit >= 0; --bit) {
    r = mul(r, r, prec);
    if ((k >> bit) & 1) r = mul(r, a, prec);
  }
  return r;
}

real factorial_range(int32_t lo, int32_t n, int32_t prec) {
  if (lo > n) return exact(integer(1));
  if (n - lo < 16) {
    integer p(1);
    for (int32_t k = lo; k <= n; ++k) mp_mul_d(p.raw(), static_cast<mp_digit>(k), p.raw());
    real r = exact(p);
    round_to(r, prec);
    return r;
  }
  const int32_t mid = lo + (n - lo) / 2;
  return mul(factorial_range(lo, mid, prec), factorial_range(mid + 1, n, prec), prec);
}

integer to_fixed(const real& v, int32_t frac, bound& err) {
  integer r;
  const int64_t s = v.e + frac;
  bool cut = false;
  if (s >= 0) {
    mp_shl(v.m.raw(), static_cast<int32_t>(s), r.raw());
  } else {
    mp_shr(v.m.raw(), static_cast<int32_t>(-s), r.raw());
    cut = true;
  }
  err = ldexp(v.rel, bits(v.m) + s);
  if (cut) err = err + bound(1.0);
  return r;
}

double log2_abs(const real& v) {
  const int32_t b = bits(v.m);
  if (b == 0) return -std::numeric_limits<double>::infinity();
  integer top;
  mp_shr(v.m.raw(), std::max(0, b - 53), top.raw());
  double x = 0;
  for (int i = top.raw().used - 1; i >= 0; --i) x = x * 2147483648.0 + top.raw().pdigits[i];
  return std::log2(x) + std::max(0, b - 53) + static_cast<double>(v.e);
}

// ---- pi ------------------------------------------------------------------------------
//
// Chudnovsky: 1/pi = 12 sum_k (-1)^k (6k)! (A + B k) / ((3k)! (k!)^3 C^(3k+3/2)),
// A = 13591409, B = 545140134, C = 640320, so that pi = 426880 sqrt(10005) / S
// with S = sum_k a(k) t_k, a(k) = A + B k, t_0 = 1 and
// t_k / t_(k-1) = p(k) / q(k) = -(6k-5)(2k-1)(6k-1) / (k^3 C^3 / 24).
// |p(k) / q(k)| < 72 / (C^3 / 24) < 2^-47.1 and a(k) < 2^30 (k + 1), while S > 2^23,
// so the terms from k = K on add less than 2^(30 - 23 - 47.1 K) (K + 1) (1 + 2^-47)
// to S relatively.
//
// Binary splitting over [a, b): P = prod p(k), Q = prod q(k),
// T = sum_k a(k) P(a, k+1) Q(k+1, b), so that T / Q = sum_(k=a)^(b-1) a(k)
// prod_(i=a)^k p(i)/q(i) (with p(0) = q(0) = 1). Halves combine as
// P = P1 P2, Q = Q1 Q2, T = T1 Q2 + P1 T2. Where the exact P, Q, T of a range
// would grow past the digit limit (less 256 bits), they are carried as reals
// of the working precision and combined by the same formulas; pi is then
// 426880 sqrt(10005) Q / T with one division.

namespace {

constexpr uint64_t kChudA = 13591409, kChudB = 545140134;
constexpr uint64_t kChudC3Over24 = 10939058860032000ULL;  // 640320^3 / 24

struct pqt {
  integer p, q, t;
};

void bs_exact(int64_t a, int64_t b, pqt& r) {
  if (b - a == 1) {
    if (a == 0) {
      r.p = 1;
      r.q = 1;
    } else {
      r.p = from_u64(static_cast<uint64_t>(6 * a - 5) * static_cast<uint64_t>(2 * a - 1));
      mp_mul_d(r.p.raw(), static_cast<mp_digit>(6 * a - 1), r.p.raw());
      mp_chs(r.p.raw(), r.p.raw());
      r.q = from_u64(kChudC3Over24);
      for (int i = 0; i < 3; ++i) mp_mul_d(r.q.raw(), static_cast<mp_digit>(a), r.q.raw());
    }
    mp_mul(r.p.raw(), from_u64(kChudA + kChudB * static_cast<uint64_t>(a)).raw(), r.t.raw());
    return;
  }
  const int64_t m = a + (b - a) / 2;
  pqt right;
  bs_exact(a, m, r);
  bs_exact(m, b, right);
  integer x;
  mp_mul(r.t.raw(), right.q.raw(), x.raw());
  mp_mul(r.p.raw(), right.t.raw(), r.t.raw());
  mp_add(x.raw(), r.t.raw(), r.t.raw());
  mp_mul(r.p.raw(), right.p.raw(), r.p.raw());
  mp_mul(r.q.raw(), right.q.raw(), r.q.raw());
}

// An upper estimate of the bits of Q(a, b).
double q_bits(int64_t a, int64_t b) {
  return static_cast<double>(b - a) * (54.0 + 3.0 * std::log2(static_cast<double>(std::max<int64_t>(b, 2))));
}

struct pqt_real {
  real p, q, t;
};

pqt_real bs_real(int64_t a, int64_t b, int32_t prec) {
  if (b - a == 1 || q_bits(a, b) <= kFitBits - 256.0) {
    pqt e;
    bs_exact(a, b, e);
    pqt_real r{exact(e.p), exact(e.q), exact(e.t)};
    round_to(r.p, prec);
    round_to(r.q, prec);
    round_to(r.t, prec);
    return r;
  }
  const int64_t m = a + (b - a) / 2;
  const pqt_real l = bs_real(a, m, prec), r = bs_real(m, b, prec);
  return {mul(l.p, r.p, prec), mul(l.q, r.q, prec), add(mul(l.t, r.q, prec), mul(l.p, r.t, prec), prec)};
}

}  // namespace

real pi(int32_t prec) {
  const int32_t wp = prec + 16;
  const int64_t terms = (wp + 48) / 47 + 2;
  pqt_real s = bs_real(0, terms, wp);
  // The terms left out: relatively below 2^(30 - 23 - 47.1 K) (K + 1) (1 + 2^-47).
  const bound tail = two_to(8 - static_cast<int64_t>(47.1 * static_cast<double>(terms)) +
                            static_cast<int64_t>(std::ceil(std::log2(static_cast<double>(terms + 1)))));
  s.t.rel = s.t.rel * (bound(1) + tail) + tail;
  const real num = mul_word(sqrt_word(10005, wp), 426880, wp);
  return div(mul(num, s.q, wp), s.t, prec);
}

}  // namespace bz::long_real
