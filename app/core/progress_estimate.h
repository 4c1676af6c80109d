// The share of a table run that is done and the time it still needs, from
// the elapsed times measured at the progress points so far.
//
// Without a cost model of its own a run is taken to be the recurrence: index
// n has n/2 terms, each with a fixed cost, operations linear in operands of
// about n ln n bits, and a product of such an operand by one of n bits, so
// index n costs about a n ln n + b n^2 ln n + c n^3 ln n. The three weights
// depend on the machine and on the methods the operand sizes select, so they
// are fitted (least squares on the relative error, none negative) to the
// recent measurements; the time left then follows from the last one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bz {

class progress_estimate {
 public:
  explicit progress_estimate(int32_t upper);

  // For a method whose cost up to each index is known in shape: cost(n) is
  // proportional to the work done when index n is complete (increasing, and
  // positive from the first progress point on). The fit then has one
  // parameter, the seconds per unit of cost, instead of the exponent.
  progress_estimate(int32_t upper, std::function<double(int32_t n)> cost)
      : upper_(upper), cost_(std::move(cost)) {}

  // The run has completed index n after the given seconds. Indices arrive in
  // increasing order.
  void record(int32_t n, double seconds);

  // The share of the whole run done at the last recorded index, 0..1.
  double share_done() const;

  // Seconds still needed, or a negative value while too little has been
  // measured to say (fewer than three points, or under a tenth of a second;
  // with a cost model, under a hundredth).
  double seconds_left() const;

  // The cost of the run up to index n in the current model, in seconds once
  // fitted (before that, in units of the largest term).
  double model_cost(int32_t n) const;

 private:
  static constexpr size_t kTerms = 3;

  void refit();

  int32_t upper_;
  std::function<double(int32_t n)> cost_;  // empty: the recurrence's terms
  // terms_[i][n / 2]: the sum over even k <= n of k^(i+1) ln k.
  std::array<std::vector<double>, kTerms> terms_;
  std::array<double, kTerms> weights_{0, 0, 1};  // before a fit: the largest term alone
  std::vector<std::pair<int32_t, double>> points_;
  bool fitted_ = false;
};

// A remaining time for people: "12 s", "1 min 50 s", "2 h 5 min". Seconds are
// rounded up, to tens of seconds from one minute on and to minutes from an
// hour on, so the figure does not flicker.
std::string remaining_time_text(double seconds);

}  // namespace bz
