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
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bernoulli_mod_p.h"
#include "long_real.h"
#include "mp/mp_prime.h"
#include "table_run_clock.h"
#include "zeta_value.h"

namespace bz {

void (*zeta_fault_hook)(int32_t n, int32_t j, mp_int& power) = nullptr;
void (*zeta_numerator_hook)(int32_t n, mp_int& numerator) = nullptr;

namespace {

using lr::integer;
using lr::real;

int32_t bit_length(int32_t x) {
  int32_t b = 0;
  while (x > 0) {
    ++b;
    x >>= 1;
  }
  return b;
}

// Primes up to limit by a sieve.
std::vector<uint32_t> primes_to(int32_t limit) {
  std::vector<char> composite(static_cast<size_t>(std::max(limit, 1)) + 1, 0);
  std::vector<uint32_t> primes;
  for (int64_t i = 2; i <= limit; ++i) {
    if (composite[i]) continue;
    primes.push_back(static_cast<uint32_t>(i));
    for (int64_t k = i * i; k <= limit; k += i) composite[k] = 1;
  }
  return primes;
}

// The primes p with p - 1 | n, ascending.
std::vector<uint32_t> staudt_primes(int32_t n) {
  std::vector<uint32_t> ps;
  for (int32_t d = 1; d * d <= n; ++d) {
    if (n % d != 0) continue;
    for (const int32_t e : {d, n / d}) {
      const uint32_t p = static_cast<uint32_t>(e) + 1;
      if (is_prime32(p) && std::find(ps.begin(), ps.end(), p) == ps.end()) ps.push_back(p);
    }
  }
  std::sort(ps.begin(), ps.end());
  return ps;
}

[[noreturn]] void fault(int32_t n, const std::string& what) {
  throw internal_error("internal error: B(" + std::to_string(n) + ") " + what);
}

// ---- The plan ---------------------------------------------------------------------

struct plan_t {
  std::vector<zeta_point> at;  // by n / 2
  const zeta_point& operator()(int32_t n) const { return at[static_cast<size_t>(n / 2)]; }
};

plan_t make_plan(int32_t upper) {
  plan_t plan;
  const int32_t top = std::max(upper, zeta_min_index);
  plan.at.assign(static_cast<size_t>(top / 2) + 1, zeta_point{0, 0, 1});
  std::vector<double> log_d(static_cast<size_t>(top / 2) + 1, 0.0);
  for (const uint32_t p : primes_to(top + 1))
    for (int64_t n = p - 1; n <= top; n += p - 1)
      if (n % 2 == 0) log_d[static_cast<size_t>(n / 2)] += std::log2(static_cast<double>(p));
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

// ---- The constants of a run ----------------------------------------------------

struct run_constants {
  real inv_two_pi;   // 1 / (2 pi)
  real step_factor;  // (2 pi)^(2 t)
  int32_t top = 0;   // when not 0: the prefactor at this index is top_prefactor
  real top_prefactor;
};

// The prefactor 2 n! / (2 pi)^n from scratch.
real prefactor_at(int32_t n, int32_t prec, const run_constants& c) {
  const int32_t wp = prec + 24;
  real pf = lr::mul(lr::factorial_range(1, n, wp), lr::pow(c.inv_two_pi, n, wp), prec);
  pf.e += 1;
  return pf;
}

// The constants for t threads; with top != 0 also the prefactor at top to
// prec bits (for a single descent, whose starting powers take every thread
// while this runs).
run_constants make_constants(int32_t precision, int32_t t, int32_t top, int32_t prec) {
  const int32_t wp = precision + 64;
  const real two_pi = lr::mul_word(lr::pi(wp + 8), 2, wp + 8);
  run_constants c;
  c.inv_two_pi = lr::div(lr::exact(integer(1)), two_pi, wp);
  c.step_factor = lr::pow(two_pi, 2 * t, wp);
  if (top != 0) {
    c.top_prefactor = prefactor_at(top, prec, c);
    c.top = top;
  }
  return c;
}

// ---- One thread's descent --------------------------------------------------------

struct descent_result {
  std::vector<zeta_value_trace> trace;
};

// Runs work(h) for h = 0..helpers-1, on helpers threads; rethrows the first error.
template <class F>
void on_threads(int32_t helpers, const F& work) {
  if (helpers <= 1) {
    work(0);
    return;
  }
  std::vector<std::thread> pool;
  std::vector<std::exception_ptr> errors(static_cast<size_t>(helpers));
  for (int32_t h = 1; h < helpers; ++h)
    pool.emplace_back([&, h] {
      try {
        work(h);
      } catch (...) {
        errors[static_cast<size_t>(h)] = std::current_exception();
      }
    });
  try {
    work(0);
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& th : pool) th.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// x_j ~ 2^F / j^n for the odd j from 3 to jmax, each within err[j] units of
// the true value; returns the largest err[j].
//  - A prime p: from the exact power p^n, cut to the bits the quotient needs,
//    when its squarings cost less, else from the long real (1/p)^n to the bits
//    the quotient has (p near J, where the quotient is short); within 1 unit,
//    or the real's bound (about 2).
//  - j = a b (a the smallest prime factor): floor(x_a' x_b' / 2^(F - s)) with
//    x_a, x_b cut by s_a, s_b bits, so that each cut changes the product by
//    less than half a unit: err[j] = err[a] + err[b] + 2 (x_a, x_b < 2^F).
// The primes are spread over `helpers` threads, then the composites by their
// number of prime factors, each kind after the one before.
double initial_powers(int32_t n, int32_t f, int32_t jmax, std::vector<integer>& x, int32_t helpers) {
  x.assign(static_cast<size_t>(jmax / 2) + 1, integer());
  std::vector<double> err(x.size(), 0.0);
  std::vector<int32_t> spf(static_cast<size_t>(jmax) + 1, 0), omega(static_cast<size_t>(jmax) + 1, 0);
  for (int32_t i = 2; i <= jmax; ++i)
    if (spf[i] == 0)
      for (int32_t k = i; k <= jmax; k += i)
        if (spf[k] == 0) spf[k] = i;
  int32_t most = 1;
  for (int32_t j = 2; j <= jmax; ++j) {
    omega[j] = j == spf[j] ? 1 : omega[j / spf[j]] + 1;
    most = std::max(most, omega[j]);
  }
  auto prime_power = [&](int32_t p) {
    integer& out = x[static_cast<size_t>(p / 2)];
    const double d = n * std::log2(static_cast<double>(p));
    if (d > f + 2.0) {  // p^-n 2^F < 1/4
      err[static_cast<size_t>(p / 2)] = 1;
      return;
    }
    // Costs in products of the lengths at hand (a product of k bits ~ k^1.5):
    // the exact power's squarings, then a quotient of mp_bits bits by the
    // divisor's leading mp_bits + 64 bits; or log2 n products of mp_bits bits.
    const double mp_bits = f - d;
    const double divisor = std::min(d, mp_bits + 64);
    const double exact_cost = 1.5 * std::pow(d / 2, 1.5) + 3 * (mp_bits / divisor + 1) * std::pow(divisor, 1.5);
    const double real_cost = 1.5 * std::log2(static_cast<double>(n)) * std::pow(mp_bits + 64, 1.5);
    if (exact_cost <= real_cost) {
      // floor(2^(F-s) / floor(p^n / 2^s)) with s cutting p^n to mp_bits + 64
      // bits lies above 2^F / p^n by less than 2^-60 and below it by less
      // than one unit: within 1 of it either way.
      integer one, power;
      mp_set_power(power.raw(), p, n);
      const int32_t cut = std::max(0, mp_bitsize(power.raw()) - (static_cast<int32_t>(mp_bits) + 64));
      mp_shr(power.raw(), cut, power.raw());
      mp_2expt(one.raw(), f - cut);
      mp_div(one.raw(), power.raw(), out.raw());
      err[static_cast<size_t>(p / 2)] = 1;
    } else {
      const int32_t prec = static_cast<int32_t>(mp_bits) + 2 * bit_length(n) + 16;
      const real u = lr::div_word(lr::exact(integer(1)), static_cast<uint32_t>(p), prec);
      lr::bound e;
      out = lr::to_fixed(lr::pow(u, n, prec), f, e);
      err[static_cast<size_t>(p / 2)] = e.to_double() + 1;
    }
  };
  auto product = [&](int32_t j) {
    const int32_t a = spf[j], b = j / a;
    const integer& xa = x[static_cast<size_t>(a / 2)];
    const integer& xb = x[static_cast<size_t>(b / 2)];
    integer& out = x[static_cast<size_t>(j / 2)];
    err[static_cast<size_t>(j / 2)] = err[static_cast<size_t>(a / 2)] + err[static_cast<size_t>(b / 2)] + 2;
    const int32_t ba = mp_bitsize(xa.raw()), bb = mp_bitsize(xb.raw());
    const int32_t sa = std::max(0, f - bb - 1), sb = std::max(0, f - ba - 1);
    const int32_t back = f - sa - sb;
    if (ba == 0 || bb == 0 || back < 0) {
      out = integer();
      return;
    }
    integer ta, tb;
    mp_shr(xa.raw(), sa, ta.raw());
    mp_shr(xb.raw(), sb, tb.raw());
    // Near the top of the range the product may not fit: mul_shr cuts it
    // into parts, each truncated (one unit more per part).
    const int32_t leaves = lr::mul_shr(ta, tb, back, out);
    err[static_cast<size_t>(j / 2)] += leaves - 1;
  };
  for (int32_t kind = 1; kind <= most; ++kind) {
    std::vector<int32_t> todo;
    for (int32_t j = 3; j <= jmax; j += 2)
      if (omega[j] == kind) todo.push_back(j);
    on_threads(helpers, [&](int32_t h) {
      for (size_t i = static_cast<size_t>(h); i < todo.size(); i += static_cast<size_t>(helpers))
        kind == 1 ? prime_power(todo[i]) : product(todo[i]);
    });
  }
  double worst = 1;
  for (const double e : err) worst = std::max(worst, e);
  return worst;
}

// Computes N(n) for n = top, top - stride, ... >= bottom into values[n / 2].
// The constants come from a thread of their own; the starting powers, which
// do not need them, are formed meanwhile.
void descend(int32_t top, int32_t bottom, int32_t t, const plan_t& plan,
             const std::shared_future<run_constants>& constants, std::vector<integer>& values,
             std::vector<zeta_value_trace>& trace, int32_t init_helpers) {
  const int32_t stride = 2 * t;
  std::vector<integer> x;
  // The error bound of every power, in units of 2^-F.
  lr::bound e_pow(initial_powers(top, plan(top).precision, plan(top).terms_bound, x, init_helpers));
  const run_constants& c = constants.get();
  real pf;
  real step = c.step_factor;
  integer s, z, zt, md, mdt, a;
  for (int32_t n = top; n >= bottom; n -= stride) {
    const zeta_point& at = plan(n);
    const int32_t f = at.precision;
    const int32_t prec = f + 32;
    if (n == top) {
      pf = c.top == n ? c.top_prefactor : prefactor_at(n, prec, c);
    } else {
      // pf(n) = pf(n + stride) (2 pi)^stride / ((n + 1) ... (n + stride)), with
      // the factor cut to the precision at hand (it shrinks as n does).
      if (mp_bitsize(step.m.raw()) > prec + 8) step = lr::mul_word(step, 1, prec + 8);
      pf = lr::mul(pf, step, prec);
      uint64_t w = 1;
      for (int32_t i = 1; i <= stride; ++i) {
        if (w * static_cast<uint64_t>(n + i) >= (uint64_t{1} << 31)) {
          pf = lr::div_word(pf, static_cast<uint32_t>(w), prec);
          w = 1;
        }
        w *= static_cast<uint64_t>(n + i);
      }
      pf = lr::div_word(pf, static_cast<uint32_t>(w), prec);
      // The powers above J*(n) are dropped; the others step from n + stride
      // by j^stride and the shift by dF (in the loop of the sum below).
      for (size_t i = static_cast<size_t>(at.terms_bound / 2) + 1; i < x.size(); ++i) x[i] = integer();
      x.resize(static_cast<size_t>(at.terms_bound / 2) + 1);
      e_pow = e_pow * lr::bound(std::pow(static_cast<double>(at.terms_bound), stride) *
                                std::ldexp(1.0, -(plan(n + stride).precision - f))) +
              lr::bound(1.0);
    }
    const int32_t df = n == top ? 0 : plan(n + stride).precision - f;
    // S 2^F = 2^F + the powers, smallest first so that the partial sums stay
    // short; each power is stepped just before it is added.
    mp_zero(s.raw());
    mp_grow(s.raw(), static_cast<uint16_t>(f / DIGIT_BIT + 2));
    int32_t count = 0;
    for (int32_t j = at.terms_bound; j >= 3; j -= 2) {
      mp_int& xj = x[static_cast<size_t>(j / 2)].raw();
      if (n != top) {
        int32_t left = stride;
        while (left > 0) {
          uint64_t w = 1;
          int32_t k = 0;
          while (k < left && w * static_cast<uint64_t>(j) < (uint64_t{1} << 31)) {
            w *= static_cast<uint64_t>(j);
            ++k;
          }
          mp_mul_d(xj, static_cast<mp_digit>(w), xj);
          left -= k;
        }
        mp_shr(xj, df, xj);
      }
      if (zeta_fault_hook != nullptr) zeta_fault_hook(n, j, xj);
      mp_add(s.raw(), xj, s.raw());
      ++count;
    }
    mp_setbit(s.raw(), f);
    const lr::bound e_s = lr::bound(count) * e_pow + lr::bound(1.0);
    // Z = S / (1 - 2^-n) = sum of S / 2^(kn).
    mp_copy(s.raw(), z.raw());
    int32_t k = 0;
    for (int64_t sh = n; sh <= f; sh += n) {
      mp_shr(s.raw(), static_cast<int32_t>(sh), zt.raw());
      mp_add(z.raw(), zt.raw(), z.raw());
      ++k;
    }
    const lr::bound e_z = lr::bound(1.07) * e_s + lr::bound(k + 3.0);
    // A 2^16 = D m Z 2^(e + 16 - F).
    integer den(1);
    for (const uint32_t p : staudt_primes(n)) mp_mul_d(den.raw(), p, den.raw());
    md = pf.m;
    int64_t md_e = pf.e;
    lr::bound md_rel = pf.rel;
    const int32_t room = lr::kFitBits - 64 - mp_bitsize(den.raw());
    if (mp_bitsize(md.raw()) > room) {  // only near the top of the range
      const int32_t cut = mp_bitsize(md.raw()) - room;
      mp_shr(md.raw(), cut, md.raw());
      md_e += cut;
      md_rel = md_rel + lr::bound::pow2(1 - mp_bitsize(md.raw()));
    }
    mp_mul(md.raw(), den.raw(), md.raw());
    const int64_t drop = int64_t{f} - 16 - md_e;
    // Z 2^F = 2^F + z' with z' < 2^(F - 1.58 n): D m Z = D m + D m z' 2^-F, the
    // long product only over the bits of z'. Two truncations: one unit each.
    // The product D m z' 2^-drop needs D m only to the bits that reach a unit:
    // cutting `cut` bits off it changes the product by less than
    // 2^(cut + bits(z') - drop) <= 1/2 unit (one unit more).
    mp_mod_2d(z.raw(), f, z.raw());
    const int64_t cut = std::max<int64_t>(0, std::min<int64_t>(drop - mp_bitsize(z.raw()) - 1, mp_bitsize(md.raw())));
    mp_shr(md.raw(), static_cast<int32_t>(cut), mdt.raw());
    int32_t leaves = lr::mul_shr(mdt, z, static_cast<int32_t>(drop - cut), a) + 2;
    if (drop - f >= 0)
      mp_shr(md.raw(), static_cast<int32_t>(drop - f), md.raw());
    else
      mp_shl(md.raw(), static_cast<int32_t>(f - drop), md.raw());
    mp_add(a.raw(), md.raw(), a.raw());
    // A < 2^(bits - 16); the error bound of part 5 above.
    const int64_t a_bits = mp_bitsize(a.raw()) - 16;
    const lr::bound total =
        lr::ldexp(md_rel + (lr::bound(1.0) + md_rel) * lr::ldexp(e_z, -f), a_bits) * lr::bound(1.01) +
        lr::ldexp(lr::bound(leaves), -16);
    const double bound = total.to_double();
    if (!(bound < 0.25)) fault(n, "exceeds the error bound of the zeta method");
    integer& num = values[static_cast<size_t>(n / 2)];
    mp_add_d(a.raw(), 1u << 15, num.raw());
    mp_shr(num.raw(), 16, num.raw());
    integer back;
    mp_shl(num.raw(), 16, back.raw());
    mp_sub(a.raw(), back.raw(), back.raw());
    const double distance = std::fabs(static_cast<double>(mp_get_int(back.raw()))) / 65536.0;
    if (back.raw().used > 1 || distance > bound)
      fault(n, "lies farther from an integer than the error bound of the zeta method allows");
    if (mp_bitsize(num.raw()) > at.numerator_bits) fault(n, "is longer than its bound");
    if (n % 4 == 0) mp_chs(num.raw(), num.raw());
    trace.push_back({n, bound, distance});
  }
}

// ---- The run ---------------------------------------------------------------------

struct value_text {
  std::string num, den;
  std::exception_ptr error;
  bool ready = false;
};

}  // namespace

std::vector<zeta_point> zeta_plan(int32_t upper) { return make_plan(upper).at; }

std::function<double(int32_t n)> zeta_cost_model(int32_t lower, int32_t upper) {
  // The text of a value of b bits costs about 0.075 b^2 (as for the tangent
  // method); computing it, its two long products and its sum of powers, about
  // 0.55 times the text of F(n) bits: measured with this library on 2..4000 and
  // 2..10000, where the computation takes 0.55 to 0.6 of the time of the texts.
  // Everything is computed before the first value is written.
  const plan_t plan = make_plan(upper);
  const int32_t lo = std::max(lower + (lower % 2), zeta_min_index);
  double compute = 0;
  for (int32_t n = lo; n <= upper; n += 2) {
    const double f = plan(n).precision;
    compute += 0.55 * 0.075 * f * f;
  }
  auto cum = std::make_shared<std::vector<double>>(static_cast<size_t>(upper / 2) + 1, compute);
  double text = compute;
  for (int32_t n = 2; n <= upper; n += 2) {
    if (n >= lower && n >= zeta_min_index) {
      const double b = plan(n).numerator_bits;
      text += 0.075 * b * b + 1;
    }
    (*cum)[static_cast<size_t>(n / 2)] = text;
  }
  return [cum, upper](int32_t n) { return (*cum)[static_cast<size_t>(std::clamp(n, 0, upper) / 2)]; };
}

run_result run_zeta_table(int32_t lower, int32_t upper, const run_ports& ports, int32_t threads,
                          std::vector<zeta_value_trace>* trace) {
  table_run_clock clock(ports);
  ports.report.clear();
  threads = std::max(threads, 1);

  const int32_t first = std::max(lower + (lower % 2), 2);
  const int32_t last = upper - (upper % 2);
  const int32_t zeta_first = std::max(first, zeta_min_index);
  std::vector<integer> values(static_cast<size_t>(std::max(last, 0) / 2) + 1);
  op_counts counts;
  const plan_t plan = make_plan(std::max(last, zeta_min_index));

  // The modular check: B(n) mod p for every value to be written, on a thread
  // of its own while the values are computed.
  const int32_t count = first <= last ? (last - first) / 2 + 1 : 0;
  const int32_t m = last / 2;
  // Voronoi's congruence costs p / 2 powers of about 17 products each per
  // value, the table m^2 / 2 steps for all; the table takes the largest word
  // prime that serves (the strongest check), the congruence one above 2^16.
  const uint32_t small_p = check_prime(last, 65537);
  const bool by_table = static_cast<double>(count) * small_p * 8.5 > 0.5 * m * m;
  const uint32_t p = by_table ? large_check_prime(last) : small_p;
  std::vector<uint32_t> expected(static_cast<size_t>(m) + 1, 0);
  std::exception_ptr check_error;
  std::thread checker([&] {
    try {
      if (count == 0) return;
      if (by_table) {
        expected = bernoulli_table_mod_p(m, p);
      } else {
        for (int32_t n = first; n <= last; n += 2) expected[static_cast<size_t>(n / 2)] = bernoulli_mod_p(n, p);
      }
    } catch (...) {
      check_error = std::current_exception();
    }
  });
  struct joiner {
    std::thread& th;
    ~joiner() {
      if (th.joinable()) th.join();
    }
  } join_checker{checker};

  // The values below the zeta method's first index, from tangent numbers.
  if (first < zeta_min_index && first <= last) {
    std::vector<mp_int> t;
    op_counts unused;
    tangent_numbers(zeta_min_index / 2 - 1, t, [](int32_t) {}, unused);
    integer den;
    for (int32_t n = first; n < zeta_min_index && n <= last; n += 2)
      bernoulli_from_tangent(n / 2, t[static_cast<size_t>(n / 2)], values[static_cast<size_t>(n / 2)].raw(),
                             den.raw(), counts);
    for (mp_int& v : t) mp_clear(v);
    counts.reductions = 0;
  }

  // The values from zeta_first to last, downward, by `classes` threads.
  std::vector<std::vector<zeta_value_trace>> traces;
  if (zeta_first <= last && zeta_range_by_values(zeta_first, last)) {
    // Value by value through the Euler product (zeta_value.h): one
    // multiplication and one addition per prime, two long products.
    traces.resize(1);
    for (int32_t n = zeta_first; n <= last; n += 2) {
      zeta_value_trace tr;
      values[static_cast<size_t>(n / 2)] = zeta_numerator_by_euler(n, threads, &tr);
      traces[0].push_back(tr);
      const int32_t primes = euler_plan(n).primes;
      counts.multiplications += primes + 2;
      counts.additions += primes;
    }
  } else if (zeta_first <= last) {
    const int32_t zcount = (last - zeta_first) / 2 + 1;
    const int32_t classes = std::min(threads, zcount);
    const std::shared_future<run_constants> c =
        std::async(std::launch::async, make_constants, plan(last).precision, classes, classes == 1 ? last : 0,
                   plan(last).precision + 32)
            .share();
    traces.resize(static_cast<size_t>(classes));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(classes));
    std::vector<std::thread> pool;
    auto run_class = [&](int32_t k) {
      try {
        descend(last - 2 * k, zeta_first, classes, plan, c, values, traces[static_cast<size_t>(k)],
                classes == 1 ? threads : 1);
      } catch (...) {
        errors[static_cast<size_t>(k)] = std::current_exception();
      }
    };
    for (int32_t k = 1; k < classes; ++k) pool.emplace_back(run_class, k);
    run_class(0);
    for (std::thread& th : pool) th.join();
    for (const std::exception_ptr& e : errors)
      if (e) std::rethrow_exception(e);
    for (int32_t n = zeta_first; n <= last; n += 2) {
      const int64_t terms = (plan(n).terms_bound - 1) / 2;
      counts.multiplications += static_cast<int32_t>(terms + 2);
      counts.additions += static_cast<int32_t>(terms);
    }
  }
  if (trace != nullptr) {
    trace->clear();
    for (const auto& tr : traces) trace->insert(trace->end(), tr.begin(), tr.end());
    std::sort(trace->begin(), trace->end(),
              [](const zeta_value_trace& x, const zeta_value_trace& y) { return x.n < y.n; });
  }
  checker.join();
  if (check_error) std::rethrow_exception(check_error);

  // Check and write in ascending order; the checks and the texts run on every
  // thread, the writing on this one.
  std::vector<value_text> out(static_cast<size_t>(count));
  std::mutex mu;
  std::condition_variable cv;
  size_t next_task = 0, written = 0;
  bool stop = false;
  const size_t window = static_cast<size_t>(4 * threads + 4);
  auto convert = [&](size_t i) {
    value_text r;
    const int32_t n = first + 2 * static_cast<int32_t>(i);
    try {
      integer& num = values[static_cast<size_t>(n / 2)];
      if (zeta_numerator_hook != nullptr) zeta_numerator_hook(n, num.raw());
      integer den(1);
      const std::vector<uint32_t> primes = staudt_primes(n);
      for (const uint32_t q : primes) mp_mul_d(den.raw(), q, den.raw());
      for (const uint32_t q : primes) {
        mp_digit rem = 0;
        mp_div_d(num.raw(), q, nullptr, rem);
        if (rem == 0)
          fault(n, "does not reduce to the denominator " + mp_decimal(den.raw()) +
                       ": its numerator is divisible by " + std::to_string(q));
      }
      mp_digit rem = 0;
      mp_div_d(num.raw(), p, nullptr, rem);
      const uint32_t got = signed_residue(rem, num.sign() < 0, p);
      mp_div_d(den.raw(), p, nullptr, rem);
      const uint32_t want = mul_mod(expected[static_cast<size_t>(n / 2)], rem, p);
      if (got != want)
        fault(n, "fails the check modulo " + std::to_string(p) + ": numerator " + std::to_string(got) +
                     ", expected " + std::to_string(want));
      r.num = mp_decimal(num.raw());
      r.den = mp_decimal(den.raw());
      num = integer();
    } catch (...) {
      r.error = std::current_exception();
    }
    r.ready = true;
    return r;
  };
  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      cv.wait(lock, [&] { return stop || (next_task < out.size() && next_task < written + window); });
      if (stop) return;
      const size_t i = next_task++;
      lock.unlock();
      value_text r = convert(i);
      lock.lock();
      out[i] = std::move(r);
      cv.notify_all();
    }
  };
  std::vector<std::thread> pool;
  struct stopper {
    std::mutex& mu;
    std::condition_variable& cv;
    bool& stop;
    std::vector<std::thread>& pool;
    ~stopper() {
      {
        std::lock_guard<std::mutex> hold(mu);
        stop = true;
      }
      cv.notify_all();
      for (std::thread& th : pool) th.join();
    }
  } stop_workers{mu, cv, stop, pool};
  if (count > 1)
    for (int32_t k = 1; k < threads; ++k) pool.emplace_back(worker);

  int32_t progress_n = 2;
  for (size_t i = 0; i < out.size(); ++i) {
    const int32_t n = first + 2 * static_cast<int32_t>(i);
    value_text v;
    {
      std::unique_lock<std::mutex> lock(mu);
      while (!out[i].ready) {
        if (next_task < out.size() && next_task < written + window) {
          const size_t task = next_task++;
          lock.unlock();
          value_text r = convert(task);
          lock.lock();
          out[task] = std::move(r);
          cv.notify_all();
        } else {
          cv.wait(lock);
        }
      }
      v = std::move(out[i]);
      out[i] = value_text{};
      written = i + 1;
      cv.notify_all();
    }
    if (v.error) std::rethrow_exception(v.error);
    for (; progress_n < n; progress_n += 2) clock.progress(progress_n);
    counts.reductions += 1;
    if (ports.values != nullptr) ports.values->reported_value(n, v.num, v.den);
    for (const std::string& line : index_block(n, v.num, v.den)) ports.report.append_line(line);
    clock.progress(n);
    progress_n = n + 2;
  }
  for (; progress_n <= upper; progress_n += 2) clock.progress(progress_n);

  ports.progress.run_ended();
  return clock.finish(counts, false);
}

}  // namespace bz
