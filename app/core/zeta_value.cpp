// One Bernoulli number by the Euler product of the zeta function.
//
// THE VALUE. For even n >= 4 with D = D(n) and N = D B(n),
//   |N| = D 2 n! zeta(n) / (2 pi)^n,   1 / zeta(n) = prod over all primes p of (1 - p^-n),
// and the sign of B(n) is (-1)^(n/2 + 1). Here |N| is computed as the long real
//   A = (D 2 n!) / ((2 pi)^n E),  E = prod over the primes p <= P of (1 - p^-n),
// with one division, and N is the integer nearest to A.
//
// THE PLAN (euler_plan). L bounds the bits of |N| from above, as for the
// descent: log2 |N| <= log2 D + 1 + log2 n! - n log2(2 pi) + log2 zeta(4), in
// doubles, plus three bits of margin. The working precision is
// F = L + g, g = 2 bitlength(n) + 24, and P is the smallest J >= 3 with
// (n - 1) log2 J + log2(n - 1) >= F + 2.
//
// THE PRODUCT. E is formed in fixed point with F fractional bits from its
// complement: c = 1 - E, held as an integer C ~ c 2^F. Each prime gives
// x_p ~ p^-n 2^F; a factor enters as (1 - c)(1 - x) = 1 - (c + x - c x), the
// product c x truncated by mul_shr after cutting the operands' bits below its
// last unit. Only 2^F / p^n's F - n log2 p leading bits are formed: p^-n is a
// long real of that many bits plus bitlength(n) + 12 guard bits, either
//  - from 1/p by left-to-right binary powering: squares and divisions by the
//    word p, or
//  - from the exact power p^k while it has fewer bits than the precision,
//    then squares and products by the word p as long reals, and one
//    reciprocal (long_real.h) at the end,
// whichever costs fewer squares of that length. A prime with n log2 p > F + 1
// gives x_p = 0 (its p^-n 2^F is below 1/2). The primes are handed out one by
// one, descending (so that each thread's C grows late), to the threads, each
// of which multiplies its own factors into its own C; pi^n and n! are tasks
// of the same queue, the largest first.
//
// THE ERROR BOUND, in units of 2^-F unless said otherwise; each part is a
// bound (long_real.h), and the sum is checked at run time.
//  1. A power: x_p within e_p = rel_p p^-n 2^F + 1 of p^-n 2^F (to_fixed), where
//     rel_p is the long real's bound of its roundings; 2^-n 2^F is exact.
//  2. A factor: with c, x in [0, 1] within d_c and d_x of the true ones,
//     c + x - c x is within d_c (1 - x) + d_x (1 - c) + d_c d_x 2^-F plus the
//     truncated product's `leaves` units: at most d_c + d_x + leaves + 1 while
//     d_c d_x < 2^F. The same for combining two threads' C. So C is within
//     d_C = sum e_p + sum (leaves + 1) of (1 - E) 2^F.
//  3. The primes above P: prod over p > P of (1 - p^-n) lies in [1 - t, 1]
//     with t <= sum over j > P of j^-n <= P^(1-n) / (n - 1) <= 2^-(F + 2), so
//     1/zeta(n) = E (1 - theta), 0 <= theta <= 2^-(F+2). With E~ = 1 - C 2^-F
//     >= 1/2 the real E~ has rel_E = (d_C + 1/2) 2^-F / (1/2) (both errors
//     over a lower bound of E~).
//  4. pi, pi^n, n!, D, the product and the quotient are long reals whose
//     bounds follow every rounding (long_real.h); A's rel is theirs and rel_E.
//  5. A is cut to 16 fractional bits: |A - |N|| <= rel_A A + 2^-16 (to_fixed).
// The bound must lie below 1/4 (about rel_E 2^L ~ d_C 2^-g: far below), and A
// within it of its nearest integer; either failing is an internal error,
// never a value.
//
// THE CHOICE between this and the descent, for a range of k values, is made
// in zeta_range_by_values: the descent first forms 2^F / j^n for every odd
// j <= J at its top index (the primes, then every composite as a product) and
// then steps every power down by a word product per value; the Euler product
// forms the primes' powers only, but for each value anew. Measured on one
// thread with this library (processor seconds, B(N) alone by the descent and
// by the Euler product): see zeta_range_by_values.
#include "zeta_value.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "long_real.h"
#include "mp/mp_prime.h"
#include "parallel.h"
#include "zeta_parts.h"
#include "staudt_clausen.h"
#include "tangent_table.h"

