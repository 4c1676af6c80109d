#include "progress_estimate.h"

#include <algorithm>
#include <cmath>

namespace bz {

namespace {

// The fewest points a fit is made from.
constexpr size_t min_fit_points = 3;

// Below this the timer's resolution and the start-up noise dominate a fit;
// a cost model, which only scales, needs less.
constexpr double min_fit_seconds = 0.1;
constexpr double min_model_seconds = 0.01;

// A fit uses the recent points: from this share of the current index on,
// and taking at least this share of the current time. The older ones
// describe much smaller operands and the noise of the start (measured with
// bench/progress_accuracy: with all points the first estimates of a run of
// 2..2000 were 40 % off, with these 10 %).
constexpr double fit_from_index_share = 0.25;
constexpr double fit_from_time_share = 0.2;

// Solves the normal equations a x = b of the given size by elimination with
// pivoting; false when they are singular.
template <size_t N>
bool solve(std::array<std::array<double, N>, N> a, std::array<double, N> b, size_t size, std::array<double, N>& x) {
  for (size_t i = 0; i < size; ++i) {
    size_t pivot = i;
    for (size_t r = i + 1; r < size; ++r)
      if (std::fabs(a[r][i]) > std::fabs(a[pivot][i])) pivot = r;
    if (a[pivot][i] == 0) return false;
    std::swap(a[i], a[pivot]);
    std::swap(b[i], b[pivot]);
    for (size_t r = 0; r < size; ++r) {
      if (r == i) continue;
      const double f = a[r][i] / a[i][i];
      for (size_t c = i; c < size; ++c) a[r][c] -= f * a[i][c];
      b[r] -= f * b[i];
    }
  }
  for (size_t i = 0; i < size; ++i) x[i] = b[i] / a[i][i];
  return true;
}

}  // namespace

progress_estimate::progress_estimate(int32_t upper) : upper_(upper) {
  const int32_t m = std::max(upper, 0) / 2;
  for (auto& t : terms_) t.assign(static_cast<size_t>(m) + 1, 0.0);
  for (int32_t j = 1; j <= m; ++j) {
    const double k = 2.0 * j, ln = std::log(k);
    double power = 1;
    for (size_t i = 0; i < kTerms; ++i) {
      power *= k;
      terms_[i][j] = terms_[i][j - 1] + power * ln;
    }
  }
}

double progress_estimate::model_cost(int32_t n) const {
  if (cost_) return cost_(n);
  const size_t j = static_cast<size_t>(std::clamp(n, 0, upper_) / 2);
  double sum = 0;
  for (size_t i = 0; i < kTerms; ++i) sum += weights_[i] * terms_[i][j];
  return sum;
}

void progress_estimate::record(int32_t n, double seconds) {
  if (n <= 0) return;
  points_.emplace_back(n, seconds);
  refit();
}

// Least squares of the relative error, sum ((model(n) - t) / t)^2, over the
// recent points. A weight that comes out negative is dropped and the rest
// fitted again (the terms only ever add cost), down to a single term.
void progress_estimate::refit() {
  fitted_ = false;
  const auto& [n_last, t_last] = points_.back();
  if (cost_) {
    // With a cost model the shape is known; the share and the time left
    // follow from the last point (see below), as soon as it says the run is
    // under way.
    fitted_ = t_last >= min_model_seconds && cost_(n_last) > 0;
    return;
  }
  if (points_.size() < min_fit_points || t_last < min_fit_seconds) return;
  std::array<bool, kTerms> active{};
  active.fill(true);
  for (size_t round = 0; round < kTerms; ++round) {
    std::array<size_t, kTerms> index{};
    size_t size = 0;
    for (size_t i = 0; i < kTerms; ++i)
      if (active[i]) index[size++] = i;
    std::array<std::array<double, kTerms>, kTerms> a{};
    std::array<double, kTerms> b{}, x{};
    size_t count = 0;
    for (const auto& [n, t] : points_) {
      if (n < fit_from_index_share * n_last || t < fit_from_time_share * t_last || t <= 0) continue;
      ++count;
      const size_t j = static_cast<size_t>(std::min(n, upper_) / 2);
      for (size_t r = 0; r < size; ++r) {
        const double fr = terms_[index[r]][j] / t;
        b[r] += fr;
        for (size_t c = 0; c < size; ++c) a[r][c] += fr * terms_[index[c]][j] / t;
      }
    }
    if (count < min_fit_points || !solve(a, b, size, x)) return;
    size_t most_negative = kTerms;
    for (size_t r = 0; r < size; ++r)
      if (x[r] < 0 && (most_negative == kTerms || x[r] < x[most_negative])) most_negative = r;
    if (most_negative == kTerms) {
      weights_.fill(0);
      for (size_t r = 0; r < size; ++r) weights_[index[r]] = x[r];
      fitted_ = model_cost(n_last) > 0;
      return;
    }
    if (size == 1) return;
    active[index[most_negative]] = false;
  }
}

double progress_estimate::share_done() const {
  if (points_.empty() || upper_ <= 0) return 0;
  const double total = model_cost(upper_);
  return total > 0 ? std::clamp(model_cost(points_.back().first) / total, 0.0, 1.0) : 0.0;
}

// The model is anchored at the last point: what remains is the model's share
// of the rest, scaled by the time the last point measured.
double progress_estimate::seconds_left() const {
  if (!fitted_) return -1;
  const auto& [n_last, t_last] = points_.back();
  return std::max(0.0, t_last * (model_cost(upper_) / model_cost(n_last) - 1));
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
