// The progress estimate of a table run: the share done and the time left,
// from elapsed times that follow a power of the index.
#include "progress_estimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Feeds the times t(n) = c * n^p at every 20th index up to `upto` and
// returns the estimate.
bz::progress_estimate fed(int upper, int upto, double c, double p) {
  bz::progress_estimate e(upper);
  for (int n = 20; n <= upto; n += 20) e.record(n, c * std::pow(n, p));
  return e;
}

TEST(ProgressEstimate, FitsTheExponentOfTheMeasuredTimes) {
  // A run to 5000 that reaches index 1500 after 1.43 s.
  for (double p : {3.0, 3.5, 4.0, 4.5}) {
    SCOPED_TRACE(p);
    const double c = 1.43 / std::pow(1500, p);
    const bz::progress_estimate e = fed(5000, 1500, c, p);
    EXPECT_NEAR(e.exponent(), p, 1e-6);
    EXPECT_NEAR(e.share_done(), std::pow(0.3, p), 1e-6);
    EXPECT_NEAR(e.seconds_left(), c * std::pow(5000, p) - 1.43, 1e-6 * c * std::pow(5000, p));
  }
}

TEST(ProgressEstimate, FitsOnTheRecentHalfOnly) {
  // Times of the early indices that follow no law (start-up, a loaded
  // machine) do not enter the fit once the run is twice as far.
  bz::progress_estimate clean(5000);
  for (int n = 20; n <= 2000; n += 20) clean.record(n, n < 1000 ? 0.5 : 1e-12 * std::pow(n, 4));
  EXPECT_NEAR(clean.exponent(), 4.0, 1e-6);
}

TEST(ProgressEstimate, NoEstimateBeforeEnoughIsMeasured) {
  bz::progress_estimate e(1000);
  EXPECT_EQ(e.share_done(), 0);
  EXPECT_LT(e.seconds_left(), 0);
  e.record(20, 0.2);
  e.record(40, 0.3);
  EXPECT_LT(e.seconds_left(), 0);  // two points
  EXPECT_NEAR(e.share_done(), std::pow(0.04, 4), 1e-12);  // the fourth power before a fit
  const bz::progress_estimate fast = fed(1000, 600, 1e-15, 4);  // 0.00013 s so far
  EXPECT_LT(fast.seconds_left(), 0);
  // Times that do not grow (a clock standing still) keep the exponent in
  // its bounds and the estimate finite.
  bz::progress_estimate flat(1000);
  for (int n = 20; n <= 200; n += 20) flat.record(n, 1.0);
  EXPECT_EQ(flat.exponent(), 1.0);
  EXPECT_NEAR(flat.seconds_left(), 4.0, 1e-9);
  // The last index: all done, nothing left.
  const bz::progress_estimate done = fed(1000, 1000, 1e-12, 4);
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
// last measured point; the estimate waits for three points and a tenth of a
// second as without one.
TEST(ProgressEstimate, CostModelGivesShareAndTimeLeft) {
  bz::progress_estimate e(60, [](int32_t n) { return double(n) * n * n; });
  e.record(10, 0.01);
  e.record(20, 0.08);
  EXPECT_LT(e.seconds_left(), 0);
  e.record(30, 0.27);
  EXPECT_NEAR(e.share_done(), 27000.0 / 216000.0, 1e-12);
  EXPECT_NEAR(e.seconds_left(), 0.27 * 7, 1e-9);
}
