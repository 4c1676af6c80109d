// The starting powers of a descent: x_j ~ 2^F / j^n for the odd j from 3 to
// jmax, each within err[j] units of the true value.
//  - A prime p: from the exact power p^n, cut to the bits the quotient needs,
//    when its squarings cost less, else from the long real (1/p)^n to the bits
//    the quotient has (p near J, where the quotient is short); within 1 unit,
//    or the real's bound (about 2).
//  - j = a b (a the smallest prime factor): floor(x_a' x_b' / 2^(F - s)) with
//    x_a, x_b cut by s_a, s_b bits, so that each cut changes the product by
//    less than half a unit: err[j] = err[a] + err[b] + 2 (x_a, x_b < 2^F).
// The primes are spread over the helper threads, then the composites by their
// number of prime factors, each kind after the one before.
#include <algorithm>
#include <cmath>

#include "parallel.h"
#include "zeta_parts.h"

namespace bz::zeta {
namespace {

struct power_table {
  int32_t n, f;
  std::vector<integer>& x;
  std::vector<double> err;
  std::vector<int32_t> spf;    // the smallest prime factor of j
  std::vector<int32_t> omega;  // the number of prime factors of j, with multiplicity
  int32_t most = 1;            // the largest omega

  power_table(int32_t n_, int32_t f_, int32_t jmax, std::vector<integer>& x_)
      : n(n_), f(f_), x(x_), spf(static_cast<size_t>(jmax) + 1, 0), omega(static_cast<size_t>(jmax) + 1, 0) {
    x.assign(static_cast<size_t>(jmax / 2) + 1, integer());
    err.assign(x.size(), 0.0);
    for (int32_t i = 2; i <= jmax; ++i)
      if (spf[i] == 0)
        for (int32_t k = i; k <= jmax; k += i)
          if (spf[k] == 0) spf[k] = i;
    for (int32_t j = 2; j <= jmax; ++j) {
      omega[j] = j == spf[j] ? 1 : omega[j / spf[j]] + 1;
      most = std::max(most, omega[j]);
    }
  }

  void prime_power(int32_t p);
  void product(int32_t j);
};

void power_table::prime_power(int32_t p) {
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
    const real u = long_real::div_word(long_real::exact(integer(1)), static_cast<uint32_t>(p), prec);
    long_real::bound e;
    out = long_real::to_fixed(long_real::pow(u, n, prec), f, e);
    err[static_cast<size_t>(p / 2)] = e.to_double() + 1;
  }
}

void power_table::product(int32_t j) {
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
  const int32_t leaves = long_real::mul_shr(ta, tb, back, out);
  err[static_cast<size_t>(j / 2)] += leaves - 1;
}

}  // namespace

double initial_powers(int32_t n, int32_t f, int32_t jmax, std::vector<integer>& x, int32_t helpers) {
  power_table table(n, f, jmax, x);
  for (int32_t kind = 1; kind <= table.most; ++kind) {
    std::vector<int32_t> todo;
    for (int32_t j = 3; j <= jmax; j += 2)
      if (table.omega[j] == kind) todo.push_back(j);
    parallel_for(helpers, [&](int32_t h) {
      for (size_t i = static_cast<size_t>(h); i < todo.size(); i += static_cast<size_t>(helpers))
        kind == 1 ? table.prime_power(todo[i]) : table.product(todo[i]);
    });
  }
  double worst = 1;
  for (const double e : table.err) worst = std::max(worst, e);
  return worst;
}

}  // namespace bz::zeta
