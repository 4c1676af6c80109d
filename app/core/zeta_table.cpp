// The Bernoulli table by the zeta function.
//
// THE METHOD. For even n >= 4 let D = D(n) be the product of the primes p with
// p - 1 | n and N = D B(n) the numerator. With S(n) = sum over odd j >= 1 of
// j^-n = (1 - 2^-n) zeta(n),
//   |N| = D * pf(n) * Z(n),  pf(n) = 2 n! / (2 pi)^n,  Z(n) = S(n) / (1 - 2^-n),
// and the sign of B(n) is (-1)^(n/2 + 1). The run goes downward from the top
// index in fixed point with F(n) fractional bits: x_j = j^-n 2^F(n) for the
// odd j from 3 to J(n), held as integers, so that S 2^F = 2^F + sum x_j. From
// n to n - 2 every x_j is multiplied by j^2 (one word) and shifted right by
// F(n) - F(n - 2): the bits that n - 2 no longer needs are dropped, and the
// powers with j > J(n - 2) are dropped whole. The prefactor steps as
// pf(n - 2) = pf(n) (2 pi)^2 / (n (n - 1)): one long product and a division
// by a word. With t threads, thread c takes the indices top - 2c, top - 2c - 2t,
// ... and steps by 2t (products by j^(2t), (2 pi)^(2t)); each starts from its
// own top with x_j ~ 2^F / j^n (initial_powers), and pf(top) = 2 top! / (2 pi)^top
// from pi (long_real.h).
//
// THE PLAN (zeta_plan). L(n) bounds the bits of |N| from above:
//   log2 |N| <= log2 D + 1 + log2 n! - n log2(2 pi) + log2 zeta(4),
// in doubles, plus two bits of margin. The guard bits are g(n) = 2 bitlength(n) + 6,
// and, going upward from n = 4,
//   F(n) = max(L(n) + g(n), F(n - 2) + ceil(2 log2 J*(n - 2))),
//   J(n) = the smallest odd J with (n - 1) log2 J + log2(2(n - 1)) >= F(n) + 1/2,
//   J*(n) = max(J(n), J*(n - 2)),  the powers summed at n: odd j <= J*(n).
// The second term of F keeps a step from enlarging the error of a power:
// it is multiplied by j^2 2^-(F(n) - F(n-2)) <= 1.
//
// THE ERROR BOUND, per value; each part is carried as a bound (long_real.h:
// a double and an exponent, rounded upward) and the sum is checked at run time:
//  1. Terms left out: for odd j >= J + 2, j^-n <= (1/2) integral from j-2 to j
//     of x^-n, so their sum is below J^(1-n) / (2 (n-1)) <= 2^-(F + 1/2):
//     less than one unit of 2^-F.
//  2. Each power starts within err[j] units of 2^F / j^n (see initial_powers:
//     1 for a prime by exact division, the long real's bound for a prime by
//     powering, err[a] + err[b] + 2 for j = a b, one more for each further
//     part of a product cut to fit; at most 30 up to the top of the range,
//     and the run takes the largest it found); a step makes an error e into
//     e J*^(2t) 2^-dF + 1 <= e + 1 (the product is exact, the shift
//     truncates), so after s steps every power is within E_pow <= 30 + s
//     units (far less where J*^2 is far below 2^dF, as at every large n).
//     With c powers summed, |S~ - S| 2^F <= c E_pow + 1 =: E_S (the sum itself
//     is exact); c <= J/2 and s <= n/2.
//  3. Z = sum over k of floor(S / 2^(kn)) for kn <= F: each floor loses less
//     than a unit, the terms with kn > F add less than 2.14 units together
//     (S < 2), and the error of S is multiplied by 1/(1 - 2^-n) <= 1.07:
//     E_Z = 1.07 E_S + K + 3 units of 2^-F.
//  4. pf is a long real (long_real.h) whose relative error rel_pf bounds every
//     rounding of pi, 1/(2 pi), the powers, the factorial, the products and the
//     divisions by words that made it (about 2^-(F + 25)); multiplied by D and,
//     near the top of the range only, cut to fit: rel_md.
//  5. A = D pf Z~ is formed as D m + D m z' 2^-F (Z~ 2^F = 2^F + z', m the
//     mantissa of pf; z' < 2^(F - 1.58 n), so D m is cut to the bits that
//     reach a unit of the product), keeping 16 fractional bits; the cut and
//     the truncations lose less than `leaves` units of 2^-16.
// So |A - |N|| <= A (rel_md + (1 + rel_md) E_Z 2^-F) (1.01) + leaves 2^-16.
// With A < 2^L(n) and F >= L + g the middle term is below 1.01 E_Z 2^-g(n),
// which stays below 1/16 along the longest descents of the range (a test
// runs the recursion of E_pow through them); the other terms are far smaller,
// so the bound stays below 1/4. |N| is the integer nearest to A. The run
// checks that the bound is below 1/4 and that A lies within the bound of its
// nearest integer; either failing is an internal error, never a value.
//
// THE CHECKS, before a value is written: the error bound as above; the
// numerator prime to D (von Staudt and Clausen: then N/D is in lowest terms);
// the numerator mod p against B(n) D mod p from bernoulli_mod_p.h, for a word
// prime p > UPPER + 1 (the tangent numbers mod p, m^2/2 steps on a thread of
// their own while the values are computed, or Voronoi's congruence per value
// when that is cheaper). B(2) comes from the tangent numbers (tangent_table.h).
//
// THE RANGE. F(n) must stay a few hundred bits below the digit limit
// (kFitBits, 32636 digits of 31 bits): pi is computed to F + 88 bits and its
// square root of 10005 has 7 bits more; products and quotients longer than
// the limit are cut by long_real.h. zeta_max_upper is the largest even n with
// F(n) + 256 <= kFitBits: 82618, where F = 1011422 and the numerator has at
// most 1011274 bits (the limit for any value is 1011840).
#include "zeta_table.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "staudt_clausen.h"
#include "zeta_parts.h"

