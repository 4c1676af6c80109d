// The Bernoulli table by tangent numbers.
//
// The tangent numbers come from an in-place recurrence on a table t[1..m]:
//   t_1 = 1,  t_k = (k - 1) t_(k-1) for k = 2..m            (stage 1)
//   for k = 2..m, for j = k..m:  t_j = (j - k) t_(j-1) + (j - k + 2) t_j
//                                                           (stage k)
// After stage k, t_k holds T_k and keeps it: later stages start above k. Each
// step is one mp_lincomb_d, a single pass over the digits of both entries.
//
// Stage by stage, every stage would stream the whole table (megabytes for a
// few thousand entries) through the cache once. Instead a block of S stages
// sweeps the table together as a wavefront: at time t stage k0 + q works on
// entry t - q, for q = 0..S-1 in this order. Step (k, j) needs entry j - 1
// after stage k, made at time t - 1, and entry j after stage k - 1, also made
// at time t - 1; and stage k reads entry j - 1 at time t before stage k + 1
// moves it on, because the stages of one time run in increasing order. So the
// values are exactly those of the stage-by-stage order, while the S + 1
// entries a time touches stay in the cache.
//
// B(2k) = (-1)^(k-1) 2k T_k / (2^(2k) (2^(2k) - 1)), and by the theorem of von
// Staudt and Clausen its denominator in lowest terms is Q, the product of the
// primes p with p - 1 | 2k. Q divides 2^(2k) (2^(2k) - 1): 2 divides the first
// factor, and every odd such p the second (p - 1 | 2k). With Q = 2 Q', the
// numerator is
//   num = (2k T_k / 2^(2k-1)) Q' / (2^(2k) - 1),
// and num/Q is B(2k) in lowest terms exactly when both divisions are exact
// and num is prime to Q. Those three conditions are the check: no greatest
// common divisor is needed, and the division by 2^(2k) - 1 takes linear time
// (see divide_by_mersenne).
#include "tangent_table.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "bernoulli_modular.h"
#include "staudt_clausen.h"

