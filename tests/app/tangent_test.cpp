// The tangent method: the tangent numbers themselves, the Bernoulli values it
// reports against the recurrence's, its counts and progress, and the check of
// every denominator against faults in the arithmetic.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bernoulli_driver.h"
#include "mp/mp_base.h"
#include "report.h"
#include "tangent_table.h"

namespace {

struct table_owner {
  std::vector<mp::integer> t;
};

// Records the report lines and the caption and event calls in order.
struct recorder final : bz::report_sink, bz::progress_sink, bz::event_pump {
  std::vector<std::string> lines;
  std::vector<std::string> log;
  void clear() override { lines.clear(); }
  void append_line(const std::string& line) override { lines.push_back(line); }
  void index_reached(int32_t n) override { log.push_back("index " + std::to_string(n)); }
  void elapsed(long double) override {}
  void run_ended() override { log.push_back("index "); }
  void process_pending_events() override { log.push_back("pump"); }
};

struct zero_clock final : bz::tick_clock {
  int64_t frequency() override { return 1000; }
  int64_t counter() override { return 0; }
};

TEST(TangentNumbers, FirstTenAreTheKnownOnes) {
  const char* known[] = {"1",       "2",        "16",         "272",          "7936",
                         "353792",  "22368256", "1903757312", "209865342976", "29088885112832"};
  table_owner o;
  bz::op_counts counts;
  bz::tangent_numbers(10, o.t, [](int32_t) {}, counts);
  ASSERT_EQ(o.t.size(), 11u);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(mp_decimal(o.t[k].raw()), known[k - 1]) << "T_" << k;
}

// Across several wavefront blocks: every T_k equals the stage-by-stage
// computation on GMP's integers, and each is final when announced, in
// increasing order.
TEST(TangentNumbers, WavefrontBlocksGiveTheStageByStageValues) {
  const int m = 90;
  std::vector<mpz_t> z(m + 1);
  for (auto& x : z) mpz_init(x);
  mpz_set_ui(z[1], 1);
  for (int k = 2; k <= m; ++k) mpz_mul_ui(z[k], z[k - 1], k - 1);
  for (int k = 2; k <= m; ++k)
    for (int j = k; j <= m; ++j) {
      mpz_mul_ui(z[j], z[j], j - k + 2);
      mpz_addmul_ui(z[j], z[j - 1], j - k);
    }

  table_owner o;
  std::vector<int> order;
  std::vector<std::string> at_final(m + 1);
  bz::op_counts counts;
  bz::tangent_numbers(
      m, o.t,
      [&](int32_t k) {
        order.push_back(k);
        at_final[k] = mp_decimal(o.t[k].raw());
      },
      counts);
  ASSERT_EQ(order.size(), static_cast<size_t>(m));
  for (int k = 1; k <= m; ++k) {
    EXPECT_EQ(order[k - 1], k);
    char* want = mpz_get_str(nullptr, 10, z[k]);
    EXPECT_EQ(mp_decimal(o.t[k].raw()), want) << "T_" << k;
    EXPECT_EQ(at_final[k], want) << "T_" << k << " when announced";
    free(want);
  }
  for (auto& x : z) mpz_clear(x);
}

bz::run_result run_tangent(int32_t lower, int32_t upper, recorder& rec) {
  zero_clock clock;
  return bz::run_tangent_table(lower, upper, {rec, rec, rec, clock, '.'});
}

std::vector<std::string> without_summary(std::vector<std::string> lines) {
  lines.resize(lines.size() - 6);
  return lines;
}

// The same report blocks, byte for byte, as the recurrence for every even
// index up to 1500.
TEST(TangentRun, SameValuesAsTheRecurrenceUpTo1500) {
  recorder by_recurrence, by_tangent;
  zero_clock clock;
  bz::run_bernoulli_table("2", "1500", {by_recurrence, by_recurrence, by_recurrence, clock, '.'});
  run_tangent(2, 1500, by_tangent);
  ASSERT_EQ(by_recurrence.lines.size(), 750u * 6 + 6);
  EXPECT_EQ(without_summary(by_tangent.lines), without_summary(by_recurrence.lines));
}

// Counts of what the method does: m - 1 products for stage 1; per stage k one
// doubling and m - k steps of two products and an addition; per reported
// value a product by 2k and a reduction. Progress as for the recurrence.
TEST(TangentRun, CountsSummaryAndProgress) {
  struct row {
    int32_t lower, upper;
    std::vector<std::string> counts;
  };
  const row rows[] = {
      {2, 12, {"10 Additionen", "0 Binomialkoeffizienten", "36 Multiplikationen", "6 K\xC3\xBCrzungen"}},
      {12, 12, {"10 Additionen", "0 Binomialkoeffizienten", "31 Multiplikationen", "1 K\xC3\xBCrzungen"}},
      {2, 2, {"0 Additionen", "0 Binomialkoeffizienten", "1 Multiplikationen", "1 K\xC3\xBCrzungen"}},
      {40, 40, {"171 Additionen", "0 Binomialkoeffizienten", "381 Multiplikationen", "1 K\xC3\xBCrzungen"}},
  };
  for (const row& r : rows) {
    recorder rec;
    run_tangent(r.lower, r.upper, rec);
    ASSERT_GE(rec.lines.size(), 6u);
    const std::vector<std::string> tail(rec.lines.end() - 6, rec.lines.end() - 2);
    EXPECT_EQ(tail, r.counts) << r.lower << ".." << r.upper;
  }
  recorder rec;
  run_tangent(2, 12, rec);
  EXPECT_EQ(rec.lines[0], "B(2) = ");
  EXPECT_EQ(rec.lines[32], "- 691 ");
  EXPECT_EQ(rec.lines[34], "2 730 ");

  recorder progress;
  run_tangent(40, 41, progress);
  EXPECT_EQ(progress.log, (std::vector<std::string>{"index 20", "pump", "index 40", "pump", "index "}));
}

// Values that a fault in the arithmetic would give instead of T_k: each one
// fails the denominator check.
TEST(TangentCheck, DenominatorCheckCatchesWrongTangentNumbers) {
  struct fault {
    const char* what;
    void (*apply)(mp_int& t);
  };
  const fault faults[] = {
      {"plus one", [](mp_int& t) { mp_add_d(t, 1, t); }},
      {"minus one", [](mp_int& t) { mp_sub_d(t, 1, t); }},
      {"doubled", [](mp_int& t) { mp_mul_d(t, 2, t); }},
      {"halved", [](mp_int& t) { mp_shr(t, 1, t); }},
      {"zero", [](mp_int& t) { mp_zero(t); }},
      {"a digit flipped", [](mp_int& t) { t.pdigits[t.used / 2] ^= 0x10; }},
  };
  table_owner o;
  bz::op_counts counts;
  bz::tangent_numbers(600, o.t, [](int32_t) {}, counts);
  mp_int num{}, den{}, t{};
  mp_init(num);
  mp_init(den);
  mp_init(t);
  for (int32_t k : {2, 3, 6, 50, 333, 600}) {
    bz::bernoulli_from_tangent(k, o.t[k].raw(), num, den, counts);  // the true value passes
    for (const fault& f : faults) {
      mp_copy(o.t[k].raw(), t);
      f.apply(t);
      EXPECT_THROW(bz::bernoulli_from_tangent(k, t, num, den, counts), bz::internal_error)
          << "T_" << k << " " << f.what;
    }
  }
  try {
    mp_set_int(t, 273);  // T_4 + 1
    bz::bernoulli_from_tangent(4, t, num, den, counts);
    ADD_FAILURE() << "T_4 + 1 passed";
  } catch (const bz::internal_error& e) {
    EXPECT_STREQ(e.what(),
                 "internal error: B(8) does not reduce to the denominator 30, the product of the primes p "
                 "with p - 1 dividing 8");
  }
  mp_clear(num);
  mp_clear(den);
  mp_clear(t);
}

// A fault injected into a run: the blocks before it stay, the faulty value is
// never reported, and the error leaves the run.
TEST(TangentCheck, FaultInARunIsRaisedNotReported) {
  bz::tangent_fault_hook = [](int32_t k, mp_int& t) {
    if (k == 4) mp_add_d(t, 1, t);
  };
  recorder rec;
  EXPECT_THROW(run_tangent(2, 20, rec), bz::internal_error);
  bz::tangent_fault_hook = nullptr;
  EXPECT_EQ(rec.lines.size(), 3u * 6);
  EXPECT_EQ(rec.lines.back(), " ");
  EXPECT_EQ(rec.lines[12], "B(6) = ");
}

}  // namespace

namespace {

// The progress model grows with the index, and the texts of reported values
// add to it only from the lower index on.
TEST(TangentRun, CostModelForProgress) {
  const auto all = bz::tangent_cost_model(2, 5000);
  const auto late = bz::tangent_cost_model(4000, 5000);
  double before = 0;
  for (int32_t n = 2; n <= 5000; n += 2) {
    ASSERT_GT(all(n), before) << n;
    before = all(n);
  }
  EXPECT_LT(late(100), all(100));
  EXPECT_LT(late(5000), all(5000));
  // Most of the work of the numbers is done early, since every stage sweeps
  // all entries above it: for one value, half the indices are more than half
  // the run.
  const auto one = bz::tangent_cost_model(5000, 5000);
  EXPECT_GT(one(2500) / one(5000), 0.5);
}

}  // namespace
