// The long reals near the digit limit: the reciprocal, the quotient and the
// square root by Newton's iteration, and the short products beneath them,
// against GMP's exact values; each result must lie within the bound it states.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "long_real.h"

namespace {

using bz::long_real::integer;
using bz::long_real::real;

void to_mpz(const integer& r, mpz_t z) { mpz_set_str(z, r.to_string(16).c_str(), 16); }

integer from_mpz(const mpz_t z) {
  char* s = mpz_get_str(nullptr, 16, z);
  integer r(s, 16);
  free(s);
  return r;
}

// rel as an exponent: rel <= 2^e for its bound m 2^e with m < 1.
int64_t rel_exponent(const bz::long_real::bound& rel) { return rel.m == 0 ? -(int64_t{1} << 40) : rel.e; }

// |x - v| <= 2^rel_e |v| for x = num / den (den > 0) and v = m 2^e, checked
// exactly: |num 2^s - m den 2^(e + s)| 2^-rel_e <= |m| den 2^(e + s), with s
// making every exponent non-negative.
void expect_within(const mpz_t num, const mpz_t den, const real& v) {
  mpz_t m, lhs, rhs;
  mpz_inits(m, lhs, rhs, nullptr);
  to_mpz(v.m, m);
  const int64_t re = rel_exponent(v.rel);
  ASSERT_LT(re, 0);
  const int64_t s = std::max<int64_t>(0, -v.e);
  mpz_mul_2exp(lhs, num, static_cast<mp_bitcnt_t>(s));             // num 2^s
  mpz_mul(rhs, m, den);                                             // m den
  mpz_mul_2exp(rhs, rhs, static_cast<mp_bitcnt_t>(v.e + s));        // m den 2^(e + s)
  mpz_sub(lhs, lhs, rhs);
  mpz_abs(lhs, lhs);
  mpz_abs(rhs, rhs);
  mpz_mul_2exp(lhs, lhs, static_cast<mp_bitcnt_t>(-re));
  EXPECT_LE(mpz_cmp(lhs, rhs), 0) << "outside the stated bound 2^" << re;
  mpz_clears(m, lhs, rhs, nullptr);
}

// The reciprocal and the quotient of operands up to the digit limit, at
// precisions below and above the point where the dividend no longer fits;
// the bound holds and is about as small as the precision.
TEST(LongRealNewton, ReciprocalAndQuotientWithinTheirBound) {
  gmp_randstate_t rs;
  gmp_randinit_default(rs);
  gmp_randseed_ui(rs, 32);
  mpz_t a, b, one;
  mpz_inits(a, b, one, nullptr);
  mpz_set_ui(one, 1);
  const struct {
    int abits, bbits, prec;
  } cases[] = {{1000, 900000, 1000000},  {1000000, 1000000, 1011000}, {10, 40, 1011400},
               {500000, 300000, 600000}, {2000, 3000, 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.abits) + " / " + std::to_string(c.bbits) + " at " + std::to_string(c.prec));
    mpz_rrandomb(a, rs, c.abits);
    mpz_rrandomb(b, rs, c.bbits);
    const real rb = bz::long_real::exact(from_mpz(b), -7);
    const real r = bz::long_real::recip(rb, c.prec);
    EXPECT_LT(rel_exponent(r.rel), -c.prec + 4);
    mpz_t d;
    mpz_init(d);
    mpz_mul_2exp(d, one, 7);  // 1 / (b 2^-7) = 2^7 / b
    expect_within(d, b, r);
    const real q = bz::long_real::div(bz::long_real::exact(from_mpz(a)), rb, c.prec);
    EXPECT_LT(rel_exponent(q.rel), -c.prec + 6);
    mpz_mul_2exp(d, a, 7);
    expect_within(d, b, q);
    mpz_clear(d);
  }
  mpz_clears(a, b, one, nullptr);
  gmp_randclear(rs);
}

// Squares past the digit limit (an operand given twice): the truncated
// square lies below the exact one by less than its leaves.
TEST(LongRealNewton, SquaresBeyondTheDigitLimit) {
  gmp_randstate_t rs;
  gmp_randinit_default(rs);
  gmp_randseed_ui(rs, 33);
  mpz_t a, x, y;
  mpz_inits(a, x, y, nullptr);
  const struct {
    int abits, drop;
  } cases[] = {{1000000, 990000}, {1000000, 1000000}, {700000, 400000}, {1011000, 1011000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.abits) + " squared >> " + std::to_string(c.drop));
    mpz_rrandomb(a, rs, c.abits);
    const integer ia = from_mpz(a);
    integer r;
    const int32_t leaves = bz::long_real::mul_shr(ia, ia, c.drop, r);
    mpz_mul(x, a, a);
    mpz_fdiv_q_2exp(x, x, c.drop);
    to_mpz(r, y);
    mpz_sub(x, x, y);  // exact - truncated: in [0, leaves)
    EXPECT_GE(mpz_sgn(x), 0);
    EXPECT_LT(mpz_cmp_si(x, leaves), 0);
    EXPECT_LE(leaves, 8);
  }
  mpz_clears(a, x, y, nullptr);
  gmp_randclear(rs);
}

// sqrt(a) to up to the digit limit's fractional bits, against GMP's floor of
// sqrt(a 2^(2k)): the floor lies within one unit of the true root.
TEST(LongRealNewton, SquareRootWithinItsBound) {
  for (const uint32_t a : {10005u, 2u, 2147483647u}) {
    for (const int32_t frac : {300, 505000, 1011500}) {
      SCOPED_TRACE(std::to_string(a) + " to " + std::to_string(frac));
      const real s = bz::long_real::sqrt_word(a, frac);
      EXPECT_LT(rel_exponent(s.rel), -frac + 4);
      // |sqrt(a) - v| <= rel v with sqrt(a) in [f, f + 1) 2^-k, k = frac + 40:
      // both f and f + 1 within the bound plus one unit of 2^-k.
      const int64_t k = int64_t{frac} + 40;
      mpz_t f, m, diff;
      mpz_inits(f, m, diff, nullptr);
      mpz_set_ui(f, a);
      mpz_mul_2exp(f, f, static_cast<mp_bitcnt_t>(2 * k));
      mpz_sqrt(f, f);
      to_mpz(s.m, m);
      ASSERT_GE(s.e + k, 0);
      mpz_mul_2exp(m, m, static_cast<mp_bitcnt_t>(s.e + k));  // v 2^k
      mpz_sub(diff, f, m);
      mpz_abs(diff, diff);
      mpz_sub_ui(diff, diff, 1);
      // diff <= rel v 2^k
      mpz_mul_2exp(diff, diff, static_cast<mp_bitcnt_t>(-rel_exponent(s.rel)));
      EXPECT_LE(mpz_cmp(diff, m), 0);
      mpz_clears(f, m, diff, nullptr);
    }
  }
}

// pi near the digit limit agrees with pi at a lower precision within both
// bounds (the top of the range takes the Newton steps, the lower one not).
TEST(LongRealNewton, PiNearTheLimitAgreesWithALowerPrecision) {
  const real hi = bz::long_real::pi(1011500);
  const real lo = bz::long_real::pi(200000);
  EXPECT_LT(rel_exponent(hi.rel), -1011400);
  bz::long_real::bound e1, e2;
  const integer a = bz::long_real::to_fixed(hi, 199990, e1), b = bz::long_real::to_fixed(lo, 199990, e2);
  const integer d = a - b;
  EXPECT_LE(d.bit_length(), 3) << d.to_string();
}

}  // namespace