namespace bz {

using mp::integer;

void (*tangent_fault_hook)(int32_t k, mp_int& tk) = nullptr;

namespace {

// Stages per wavefront block: S + 1 entries of a few thousand digits each
// stay within the second-level cache.
constexpr int32_t kStagesPerBlock = 16;

// q := x / (2^s - 1) for x >= 0 when the division is exact; false when it is
// not. For an exact quotient q < 2^L, L the bit length of x, and modulo 2^L
//   q = x / (2^s - 1) = -x (1 + 2^s + 2^(2s) + ...),
// a series of which only the terms below 2^L count. y = x (1 + ... + 2^((c-1)s))
// becomes y + y 2^(cs), twice as many terms, so a few doublings give it all;
// then q = 2^L - y mod 2^L, and q 2^s - q = x confirms it. Every step is a
// shift, an addition or a truncation: linear in the length of x.
bool divide_by_mersenne(const mp_int& x, int32_t s, mp_int& q, mp_int& y, mp_int& t) {
  const int32_t bits = mp_bitsize(x);
  if (bits == 0) {
    mp_zero(q);
    return true;
  }
  mp_copy(x, y);
  for (int64_t e = s; e < bits; e *= 2) {
    mp_mod_2d(y, bits - static_cast<int32_t>(e), t);
    mp_shl(t, static_cast<int32_t>(e), t);
    mp_add(y, t, y);
    mp_mod_2d(y, bits, y);
  }
  if (mp_iszero(y)) return false;  // q would be 0, but x is not
  mp_2expt(t, bits);
  mp_sub(t, y, q);
  mp_shl(q, s, t);
  mp_sub(t, q, t);
  return mp_cmp(t, x) == 0;
}

[[noreturn]] void denominator_fault(int32_t n, const mp_int& q) {
  throw internal_error("internal error: B(" + std::to_string(n) + ") does not reduce to the denominator " +
                       mp_decimal(q) + ", the product of the primes p with p - 1 dividing " + std::to_string(n));
}

}  // namespace

void tangent_numbers(int32_t m, std::vector<integer>& t, const std::function<void(int32_t k)>& final,
                     op_counts& counts) {
  t.clear();
  t.resize(static_cast<size_t>(std::max(m, 0)) + 1);
  if (m < 1) return;

  mp_set_int(t[1].raw(), 1);
  for (int32_t k = 2; k <= m; ++k) {
    mp_mul_d(t[k - 1].raw(), static_cast<mp_digit>(k - 1), t[k].raw());
    counts.multiplications += 1;
  }
  final(1);

  for (int32_t k0 = 2; k0 <= m; k0 += kStagesPerBlock) {
    const int32_t k1 = std::min(k0 + kStagesPerBlock - 1, m);
    for (int32_t time = k0; time <= m + (k1 - k0); ++time) {
      for (int32_t k = k0; k <= k1; ++k) {
        const int32_t j = time - (k - k0);
        if (j < k) break;  // this stage and the later ones have not begun
        if (j > m) continue;
        if (j == k) {
          // (j - k) = 0: the first step of a stage only doubles t_k, which
          // is then final.
          mp_mul_d(t[k].raw(), 2, t[k].raw());
          counts.multiplications += 1;
          final(k);
        } else {
          mp_lincomb_d(t[j - 1].raw(), static_cast<mp_digit>(j - k), t[j].raw(), static_cast<mp_digit>(j - k + 2),
                       t[j].raw());
          counts.multiplications += 2;
          counts.additions += 1;
        }
      }
    }
  }
}

void bernoulli_from_tangent(int32_t k, const mp_int& tk, mp_int& num, mp_int& den, op_counts& counts) {
  const int32_t n = 2 * k;
  integer z[4];
  mp_int &odd_q = z[0].raw(), &x = z[1].raw(), &y = z[2].raw(), &t = z[3].raw();

  // Q' and its primes: those of the denominator but 2.
  std::vector<uint32_t> odd_primes = staudt_primes(n);
  odd_primes.erase(odd_primes.begin());
  mp_set_int(odd_q, 1);
  for (const uint32_t p : odd_primes) mp_mul_d(odd_q, p, odd_q);
  mp_mul_d(odd_q, 2, den);

  mp_mul_d(tk, static_cast<mp_digit>(n), x);
  counts.multiplications += 1;
  counts.reductions += 1;
  mp_mod_2d(x, n - 1, t);
  if (!mp_iszero(t)) denominator_fault(n, den);
  mp_shr(x, n - 1, x);
  mp_mul(x, odd_q, x);
  if (!divide_by_mersenne(x, n, num, y, t)) denominator_fault(n, den);
  if (num.used == 0 || (num.pdigits[0] & 1) == 0) denominator_fault(n, den);
  for (const uint32_t p : odd_primes) {
    mp_digit r = 0;
    mp_div_d(num, p, nullptr, r);
    if (r == 0) denominator_fault(n, den);
  }
  if (k % 2 == 0) mp_chs(num, num);
}

std::function<double(int32_t n)> tangent_cost_model(int32_t lower, int32_t upper) {
  // Entry j starts as (j - 1)! and every stage s <= j multiplies it by about
  // j - s + 2 (products by a word and additions), so after stage s it has
  // about lf(j - 1) + lf(j) - lf(j - s + 1) bits, lf(x) = log2 x!; a step
  // costs its entry's length. Stage k runs over the entries k..m, so it costs
  //   sum_{j=k..m} (lf(j - 1) + lf(j)) - sum_{x=1..m-k+1} lf(x),
  // two differences of prefix sums. The decimal text of a value of b bits
  // (b about lf(j - 1) + lf(j) for B(2j)) costs about
  // text_weight * b^text_exponent of those units: both measured with this
  // library on the table 2..5000 by processor time (bench/progress_accuracy),
  // where the texts take about a quarter of the run.
  constexpr double text_weight = 0.8;
  constexpr double text_exponent = 1.6;
  const int32_t m = std::max(upper / 2, 1);
  const auto lf = [](int32_t x) { return std::lgamma(x + 1.0) / std::log(2.0); };
  std::vector<double> entry_sum(static_cast<size_t>(m) + 1, 0.0), lf_sum(static_cast<size_t>(m) + 1, 0.0);
  for (int32_t j = 1; j <= m; ++j) {
    entry_sum[j] = entry_sum[j - 1] + lf(j - 1) + lf(j);
    lf_sum[j] = lf_sum[j - 1] + lf(j);
  }
  // work[k]: the stages 1..k and the texts of the values reported up to 2k.
  auto work = std::make_shared<std::vector<double>>(static_cast<size_t>(m) + 1, 0.0);
  for (int32_t k = 1; k <= m; ++k) {
    const double stage = (entry_sum[m] - entry_sum[k - 1]) - lf_sum[m - k + 1];
    const double bits = std::max(1.0, lf(k - 1) + lf(k));
    const double text = 2 * k >= lower ? text_weight * std::pow(bits, text_exponent) : 0.0;
    (*work)[k] = (*work)[k - 1] + stage + text;
  }
  return [work, m](int32_t n) { return (*work)[std::clamp(n / 2, 0, m)]; };
}

namespace {

// Leaves tangent_numbers when the run is to stop.
struct stop_signal {};

// The tangent method as a source: every value as soon as its tangent number
// is final.
class tangent_source final : public value_source {
 public:
  tangent_source(int32_t lower, int32_t upper) : lower_(lower), upper_(upper) {}

  bool produce(value_receiver& to) override {
    std::vector<integer> t;
    integer num, den;
    try {
      tangent_numbers(
          upper_ / 2, t,
          [&](int32_t k) {
            const int32_t n = 2 * k;
            if (tangent_fault_hook != nullptr) tangent_fault_hook(k, t[k].raw());
            if (to.stop_requested()) throw stop_signal{};
            if (n >= lower_) {
              bernoulli_from_tangent(k, t[k].raw(), num.raw(), den.raw(), counts_);
              to.value(n, checked_decimal(n, num.raw()), checked_decimal(n, den.raw()));
            }
            to.index_done(n);
          },
          counts_);
    } catch (const stop_signal&) {
      return false;
    }
    return true;
  }

  op_counts counts() const override { return counts_; }

 private:
  int32_t lower_, upper_;
  op_counts counts_;
};

}  // namespace

std::unique_ptr<value_source> make_tangent_source(int32_t lower, int32_t upper) {
  return std::make_unique<tangent_source>(lower, upper);
}

run_result run_tangent_table(int32_t lower, int32_t upper, const run_ports& ports) {
  return run_table([&] { return make_tangent_source(lower, upper); }, ports);
}

}  // namespace bz