namespace bz {

void (*zeta_fault_hook)(int32_t n, int32_t j, mp_int& power) = nullptr;
void (*zeta_numerator_hook)(int32_t n, mp_int& numerator) = nullptr;

namespace zeta {

int32_t bit_length(int32_t x) {
  int32_t b = 0;
  while (x > 0) {
    ++b;
    x >>= 1;
  }
  return b;
}

[[noreturn]] void fault(int32_t n, const std::string& what) {
  throw internal_error("internal error: B(" + std::to_string(n) + ") " + what);
}

plan_t make_plan(int32_t upper) {
  plan_t plan;
  const int32_t top = std::max(upper, zeta_min_index);
  plan.at.assign(static_cast<size_t>(top / 2) + 1, zeta_point{0, 0, 1});
  const std::vector<double> log_d = log2_staudt_denominators(top);
  const double log2_zeta4 = std::log2(M_PI * M_PI * M_PI * M_PI / 90);
  int32_t prev_f = 0, prev_j = 1;
  for (int32_t n = zeta_min_index; n <= top; n += 2) {
    const double x = log_d[static_cast<size_t>(n / 2)] + 1 + std::lgamma(n + 1.0) / std::log(2.0) -
                     n * std::log2(2 * M_PI) + log2_zeta4;
    const int32_t l = static_cast<int32_t>(std::floor(x + 1e-9 * std::fabs(x))) + 3;
    int32_t f = l + 2 * bit_length(n) + 6;
    if (n > zeta_min_index)
      f = std::max(f, prev_f + static_cast<int32_t>(std::ceil(2 * std::log2(static_cast<double>(prev_j)))));
    const double need = f + 0.5 - std::log2(2.0 * (n - 1));
    int64_t j = static_cast<int64_t>(std::ceil(std::exp2(need / (n - 1))));
    if (j < 1) j = 1;
    if (j % 2 == 0) ++j;
    while ((n - 1) * std::log2(static_cast<double>(j)) < need) j += 2;
    const int32_t jl = std::max(static_cast<int32_t>(j), prev_j);
    plan.at[static_cast<size_t>(n / 2)] = zeta_point{l, f, jl};
    prev_f = f;
    prev_j = jl;
  }
  return plan;
}

real prefactor_at(int32_t n, int32_t prec, const run_constants& c) {
  const int32_t wp = prec + 24;
  real pf = long_real::mul(long_real::factorial_range(1, n, wp), long_real::pow(c.inv_two_pi, n, wp), prec);
  pf.e += 1;
  return pf;
}

run_constants make_constants(int32_t precision, int32_t t, int32_t top, int32_t prec) {
  const int32_t wp = precision + 64;
  const real two_pi = long_real::mul_word(long_real::pi(wp + 8), 2, wp + 8);
  run_constants c;
  c.inv_two_pi = long_real::div(long_real::exact(integer(1)), two_pi, wp);
  c.step_factor = long_real::pow(two_pi, 2 * t, wp);
  if (top != 0) {
    c.top_prefactor = prefactor_at(top, prec, c);
    c.top = top;
  }
  return c;
}

}  // namespace zeta

using zeta::make_plan;
using zeta::plan_t;

long_real::bound zeta_power_error_step(const long_real::bound& e, int32_t terms_bound, int32_t stride, int32_t df) {
  // J*^stride reaches 2^2200 at 64 threads, beyond the doubles' range, while
  // the factor itself is far below 1: its logarithm is split into a whole
  // exponent and a fraction in [0, 1). The logarithm is good to about 1e-12
  // here; the margin of 1e-9 keeps the factor an upper bound.
  const double log2_factor = stride * std::log2(static_cast<double>(terms_bound)) - df;
  const double whole = std::floor(log2_factor);
  const long_real::bound factor =
      long_real::ldexp(long_real::bound(std::exp2(log2_factor - whole) * (1 + 1e-9)), static_cast<int64_t>(whole));
  return e * factor + long_real::bound(1.0);
}

std::vector<zeta_point> zeta_plan(int32_t upper) { return make_plan(upper).at; }

int32_t zeta_values_computed(int32_t lower, int32_t upper) {
  const int32_t lo = std::max(lower + (lower % 2), zeta_min_index);
  const int32_t hi = upper - (upper % 2);
  return lo <= hi ? (hi - lo) / 2 + 1 : 0;
}

std::function<double(int32_t position)> zeta_cost_model(int32_t lower, int32_t upper) {
  // The text of a value of b bits costs about 0.075 b^2 (as for the tangent
  // method); computing it, its two long products and its sum of powers, about
  // 0.55 times the text of F(n) bits: measured with this library on 2..4000 and
  // 2..10000, where the computation takes 0.55 to 0.6 of the time of the texts.
  // The values are computed from the top down before the first is written.
  const plan_t plan = make_plan(upper);
  const int32_t computed = zeta_values_computed(lower, upper);
  const int32_t hi = upper - (upper % 2);
  auto cost = std::make_shared<std::vector<double>>(static_cast<size_t>(computed + upper / 2) + 1, 0.0);
  double sum = 0;
  for (int32_t p = 1; p <= computed; ++p) {
    const double f = plan(hi - 2 * (p - 1)).precision;
    sum += 0.55 * 0.075 * f * f;
    (*cost)[static_cast<size_t>(p)] = sum;
  }
  for (int32_t n = 2; n <= upper; n += 2) {
    if (n >= lower && n >= zeta_min_index) {
      const double b = plan(n).numerator_bits;
      sum += 0.075 * b * b + 1;
    }
    (*cost)[static_cast<size_t>(computed + n / 2)] = sum;
  }
  return [cost, computed, upper](int32_t position) {
    const int32_t p = std::clamp(position, 0, computed + upper);
    return (*cost)[static_cast<size_t>(p <= computed ? p : computed + (p - computed) / 2)];
  };
}

run_result run_zeta_table(int32_t lower, int32_t upper, const run_ports& ports, int32_t threads,
                          std::vector<zeta_value_trace>* trace) {
  return run_table([&] { return make_zeta_source(lower, upper, threads, trace); }, ports);
}

}  // namespace bz
