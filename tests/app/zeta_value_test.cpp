// One value by the Euler product: the numerators against the tangent
// numbers and against the descent, within their error bound; the same value
// for every thread count; a fault in one power caught as an internal error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bernoulli_driver.h"
#include "bernoulli_mod_p.h"
#include "command_runner.h"
#include "mp/mp_prime.h"
#include "mp/integer.h"
#include "tangent_table.h"
#include "zeta_table.h"
#include "zeta_value.h"

namespace {

using bzt::command;
using bzt::outcome;
using mp::integer;

// Every even n from the first index of the zeta method to 700 and a few up to
// 3000, against the numerators of the tangent numbers; each within its bound.
TEST(ZetaValue, NumeratorsAreTheTangentMethods) {
  std::vector<integer> t;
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
    bz::bernoulli_from_tangent(n / 2, t[static_cast<size_t>(n / 2)].raw(), num.raw(), den.raw(), counts);
    ASSERT_EQ(got, num);
    EXPECT_EQ(trace.n, n);
    EXPECT_LT(trace.error_bound, 0.25);
    EXPECT_LE(trace.distance, trace.error_bound);
  }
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

// Values by the Euler product against the descent of a range through them,
// on the command line, on both sides of the choice: one value alone (always
// the Euler product) and two values at 40000 (the Euler product there, the
// three values ending there by the descent).
TEST(ZetaValue, ValuesAreTheDescents) {
  EXPECT_TRUE(bz::zeta_range_by_values(12000, 12000));
  EXPECT_FALSE(bz::zeta_range_by_values(9998, 10000));
  EXPECT_TRUE(bz::zeta_range_by_values(39998, 40000));
  EXPECT_FALSE(bz::zeta_range_by_values(39996, 40000));
  const struct {
    int32_t lower, upper, descent_from;
  } cases[] = {{4000, 4000, 3992}, {12000, 12000, 11992}, {39998, 40000, 39996}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.upper);
    const std::string upper = std::to_string(c.upper);
    const outcome descent = command({"--method=zeta", "--format=csv", "-q", std::to_string(c.descent_from), upper});
    const outcome euler = command({"--method=zeta", "--format=csv", "-q", std::to_string(c.lower), upper});
    ASSERT_EQ(descent.status, 0);
    ASSERT_EQ(euler.status, 0);
    EXPECT_TRUE(descent.out.ends_with(euler.out.substr(euler.out.find('\n') + 1)));
  }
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

// A fault in one power (an error far above the bound, or one just a few units
// past it, which only the distance to the nearest integer can show): status 1,
// an internal error, nothing written.
TEST(ZetaValue, FaultInOnePowerIsCaught) {
  struct fault_case {
    int32_t n;
    uint32_t p;
    int32_t shift;  // the power is moved by 2^shift units
  };
  static fault_case current{};
  for (const fault_case c : {fault_case{3000, 7, 40}, fault_case{3000, 3, 2000}, fault_case{7998, 101, 60}}) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.p));
    current = c;
    bz::euler_fault_hook = [](int32_t n, uint32_t p, mp_int& x) {
      if (n == current.n && p == current.p) {
        mp_int one{};
        mp_init(one);
        mp_2expt(one, current.shift);
        mp_add(x, one, x);
        mp_clear(one);
      }
    };
    const outcome r = command({"--method=zeta", "--format=plain", "--threads=2", std::to_string(c.n)});
    bz::euler_fault_hook = nullptr;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("bernoulli: internal error: B(" + std::to_string(c.n) + ") ")) << r.err;
  }
}

}  // namespace
