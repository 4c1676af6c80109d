#include "progress_estimate.h"

#include <algorithm>
#include <cmath>

namespace bz {

namespace {

// The fewest points a fit is made from: a line through two always fits.
constexpr size_t min_fit_points = 3;

// Below this the timer's resolution and the start-up noise dominate.
constexpr double min_fit_seconds = 0.1;

// The exponent stays within what a table run can show: at least linear
// (reporting alone), at most a little above the naive n^4.
constexpr double min_exponent = 1.0;
constexpr double max_exponent = 5.0;

}  // namespace

void progress_estimate::record(int32_t n, double seconds) {
  if (n <= 0) return;
  points_.emplace_back(n, seconds);
  refit();
}

// Least squares of log t on log n over the points from half the current index
// on: the older points describe smaller operands and would drag the exponent
// towards the start-up costs.
void progress_estimate::refit() {
  fitted_ = false;
  const auto& [n_last, t_last] = points_.back();
  if (points_.size() < min_fit_points || t_last < min_fit_seconds) return;
  if (cost_) {
    // With a cost model the shape is known; the share and the time left
    // follow from the last point (see below), so three points that say the
    // run is under way are enough.
    fitted_ = cost_(n_last) > 0;
    return;
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  size_t count = 0;
  for (const auto& [n, t] : points_) {
    if (2 * n < n_last || t <= 0) continue;
    const double x = std::log(static_cast<double>(n));
    const double y = std::log(t);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    ++count;
  }
  const double det = count * sxx - sx * sx;
  if (count < min_fit_points || det <= 0) return;
  exponent_ = std::clamp((count * sxy - sx * sy) / det, min_exponent, max_exponent);
  fitted_ = true;
}

double progress_estimate::share_done() const {
  if (points_.empty() || upper_ <= 0) return 0;
  if (cost_) {
    const double total = cost_(upper_);
    return total > 0 ? std::clamp(cost_(points_.back().first) / total, 0.0, 1.0) : 0.0;
  }
  const double ratio = static_cast<double>(points_.back().first) / upper_;
  return std::clamp(std::pow(ratio, exponent_), 0.0, 1.0);
}

// The fit is anchored at the last point: t(upper) = t_last * (upper/n_last)^p.
double progress_estimate::seconds_left() const {
  if (!fitted_) return -1;
  const auto& [n_last, t_last] = points_.back();
  if (cost_) return std::max(0.0, t_last * (cost_(upper_) / cost_(n_last) - 1));
  const double ratio = static_cast<double>(upper_) / n_last;
  return std::max(0.0, t_last * (std::pow(ratio, exponent_) - 1));
}

std::string remaining_time_text(double seconds) {
  const long s = std::lround(std::ceil(std::max(0.0, seconds)));
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) {
    const long tens = (s + 9) / 10;  // rounded up to ten seconds
    const long min = tens / 6, sec = tens % 6 * 10;
    if (min == 60) return "1 h 0 min";
    return std::to_string(min) + " min " + std::to_string(sec) + " s";
  }
  const long total_min = (s + 59) / 60;
  return std::to_string(total_min / 60) + " h " + std::to_string(total_min % 60) + " min";
}

}  // namespace bz