namespace bz {

void (*euler_fault_hook)(int32_t n, uint32_t p, mp_int& power) = nullptr;

namespace {

using long_real::integer;
using long_real::real;

int32_t bits(const integer& x) { return mp_bitsize(x.raw()); }

// Odd primes up to limit, descending.
std::vector<uint32_t> odd_primes_down(uint32_t limit) {
  std::vector<char> composite(static_cast<size_t>(limit) + 1, 0);
  std::vector<uint32_t> ps;
  for (uint64_t i = 3; i <= limit; i += 2) {
    if (composite[i]) continue;
    ps.push_back(static_cast<uint32_t>(i));
    for (uint64_t k = i * i; k <= limit; k += 2 * i) composite[k] = 1;
  }
  std::reverse(ps.begin(), ps.end());
  return ps;
}

[[noreturn]] void fault(int32_t n, const std::string& what) {
  throw internal_error("internal error: B(" + std::to_string(n) + ") " + what);
}

// ---- The plan ---------------------------------------------------------------------

struct plan_t {
  int32_t l = 0, f = 0;
  uint32_t largest = 0;
};

plan_t make_plan(int32_t n) {
  double log_d = 0;
  for (const uint32_t p : staudt_primes(n)) log_d += std::log2(static_cast<double>(p));
  const double log2_zeta4 = std::log2(M_PI * M_PI * M_PI * M_PI / 90);
  const double x = log_d + 1 + std::lgamma(n + 1.0) / std::log(2.0) - n * std::log2(2 * M_PI) + log2_zeta4;
  plan_t plan;
  plan.l = static_cast<int32_t>(std::floor(x + 1e-9 * std::fabs(x))) + 3;
  plan.f = plan.l + 2 * zeta::bit_length(n) + 24;
  const double need = plan.f + 2 - std::log2(n - 1.0);
  int64_t j = static_cast<int64_t>(std::ceil(std::exp2(need / (n - 1))));
  j = std::max<int64_t>(j, 3);
  while ((n - 1) * std::log2(static_cast<double>(j)) < need) ++j;
  plan.largest = static_cast<uint32_t>(j);
  return plan;
}

// ---- One power ----------------------------------------------------------------------

// p^-n as a long real of prec bits, by the cheaper of the two ways above.
real inverse_power(uint32_t p, int32_t n, int32_t prec) {
  const int32_t top = zeta::bit_length(n) - 1;
  // Squares of full length: the real way takes one per bit below the top;
  // the exact way only those after p^k passes prec bits, plus a reciprocal
  // (about four squares) and the exact squares (about one and a half).
  const double lp = std::log2(static_cast<double>(p));
  int32_t after = 0;
  for (int32_t bit = top - 1; bit >= 0; --bit)
    if (static_cast<double>(n >> bit) * lp > prec) ++after;
  if (after + 6 < top) {
    integer x(static_cast<int64_t>(p)), t;
    real r;
    bool exact = true;
    for (int32_t bit = top - 1; bit >= 0; --bit) {
      if (exact) {
        mp_sqr(x.raw(), t.raw());
        if ((n >> bit) & 1) mp_mul_d(t.raw(), p, t.raw());
        if (bits(t) > prec) {
          r = long_real::mul_word(long_real::exact(t), 1, prec);
          exact = false;
        } else {
          std::swap(x, t);
        }
      } else {
        r = long_real::mul(r, r, prec);
        if ((n >> bit) & 1) r = long_real::mul_word(r, p, prec);
      }
    }
    if (exact) r = long_real::exact(x);
    return long_real::recip(r, prec);
  }
  real r = long_real::div_word(long_real::exact(integer(1)), p, prec);
  for (int32_t bit = top - 1; bit >= 0; --bit) {
    r = long_real::mul(r, r, prec);
    if ((n >> bit) & 1) r = long_real::div_word(r, p, prec);
  }
  return r;
}

// ---- The product ----------------------------------------------------------------------

// 1 - c with c = C 2^-F within err units.
struct complement {
  integer c;
  long_real::bound err;
};

// c := c + x - c x for x = X 2^-F within ex units (part 2 above).
void enter(complement& s, const integer& x, const long_real::bound& ex, int32_t f) {
  const int32_t bc = bits(s.c), bx = bits(x);
  integer prod;
  int32_t leaves = 1;
  if (bc != 0 && bx != 0 && bc + bx > f) {
    // Cut the bits of each operand that reach no unit of the product.
    const int32_t ca = std::max(0, f - bx - 1), cb = std::max(0, f - bc - 1);
    integer tc, tx;
    mp_shr(s.c.raw(), ca, tc.raw());
    mp_shr(x.raw(), cb, tx.raw());
    leaves = long_real::mul_shr(tc, tx, f - ca - cb, prod) + 1;
  }
  mp_add(s.c.raw(), x.raw(), s.c.raw());
  mp_sub(s.c.raw(), prod.raw(), s.c.raw());
  s.err = s.err + ex + long_real::bound(leaves + 1.0);
}

}  // namespace

euler_point euler_plan(int32_t n) {
  const plan_t plan = make_plan(n);
  euler_point r;
  r.numerator_bits = plan.l;
  r.precision = plan.f;
  r.prime_bound = plan.largest;
  const std::vector<uint32_t> ps = odd_primes_down(plan.largest);
  r.primes = static_cast<int32_t>(ps.size()) + 1;
  return r;
}

bool zeta_value_by_residues(int32_t n) {
  // Measured with callgrind (instructions of the whole command, one thread,
  // plain text), Euler product / hybrid: 4000: 49.5 M / 63.6 M, 8000:
  // 149 M / 142 M, 12000: 296 M / 253 M, 20000: 698 M / 513 M, 30000:
  // 1.43 G / 0.96 G; at 82618 the hybrid takes 0.61 of the Euler product's
  // processor time. Both split over the threads alike.
  constexpr int32_t hybrid_from = 8000;
  return n >= hybrid_from;
}

bool zeta_range_by_values(int32_t lower, int32_t upper) {
  const int32_t k = (upper - lower) / 2 + 1;
  if (k <= 1) return true;
  // Measured with callgrind (instructions of the whole command, one thread,
  // plain text): the Euler product of one value over the descent's cost for
  // that value alone, and one step of the descent over the same, at upper.
  // For one value the Euler product costs as much at N = 10 ... 300 and less
  // from 1000 on (0.67 at 10000, 0.46 at 60000); k values cost k times one,
  // the descent its start and k - 1 steps. The choice is by processor time,
  // not by the wall time of a thread count, so that the counts and the work
  // of a run do not depend on the threads (on t threads the descent repeats
  // its start in each of min(t, k) classes, which favours the Euler product).
  struct measured {
    int32_t n;
    double euler, step;
  };
  static constexpr measured at[] = {
      {3000, 0.86, 0.23}, {10000, 0.67, 0.073}, {30000, 0.50, 0.030}, {60000, 0.46, 0.021}, {82618, 0.43, 0.018}};
  double euler = at[0].euler, step = at[0].step;
  for (size_t i = 1; i < std::size(at); ++i) {
    if (upper <= at[i - 1].n) break;
    const double w = std::min(1.0, static_cast<double>(upper - at[i - 1].n) / (at[i].n - at[i - 1].n));
    euler = at[i - 1].euler + w * (at[i].euler - at[i - 1].euler);
    step = at[i - 1].step + w * (at[i].step - at[i - 1].step);
  }
  return k * euler <= 1 + (k - 1) * step;
}

namespace {

// A = D 2 n! / ((2 pi)^n E~) and the integer nearest to it, within the
// proven error bound, with the sign of B(n).
integer nearest_numerator(int32_t n, const plan_t& plan, const real& fact, const real& pi_n, const real& e,
                          int32_t wp, zeta_value_trace* trace) {
  integer den(1);
  for (const uint32_t q : staudt_primes(n)) mp_mul_d(den.raw(), q, den.raw());
  real num = long_real::mul(fact, long_real::exact(den), wp);
  num.e += 1;
  real below = long_real::mul(pi_n, e, wp);
  below.e += n;
  const real a_real = long_real::div(num, below, wp);
  long_real::bound err;
  const integer a = long_real::to_fixed(a_real, 16, err);
  const double bound = long_real::ldexp(err, -16).to_double();
  if (!(bound < 0.25)) fault(n, "exceeds the error bound of the zeta method");
  integer num_out, back;
  mp_add_d(a.raw(), 1u << 15, num_out.raw());
  mp_shr(num_out.raw(), 16, num_out.raw());
  mp_shl(num_out.raw(), 16, back.raw());
  mp_sub(a.raw(), back.raw(), back.raw());
  const double distance = std::fabs(static_cast<double>(mp_get_int(back.raw()))) / 65536.0;
  if (back.raw().used > 1 || distance > bound)
    fault(n, "lies farther from an integer than the error bound of the zeta method allows");
  if (bits(num_out) > plan.l) fault(n, "is longer than its bound");
  if (n % 4 == 0) mp_chs(num_out.raw(), num_out.raw());
  if (trace != nullptr) *trace = {n, bound, distance};
  return num_out;
}

}  // namespace

integer zeta_numerator_by_euler(int32_t n, int32_t threads, zeta_value_trace* trace) {
  const plan_t plan = make_plan(n);
  const int32_t f = plan.f;
  const int32_t wp = f + 32;
  const std::vector<uint32_t> primes = odd_primes_down(plan.largest);
  threads = std::max(1, std::min<int32_t>(threads, static_cast<int32_t>(primes.size()) + 2));
  std::vector<complement> part(static_cast<size_t>(threads));
  real pi_n, fact;
  const int32_t guard = zeta::bit_length(n) + 12;
  // Task 0: pi^n; task 1: n!; then the primes, descending.
  parallel_queue(static_cast<int64_t>(primes.size()) + 2, threads, [&](int32_t t, int64_t k) {
    if (k == 0) {
      pi_n = long_real::pow(long_real::pi(wp + guard + 8), n, wp + guard);
      return;
    }
    if (k == 1) {
      fact = long_real::factorial_range(1, n, wp + 8);
      return;
    }
    const uint32_t p = primes[static_cast<size_t>(k - 2)];
    const double d = n * std::log2(static_cast<double>(p));
    integer x;
    long_real::bound ex(1.0);
    if (d <= f + 1.0) {
      const int32_t prec = static_cast<int32_t>(std::ceil(f - d)) + guard;
      x = long_real::to_fixed(inverse_power(p, n, prec), f, ex);
    }
    if (euler_fault_hook != nullptr) euler_fault_hook(n, p, x.raw());
    enter(part[static_cast<size_t>(t)], x, ex, f);
  });
  // The threads' complements, and 2^-n (exact) last.
  complement all;
  for (const complement& c : part) enter(all, c.c, c.err, f);
  if (n <= f) {
    integer two;
    mp_2expt(two.raw(), f - n);
    enter(all, two, long_real::bound(), f);
  }
  // E~ = 1 - C 2^-F (part 3).
  real e;
  mp_2expt(e.m.raw(), f);
  mp_sub(e.m.raw(), all.c.raw(), e.m.raw());
  e.e = -f;
  if (mp_bitsize(e.m.raw()) < f) fault(n, "has an Euler product below one half");
  e.rel = long_real::ldexp(all.err + long_real::bound(0.5), 1 - f);
  return nearest_numerator(n, plan, fact, pi_n, e, wp, trace);
}

}  // namespace bz
