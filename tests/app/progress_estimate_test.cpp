// The progress estimate of a table run: the share done and the time left,
// from the elapsed times measured so far.
#include "progress_estimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The recurrence's time to reach index n when index k costs
// w1 k ln k + w2 k^2 ln k + w3 k^3 ln k seconds.
double run_time(int n, double w1, double w2, double w3) {
  double t = 0;
  for (int k = 2; k <= n; k += 2) t += (w1 * k + w2 * k * k + w3 * k * k * k) * std::log(k);
  return t;
}

// Feeds the times of run_time at every 20th index up to `upto`.
bz::progress_estimate fed(int upper, int upto, double w1, double w2, double w3) {
  bz::progress_estimate e(upper);
  for (int n = 20; n <= upto; n += 20) e.record(n, run_time(n, w1, w2, w3));
  return e;
}

// Whatever mix of fixed, linear and product costs the machine shows, the fit
// finds it and the time left is exact; so is the share.
TEST(ProgressEstimate, FitsTheMixOfTheRecurrencesCosts) {
  const struct {
    double w1, w2, w3;
  } mixes[] = {{0, 0, 1e-12}, {1e-7, 0, 1e-12}, {1e-7, 1e-9, 1e-12}, {0, 1e-9, 0}, {1e-6, 0, 0}};
  for (const auto& m : mixes) {
    SCOPED_TRACE(testing::Message() << m.w1 << " " << m.w2 << " " << m.w3);
    const bz::progress_estimate e = fed(5000, 1500, m.w1, m.w2, m.w3);
    const double now = run_time(1500, m.w1, m.w2, m.w3), total = run_time(5000, m.w1, m.w2, m.w3);
    ASSERT_GE(now, 0.1);  // enough measured for an estimate
    EXPECT_NEAR(e.seconds_left(), total - now, 1e-6 * total);
    EXPECT_NEAR(e.share_done(), now / total, 1e-6);
  }
}

TEST(ProgressEstimate, FitsOnTheRecentPointsOnly) {
  // Times of the early indices that follow no law (start-up, a loaded
  // machine) do not enter the fit once the run is four times as far.
  bz::progress_estimate e(5000);
  for (int n = 20; n <= 2000; n += 20) e.record(n, n < 500 ? 0.5 : run_time(n, 0, 0, 1e-12));
  EXPECT_NEAR(e.seconds_left(), run_time(5000, 0, 0, 1e-12) - run_time(2000, 0, 0, 1e-12),
              1e-6 * run_time(5000, 0, 0, 1e-12));
}

TEST(ProgressEstimate, NoEstimateBeforeEnoughIsMeasured) {
  bz::progress_estimate e(1000);
  EXPECT_EQ(e.share_done(), 0);
  EXPECT_LT(e.seconds_left(), 0);
  e.record(20, 0.2);
  e.record(40, 0.3);
  EXPECT_LT(e.seconds_left(), 0);  // two points
  EXPECT_GT(e.share_done(), 0);    // the product term alone before a fit
  const bz::progress_estimate fast = fed(1000, 600, 0, 0, 1e-18);  // well under 0.1 s so far
  EXPECT_LT(fast.seconds_left(), 0);
  // Times that do not grow (a clock standing still) give a finite estimate.
  bz::progress_estimate flat(1000);
  for (int n = 20; n <= 200; n += 20) flat.record(n, 1.0);
  EXPECT_TRUE(std::isfinite(flat.seconds_left()));
  EXPECT_GE(flat.seconds_left(), 0);
  // The last index: all done, nothing left.
  const bz::progress_estimate done = fed(1000, 1000, 0, 0, 1e-9);
  EXPECT_EQ(done.share_done(), 1.0);
  EXPECT_NEAR(done.seconds_left(), 0, 1e-12);
}

TEST(ProgressEstimate, RemainingTimeText) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0 s"},          {0.2, "1 s"},          {12, "12 s"},          {59.5, "1 min 0 s"},
      {60, "1 min 0 s"},   {61, "1 min 10 s"},    {110, "1 min 50 s"},   {3599, "1 h 0 min"},
      {3600, "1 h 0 min"}, {3601, "1 h 1 min"},   {7500, "2 h 5 min"},   {-3, "0 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(bz::remaining_time_text(c.seconds), c.text) << c.seconds;
}

}  // namespace

// With a cost model the share is the model's, and the time left follows the
// last measured point; the estimate waits only for a hundredth of a second,
// since the model needs no fit.
TEST(ProgressEstimate, CostModelGivesShareAndTimeLeft) {
  bz::progress_estimate e(60, [](int32_t n) { return double(n) * n * n; });
  e.record(10, 0.009);
  EXPECT_LT(e.seconds_left(), 0);
  e.record(20, 0.08);
  EXPECT_NEAR(e.seconds_left(), 0.08 * 26, 1e-9);
  e.record(30, 0.27);
  EXPECT_NEAR(e.share_done(), 27000.0 / 216000.0, 1e-12);
  EXPECT_NEAR(e.seconds_left(), 0.27 * 7, 1e-9);
}
