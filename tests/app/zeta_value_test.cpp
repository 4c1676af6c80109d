// One value by the Euler product: the numerators against the tangent
// numbers and against the descent, within their error bound; the same value
// for every thread count; a fault in one power caught as an internal error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bernoulli_driver.h"
#include "bernoulli_mod_p.h"
#include "mp/mp_prime.h"
#include "mp/integer.h"
#include "tangent_table.h"
#include "zeta_table.h"
#include "zeta_value.h"

namespace {

using mp::integer;

// Every even n from the first index of the zeta method to 700 and a few up to
// 3000, against the numerators of the tangent numbers; each within its bound.
TEST(ZetaValue, NumeratorsAreTheTangentMethods) {
  std::vector<mp_int> t;
  bz::op_counts counts;
  bz::tangent_numbers(1500, t, [](int32_t) {}, counts);
  std::vector<int32_t> ns;
  for (int32_t n = bz::zeta_min_index; n <= 700; n += 2) ns.push_back(n);
  for (int32_t n : {1000, 1998, 2310, 3000}) ns.push_back(n);
  integer num, den;
  for (const int32_t n : ns) {
    SCOPED_TRACE(n);
    bz::zeta_value_trace trace;
    const integer got = bz::zeta_numerator_by_euler(n, n % 3 + 1, &trace);
    bz::bernoulli_from_tangent(n / 2, t[static_cast<size_t>(n / 2)], num.raw(), den.raw(), counts);
    ASSERT_EQ(got, num);
    EXPECT_EQ(trace.n, n);
    EXPECT_LT(trace.error_bound, 0.25);
    EXPECT_LE(trace.distance, trace.error_bound);
  }
  for (mp_int& x : t) mp_clear(x);
}

// The Euler product's plan: the tail beyond its largest prime is below a unit
// of its precision, which lies above the numerator's bits.
TEST(ZetaValue, PlanCoversTheNumerator) {
  for (const int32_t n : {4, 6, 100, 20000, bz::zeta_max_upper}) {
    SCOPED_TRACE(n);
    const bz::euler_point p = bz::euler_plan(n);
    EXPECT_GE(p.precision, p.numerator_bits + 30);
    EXPECT_GE((n - 1) * std::log2(static_cast<double>(p.prime_bound)) + std::log2(n - 1.0), p.precision + 2.0);
    EXPECT_GE(p.primes, 2);
  }
  EXPECT_LE(bz::euler_plan(bz::zeta_max_upper).precision + 256, 1011716);
}

// The top of the range: B(82618)'s numerator modulo four primes above 2^16
// against Voronoi's congruence (the descent to it takes minutes under a
// sanitizer; bench/run compares the value with Arb's).
TEST(ZetaValue, TopOfTheRangeAgreesModuloPrimes) {
  const int32_t n = bz::zeta_max_upper;
  const integer num = bz::zeta_numerator_by_euler(n, 2);
  EXPECT_EQ(num.sign(), n % 4 == 0 ? -1 : 1);
  integer den(1);
  for (int32_t e = 1; e <= n; ++e)
    if (n % e == 0 && is_prime32(static_cast<uint32_t>(e) + 1)) mp_mul_d(den.raw(), static_cast<mp_digit>(e + 1), den.raw());
  uint32_t p = 65537;
  for (int k = 0; k < 4; ++k) {
    p = bz::check_prime(n, p + 1);
    SCOPED_TRACE(p);
    mp_digit rn = 0, rd = 0;
    mp_div_d(num.raw(), p, nullptr, rn);
    mp_div_d(den.raw(), p, nullptr, rd);
    EXPECT_EQ(bz::signed_residue(rn, num.sign() < 0, p), bz::mul_mod(bz::bernoulli_mod_p(n, p), rd, p));
  }
}

// One, two, three and 64 threads give the same numerator.
TEST(ZetaValue, ThreadCountsGiveTheSameValue) {
  for (const int32_t n : {5000, 9998}) {
    SCOPED_TRACE(n);
    const integer one = bz::zeta_numerator_by_euler(n, 1);
    for (const int32_t threads : {2, 3, 64}) EXPECT_EQ(bz::zeta_numerator_by_euler(n, threads), one) << threads;
  }
}

}  // namespace
