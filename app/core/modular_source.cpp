#include "modular_source.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bernoulli_modular.h"
#include "mp/mp_base.h"

namespace bz {
namespace {

class modular_source final : public value_source {
 public:
  modular_source(int32_t lower, int32_t upper, int32_t threads)
      : lower_(lower), upper_(upper), threads_(std::max(threads, 1)) {}

  bool produce(value_receiver& to) override {
    for (int32_t n = 2; n <= upper_; n += 2) {
      if (n >= lower_) {
        if (to.stop_requested()) return false;
        const modular_value v = bernoulli_modular(n, threads_);
        counts_.multiplications += static_cast<int32_t>(modular_primes(n).size());
        counts_.reductions += 1;
        to.value(n, checked_decimal(n, v.numerator.raw()), checked_decimal(n, v.denominator.raw()));
      }
      to.index_done(n);
    }
    return true;
  }

  op_counts counts() const override { return counts_; }

 private:
  int32_t lower_, upper_, threads_;
  op_counts counts_;
};

}  // namespace

std::unique_ptr<value_source> make_modular_source(int32_t lower, int32_t upper, int32_t threads) {
  return std::make_unique<modular_source>(lower, upper, threads);
}

std::function<double(int32_t n)> modular_cost_model(int32_t lower, int32_t upper) {
  // A value of b numerator bits takes the primes up to P ~ b ln 2 (their
  // logarithms add up to about P), about P / ln P of them: each costs its
  // tables (4096 entries) and p / 8 steps, so a value costs about
  // 4096 P / ln P + P^2 / (16 ln P). work[n / 2]: the values written up to n,
  // and a unit per index so that the indices below LOWER are not free.
  auto work = std::make_shared<std::vector<double>>(static_cast<size_t>(std::max(upper, 2) / 2) + 1, 0.0);
  for (int32_t n = 2; n <= upper; n += 2) {
    double own = 0;
    if (n >= lower) {
      const double p = std::max(16.0, numerator_bound(n) * std::log(2.0));
      own = (4096 * p + p * p / 16) / std::log(p);
    }
    (*work)[static_cast<size_t>(n / 2)] = (*work)[static_cast<size_t>(n / 2) - 1] + own + 1.0;
  }
  return [work](int32_t n) {
    const size_t k = static_cast<size_t>(std::clamp(n, 0, static_cast<int32_t>(2 * (work->size() - 1))) / 2);
    return (*work)[k];
  };
}

}  // namespace bz
