// The share of a table run that is done and the time it still needs, from
// the elapsed times measured at the progress points so far.
//
// Index n costs about n^3 (its sum has n/2 terms whose operands grow like n),
// so the time to reach n grows like n^4 in theory. In practice the exponent
// drifts with the product and division methods the operand sizes select, so
// the estimate fits t(n) = c * n^p to the recent measurements instead of
// trusting a fixed exponent or a fixed cost per index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bz {

class progress_estimate {
 public:
  explicit progress_estimate(int32_t upper) : upper_(upper) {}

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
  // measured to say (fewer than three points, or under a tenth of a second).
  double seconds_left() const;

  // The exponent of the current fit (4 before there is one).
  double exponent() const { return exponent_; }

 private:
  void refit();

  int32_t upper_;
  std::function<double(int32_t n)> cost_;  // empty: the power law
  std::vector<std::pair<int32_t, double>> points_;
  // Before the first fit: index n costs about n^3, so the run to n about n^4.
  static constexpr double start_exponent = 4.0;
  double exponent_ = start_exponent;
  bool fitted_ = false;
};

// A remaining time for people: "12 s", "1 min 50 s", "2 h 5 min". Seconds are
// rounded up, to tens of seconds from one minute on and to minutes from an
// hour on, so the figure does not flicker.
std::string remaining_time_text(double seconds);

}  // namespace bz
