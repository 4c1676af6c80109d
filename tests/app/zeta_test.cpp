// The zeta method: the same bytes as the tangent method in every format, on
// one thread or several; the error bound at the smallest index and where the
// number of powers and the precision step; faults caught by its checks; its
// range; the long reals and the modular residues it rests on.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "bernoulli_driver.h"
#include "bernoulli_mod_p.h"
#include "cli.h"
#include "command_runner.h"
#include "long_real.h"
#include "mp/mp_base.h"
#include "mp/mp_prime.h"
#include "storage.h"
#include "options.h"
#include "tangent_table.h"
#include "zeta_table.h"
#include "zeta_value.h"

namespace {

using bzt::command;
using bzt::outcome;

// The most threads the command accepts (--threads=64).
constexpr int32_t kMostThreads = bz::kMaxThreads;

// The text without its last `lines` lines.
std::string without_last_lines(const std::string& s, int lines) {
  size_t end = s.size();
  for (int k = 0; k <= lines && end > 0; ++k) end = s.rfind('\n', end - 1) == std::string::npos ? 0 : s.rfind('\n', end - 1);
  return s.substr(0, end + 1);
}

// "bernoulli: A additions, ... R reductions, " without the time.
std::string counts_of(const std::string& err) { return err.substr(0, err.rfind(',')); }

// Every even index up to 3000 in every format: the same bytes as the tangent
// method's, but for the summary with the counts and the time.
TEST(ZetaCommand, SameBytesAsTheTangentMethodUpTo3000InEveryFormat) {
  const std::vector<std::vector<std::string>> formats = {
      {"--format=plain"}, {"--format=csv"}, {"--format=report"}, {"--format=report", "--encoding=cp1252"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.back());
    std::vector<std::string> zeta = f, tangent = f;
    for (const char* a : {"--method=zeta", "-q", "2", "3000"}) zeta.push_back(a);
    for (const char* a : {"--method=tangent", "-q", "2", "3000"}) tangent.push_back(a);
    const outcome z = command(zeta), t = command(tangent);
    ASSERT_EQ(z.status, 0) << z.err;
    ASSERT_EQ(t.status, 0) << t.err;
    if (f.front() == "--format=report") {
      EXPECT_TRUE(without_last_lines(z.out, 6) == without_last_lines(t.out, 6));
      EXPECT_EQ(z.out.size() / 1000, t.out.size() / 1000);
    } else {
      EXPECT_TRUE(z.out == t.out) << "sizes " << z.out.size() << " and " << t.out.size();
    }
  }
}

// The counts: per value of a descent one product by a word and one addition
// for each power summed, two long products; a single value by the Euler
// product one product and one addition per prime, two long products; one
// reduction per value written.
TEST(ZetaCommand, CountsOfOneValueAndOfARange) {
  const std::vector<bz::zeta_point> plan = bz::zeta_plan(3000);
  const int32_t primes = bz::euler_plan(3000).primes;
  const outcome one = command({"--method=zeta", "--format=plain", "3000"});
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(counts_of(one.err), "bernoulli: " + std::to_string(primes) + " additions, 0 binomial coefficients, " +
                                    std::to_string(primes + 2) + " multiplications, 1 reductions");
  int32_t sum = 0;
  for (int32_t n = 2000; n <= 3000; n += 2) sum += (plan[n / 2].terms_bound - 1) / 2;
  const outcome range = command({"--method=zeta", "--format=csv", "2000", "3000"});
  ASSERT_EQ(range.status, 0);
  EXPECT_EQ(counts_of(range.err), "bernoulli: " + std::to_string(sum) + " additions, 0 binomial coefficients, " +
                                      std::to_string(sum + 2 * 501) + " multiplications, 501 reductions");
  // B(2) from the tangent numbers, B(4) on from the zeta function.
  const outcome small = command({"--method=zeta", "--format=plain", "-q", "2", "12"});
  EXPECT_EQ(small.out, "B(2) = 1/6\nB(4) = -1/30\nB(6) = 1/42\nB(8) = -1/30\nB(10) = 5/66\nB(12) = -691/2730\n");
  const outcome odd = command({"--method=zeta", "--format=plain", "-q", "7"});
  EXPECT_EQ(odd.out, "B(7) = 0\n");
  // The denominator of B(5002): 2 3 83 5003 (as the tangent method's test says).
  const outcome beyond = command({"--method=zeta", "--format=csv", "-q", "5002"});
  EXPECT_TRUE(beyond.out.ends_with(",2491494\n")) << beyond.out.substr(beyond.out.size() - 20);
}

// One, two, three or the most threads the option accepts: the same bytes on
// stdout and the same counts. 4284..4420 on 64 threads steps the powers by
// j^128, whose bound once overflowed the doubles and refused right values.
TEST(ZetaCommand, ThreadsGiveIdenticalBytes) {
  const std::vector<std::vector<std::string>> runs = {
      {"--format=plain", "2", "1600"}, {"--format=report", "1000", "1100"}, {"--format=csv", "4000"},
      {"--format=plain", "2", "2"},    {"--format=plain", "4", "6"},        {"--format=csv", "3", "9"},
      {"--format=plain", "4284", "4420"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r[1] + " " + r.back());
    std::vector<outcome> got;
    for (const char* t : {"--threads=1", "--threads=2", "--threads=3", "--threads=64"}) {
      std::vector<std::string> args = r;
      args.insert(args.begin(), {"--method=zeta", t});
      got.push_back(command(args));
      ASSERT_EQ(got.back().status, 0) << got.back().err;
    }
    for (size_t k = 1; k < got.size(); ++k) {
      if (r.front() == "--format=report") {
        EXPECT_TRUE(without_last_lines(got[k].out, 2) == without_last_lines(got[0].out, 2));
      } else {
        EXPECT_TRUE(got[k].out == got[0].out);
        EXPECT_EQ(counts_of(got[k].err), counts_of(got[0].err));
      }
    }
  }
}

TEST(ZetaCommand, RangeAndThreadsAreChecked) {
  const std::string top = std::to_string(bz::zeta_max_upper);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--method=zeta", "2", std::to_string(bz::zeta_max_upper + 2)},
       "UPPER must lie between 2 and " + top + " with --method=zeta (got " + std::to_string(bz::zeta_max_upper + 2) + ")"},
      {{"--method=zeta", "100000"}, "N must lie between 2 and " + top + " with --method=zeta (got 100000)"},
      {{"--method=modular", "100000"}, "N must lie between 2 and " + top + " with --method=modular (got 100000)"},
      {{"--method=modular", "1"}, "N must lie between 2 and " + top + " with --method=modular (got 1)"},
      {{"--method=zeta", "--threads=0", "12"}, "--threads must be a count from 1 to 64, not '0'"},
      {{"--method=zeta", "--threads=65", "12"}, "--threads must be a count from 1 to 64, not '65'"},
      {{"--method=zeta", "--threads", "two", "12"}, "--threads must be a count from 1 to 64, not 'two'"},
      {{"12", "--threads"}, "--threads needs a value: a count from 1 to 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bernoulli: " + c.message + "\nbernoulli: Try 'bernoulli --help'.\n");
  }
  const outcome help = command({"--help"});
  EXPECT_NE(help.out.find("--method=zeta"), std::string::npos);
  EXPECT_NE(help.out.find("--threads=N         threads for --method=zeta and --method=modular, from 1\n"
                          "                      to 64"),
            std::string::npos);
}

// ---- The error bound ---------------------------------------------------------------

struct null_front final : bz::report_sink, bz::progress_sink, bz::event_pump, bz::tick_clock {
  std::vector<std::string> lines;
  void clear() override { lines.clear(); }
  void append_line(const std::string& line) override { lines.push_back(line); }
  void index_reached(int32_t) override {}
  void elapsed(long double) override {}
  void run_ended() override {}
  void process_pending_events() override {}
  int64_t frequency() override { return 1000; }
  int64_t counter() override { return 0; }
};

std::vector<bz::zeta_value_trace> traced_run(int32_t lower, int32_t upper, int32_t threads) {
  null_front f;
  std::vector<bz::zeta_value_trace> trace;
  bz::run_zeta_table(lower, upper, {f, f, f, f, '.'}, threads, &trace);
  return trace;
}

void expect_within_bound(const std::vector<bz::zeta_value_trace>& trace, int32_t first, int32_t last) {
  ASSERT_EQ(trace.size(), static_cast<size_t>((last - first) / 2 + 1));
  for (const bz::zeta_value_trace& v : trace) {
    EXPECT_LT(v.error_bound, 0.25) << "B(" << v.n << ")";
    EXPECT_LE(v.distance, v.error_bound) << "B(" << v.n << ")";
  }
  EXPECT_EQ(trace.front().n, first);
  EXPECT_EQ(trace.back().n, last);
}

// From the smallest index the method takes, on one and on two threads (the
// second steps by 4, with products by j^4).
TEST(ZetaErrorBound, HoldsFromTheSmallestIndex) {
  for (int32_t threads : {1, 2}) {
    SCOPED_TRACE(threads);
    const auto trace = traced_run(bz::zeta_min_index, 600, threads);
    expect_within_bound(trace, bz::zeta_min_index, 600);
    EXPECT_EQ(traced_run(bz::zeta_min_index, bz::zeta_min_index, threads).size(), 1u);
  }
}

// Around the indices where the number of powers grows and where the precision
// takes its second term (the steps that must not enlarge a power's error), as
// single values and as short descents through them.
TEST(ZetaErrorBound, HoldsWhereThePowersAndThePrecisionStep) {
  const std::vector<bz::zeta_point> plan = bz::zeta_plan(6000);
  std::vector<int32_t> points;
  for (int32_t n = 6; n <= 6000 && points.size() < 6; n += 2)
    if (plan[n / 2].terms_bound > plan[n / 2 - 1].terms_bound && (points.empty() || n > 2 * points.back()))
      points.push_back(n);
  int32_t contracted = 0;
  for (int32_t n = 6; n <= 6000; n += 2) {
    const int32_t g = plan[n / 2].precision - plan[n / 2].numerator_bits;
    if (g > 2 * 13 + 4 + 10 && contracted == 0 && n > 200) contracted = n;
  }
  if (contracted != 0) points.push_back(contracted);
  ASSERT_GE(points.size(), 4u);
  for (int32_t n : points) {
    SCOPED_TRACE(n);
    const int32_t lo = std::max(bz::zeta_min_index, n - 8);
    expect_within_bound(traced_run(n, n, 1), n, n);
    expect_within_bound(traced_run(lo, n + 8, 1), lo, n + 8);
    expect_within_bound(traced_run(lo, n + 8, 2), lo, n + 8);
  }
}

// The bound of the powers' errors along the longest descents of the range, on
// one, two and the most threads the command accepts (steps by j^128), without
// any long arithmetic: every power within E_pow, the sum within
// E_S = c E_pow + 1, Z within E_Z, and E_Z 2^(L - F) far below 1/4.
TEST(ZetaErrorBound, PowersStayWithinTheBoundOverTheWholeRange) {
  const std::vector<bz::zeta_point> plan = bz::zeta_plan(bz::zeta_max_upper);
  for (int32_t t : {1, 2, kMostThreads}) {
    for (int32_t top : {bz::zeta_max_upper, bz::zeta_max_upper - 2, 5000}) {
      bz::long_real::bound e_pow(30.0), worst;  // the largest error of a power at the start
      for (int32_t n = top; n >= bz::zeta_min_index; n -= 2 * t) {
        const bz::zeta_point& at = plan[n / 2];
        if (n != top)
          e_pow = bz::zeta_power_error_step(e_pow, at.terms_bound, 2 * t,
                                            plan[(n + 2 * t) / 2].precision - at.precision);
        const bz::long_real::bound e_s = bz::long_real::bound((at.terms_bound - 1) / 2) * e_pow + bz::long_real::bound(1.0);
        const bz::long_real::bound e_z = bz::long_real::bound(1.07) * e_s + bz::long_real::bound(at.precision / n + 3.0);
        const bz::long_real::bound value = bz::long_real::ldexp(bz::long_real::bound(1.01) * e_z, at.numerator_bits - at.precision);
        if (worst < value) worst = value;
      }
      EXPECT_LT(worst.to_double(), 1.0 / 16) << "t = " << t << ", top = " << top;
    }
  }
}

// One step of the powers' bound with the most threads the command accepts, at
// a low index (where J*^128 is 2^1550 but the factor with 2^-dF is 2^-171)
// and at the top of the range; and where the factor is near 1, the same as
// the product formed in doubles.
TEST(ZetaErrorBound, PowerStepWithTheMostThreadsIsFinite) {
  const std::vector<bz::zeta_point> plan = bz::zeta_plan(bz::zeta_max_upper);
  const int32_t stride = 2 * kMostThreads;
  for (int32_t n : {4292, bz::zeta_max_upper - stride}) {
    SCOPED_TRACE(n);
    const bz::zeta_point& at = plan[n / 2];
    const int32_t df = plan[(n + stride) / 2].precision - at.precision;
    const double log2_factor = stride * std::log2(static_cast<double>(at.terms_bound)) - df;
    ASSERT_GT(stride * std::log2(static_cast<double>(at.terms_bound)), 1024);  // past the doubles
    ASSERT_LT(log2_factor, 0);
    const double got = bz::zeta_power_error_step(bz::long_real::bound(30.0), at.terms_bound, stride, df).to_double();
    EXPECT_GE(got, 1 + 30 * std::exp2(log2_factor));
    EXPECT_LE(got, (1 + 30 * std::exp2(log2_factor)) * (1 + 1e-8));
  }
  // A step by j^2 with a shift of 40 bits: the factor 99^2 2^-40 in doubles.
  const double got = bz::zeta_power_error_step(bz::long_real::bound(7.0), 99, 2, 40).to_double();
  const double want = 7 * 99.0 * 99.0 * std::ldexp(1.0, -40) + 1;
  EXPECT_GE(got, want);
  EXPECT_LE(got, want * (1 + 1e-8));
}

// ---- Progress -----------------------------------------------------------------------

// Every progress call in order, with a clock that advances a second at
// every reading (so that every computed value is worth a report).
struct progress_log final : bz::report_sink, bz::progress_sink, bz::event_pump, bz::tick_clock {
  std::vector<std::string> log;
  struct computed_call {
    int32_t done, total, working_at;
  };
  std::vector<computed_call> computed;
  size_t first_line_at = 0;  // log entries before the first report line
  int64_t ticks = 0;
  void clear() override {}
  void append_line(const std::string&) override {
    if (first_line_at == 0) first_line_at = log.size();
  }
  void index_reached(int32_t n) override { log.push_back("index " + std::to_string(n)); }
  void elapsed(long double) override { log.push_back("elapsed"); }
  void run_ended() override { log.push_back("ended"); }
  std::atomic<int32_t> computed_reports{0};
  void values_computed(int32_t done, int32_t total, int32_t working_at) override {
    log.push_back("computed");
    computed.push_back({done, total, working_at});
    ++computed_reports;
  }
  void process_pending_events() override {}
  int64_t frequency() override { return 1; }
  int64_t counter() override { return ++ticks; }
};

// The values are computed from the top down before any is written: that
// phase reports from its start (nothing computed, working at the top) to its
// end (all computed), the count never going back and the index never up,
// each report followed by the time; only then come the written indices.
TEST(ZetaProgress, ComputingIsReportedFromTheStart) {
  static progress_log* log = nullptr;
  for (int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    progress_log p;
    // The descent waits at B(590) (some values done) for a report of them,
    // so that one comes between the first and the last whatever the threads'
    // pace; a report that never comes fails the test after a minute.
    log = &p;
    bz::zeta_fault_hook = [](int32_t n, int32_t j, mp_int&) {
      if (n != 590 || j != 3) return;
      for (int k = 0; k < 60000 && log->computed_reports < 2; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    bz::run_zeta_table(2, 600, {p, p, p, p, '.'}, threads);
    bz::zeta_fault_hook = nullptr;
    ASSERT_GE(p.computed.size(), 3u);
    EXPECT_EQ(p.log[0], "computed");
    EXPECT_EQ(p.log[1], "elapsed");
    EXPECT_EQ(p.computed.front().done, 0);
    EXPECT_EQ(p.computed.front().working_at, 600);
    const int32_t total = bz::zeta_values_computed(2, 600);
    EXPECT_EQ(total, 299);
    for (size_t k = 0; k < p.computed.size(); ++k) {
      EXPECT_EQ(p.computed[k].total, total);
      if (k > 0) {
        EXPECT_GE(p.computed[k].done, p.computed[k - 1].done);
        if (p.computed[k].working_at != 0) {
          EXPECT_LE(p.computed[k].working_at, p.computed[k - 1].working_at);
        }
      }
    }
    EXPECT_EQ(p.computed.back().done, total);
    EXPECT_EQ(p.computed.back().working_at, 0);
    // The last report of the computing comes before the first written index.
    const auto last_computed = std::find(p.log.rbegin(), p.log.rend(), "computed");
    const auto first_index = std::find(p.log.begin(), p.log.end(), "index 20");
    ASSERT_NE(first_index, p.log.end());
    EXPECT_LT(p.log.rend() - last_computed - 1, first_index - p.log.begin());
    EXPECT_GT(p.first_line_at, static_cast<size_t>(p.log.rend() - last_computed - 1));
  }
}

// The cost model's axis: the values computed from the top down, then the
// written indices after them; increasing along it, and most of a long run's
// cost lies in the computing of the top values.
TEST(ZetaProgress, CostModelRunsThroughComputingAndWriting) {
  const int32_t computed = bz::zeta_values_computed(1000, 3000);
  EXPECT_EQ(computed, 1001);
  EXPECT_EQ(bz::zeta_values_computed(2, 2), 0);
  EXPECT_EQ(bz::zeta_values_computed(7, 7), 0);
  const auto cost = bz::zeta_cost_model(1000, 3000);
  EXPECT_EQ(cost(0), 0);
  double before = 0;
  for (int32_t p = 1; p <= computed + 3000; ++p) {
    if (p > computed && (p - computed) % 2 != 0) continue;
    EXPECT_GE(cost(p), before) << p;
    before = cost(p);
  }
  EXPECT_EQ(cost(computed + 998), cost(computed));  // below LOWER nothing is written
  EXPECT_GT(cost(computed + 1000), cost(computed));
  // The first tenth of the values computed, those at the top, cost more than
  // a tenth of the computing.
  EXPECT_GT(cost(computed / 10), 0.1 * cost(computed));
}

// ---- Memory that runs out ----------------------------------------------------------

// Counts the library's live blocks and refuses the allocation numbered
// refuse_at (counting from 1; 0: none).
std::atomic<int64_t> g_live_blocks{0};
std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_refuse_at{0};
void* counting_allocate(size_t size) {
  if (++g_allocations == g_refuse_at) return nullptr;
  void* p = std::malloc(size);
  if (p != nullptr) ++g_live_blocks;
  return p;
}
void* counting_resize(void* p, size_t size) { return g_allocations == g_refuse_at ? nullptr : std::realloc(p, size); }
void counting_release(void* p) {
  if (p != nullptr) --g_live_blocks;
  std::free(p);
}

// A run of the values below the zeta method's first index, from tangent
// numbers, with its k-th allocation refused for every k until it completes:
// the library's error leaves the run and every block it took is released.
TEST(ZetaRun, MemoryRunningOutReleasesEverything) {
  mp_set_allocator({counting_allocate, counting_resize, counting_release});
  struct restore {
    ~restore() { mp_set_allocator(mp_default_allocator()); }
  } restore_allocator;
  null_front f;
  int32_t failed = 0;
  for (int64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    g_live_blocks = 0;
    g_allocations = 0;
    g_refuse_at = k;
    try {
      bz::run_zeta_table(2, 2, {f, f, f, f, '.'}, 1);
      EXPECT_EQ(g_live_blocks, 0);
      break;
    } catch (const MPXMemory&) {
      ++failed;
    }
    EXPECT_EQ(g_live_blocks, 0);
  }
  EXPECT_GT(failed, 2);
}

// ---- The checks ----------------------------------------------------------------------

// A fault in one power: the value is not written, the run ends with status 1
// and an internal error (here the distance to the nearest integer shows it).
TEST(ZetaCheck, FaultInOnePowerIsCaught) {
  bz::zeta_fault_hook = [](int32_t n, int32_t j, mp_int& x) {
    if (n == 600 && j == 5) {
      mp_int one{};
      mp_init(one);
      mp_2expt(one, mp_bitsize(x) / 2);
      mp_add(x, one, x);
      mp_clear(one);
    }
  };
  const outcome r = command({"--method=zeta", "--format=plain", "2", "1000"});
  bz::zeta_fault_hook = nullptr;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("bernoulli: internal error: B(600) ")) << r.err;
}

// D(n), the product of the primes p with p - 1 | n.
uint32_t denominator(int32_t n) {
  uint32_t d = 1;
  for (int32_t e = 1; e <= n; ++e)
    if (n % e == 0 && is_prime32(static_cast<uint32_t>(e) + 1)) d *= static_cast<uint32_t>(e) + 1;
  return d;
}

// A wrong numerator that still reduces to the right denominator (N + D): the
// modular check finds it; a multiple by a prime of D: the check of the
// denominator finds it. The values before it are written, it is not.
TEST(ZetaCheck, WrongNumeratorsAreCaughtByTheChecks) {
  bz::zeta_numerator_hook = [](int32_t n, mp_int& num) {
    if (n == 500 || n == 3000) mp_add_d(num, denominator(n), num);
  };
  outcome r = command({"--method=zeta", "--format=plain", "2", "1000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("B(498) = " + command({"--method=tangent", "--format=plain", "-q", "498"}).out.substr(9)))
      << r.out.substr(r.out.size() - 100);
  EXPECT_EQ(r.out.find("B(500)"), std::string::npos);
  EXPECT_TRUE(r.err.starts_with("bernoulli: internal error: B(500) fails the check modulo " +
                                std::to_string(bz::large_check_prime(1000)) + ": numerator "))
      << r.err;

  // One value alone, of an index where Voronoi's congruence is cheaper than
  // the table: the check by the congruence.
  r = command({"--method=zeta", "--format=plain", "3000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("bernoulli: internal error: B(3000) fails the check modulo " +
                                std::to_string(bz::check_prime(3000, 65537)) + ": numerator "))
      << r.err;

  bz::zeta_numerator_hook = [](int32_t n, mp_int& num) {
    if (n == 500) mp_mul_d(num, 101, num);
  };
  r = command({"--method=zeta", "--format=plain", "500"});
  bz::zeta_numerator_hook = nullptr;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "bernoulli: internal error: B(500) does not reduce to the denominator 8365830: its numerator is divisible "
            "by 101.\n");
}

// B(n) mod p by tangent numbers and by Voronoi's congruence against the
// exact values of the tangent method.
TEST(ZetaCheck, ResiduesModPAgreeWithTheExactValues) {
  std::vector<mp::integer> t;
  bz::op_counts counts;
  const int32_t m = 300;
  bz::tangent_numbers(m, t, [](int32_t) {}, counts);
  for (uint32_t p : {bz::check_prime(600, 0), bz::check_prime(600, 65537), bz::large_check_prime(600)}) {
    SCOPED_TRACE(p);
    const std::vector<uint32_t> table = bz::bernoulli_table_mod_p(m, p);
    mp_int num{}, den{};
    mp_init(num);
    mp_init(den);
    for (int32_t k = 1; k <= m; ++k) {
      bz::bernoulli_from_tangent(k, t[k].raw(), num, den, counts);
      mp_digit rn = 0, rd = 0;
      mp_div_d(num, p, nullptr, rn);
      mp_div_d(den, p, nullptr, rd);
      const uint32_t want = bz::mul_mod(bz::signed_residue(rn, num.sign != 0, p), bz::inverse_mod(rd, p), p);
      EXPECT_EQ(table[k], want) << "B(" << 2 * k << ")";
      if (k % 37 == 1 && p < 1000000) {
        EXPECT_EQ(bz::bernoulli_mod_p(2 * k, p), want) << "B(" << 2 * k << ")";
      }
    }
    mp_clear(num);
    mp_clear(den);
  }
}

// ---- The range --------------------------------------------------------------------

// zeta_max_upper is the largest even index whose working precision leaves 256
// bits below the library's limit; the numerator itself fits there too.
TEST(ZetaPlan, UpperLimitIsTheLargestThatFits) {
  const std::vector<bz::zeta_point> plan = bz::zeta_plan(bz::zeta_max_upper + 2);
  const bz::zeta_point& top = plan[bz::zeta_max_upper / 2];
  EXPECT_LE(top.precision + 256, bz::long_real::kFitBits);
  EXPECT_GT(plan[bz::zeta_max_upper / 2 + 1].precision + 256, bz::long_real::kFitBits);
  EXPECT_LE(top.numerator_bits, MP_MAXBIT);
  for (int32_t n = bz::zeta_min_index + 2; n <= bz::zeta_max_upper; n += 2) {
    ASSERT_GE(plan[n / 2].precision, plan[n / 2 - 1].precision) << n;
    ASSERT_GE(plan[n / 2].terms_bound, plan[n / 2 - 1].terms_bound) << n;
    ASSERT_GT(plan[n / 2].precision, plan[n / 2].numerator_bits) << n;
  }
}

// ---- Long reals -----------------------------------------------------------------------

using bz::long_real::integer;

integer from_mpz(const mpz_t z) {
  char* s = mpz_get_str(nullptr, 16, z);
  integer r(s, 16);
  free(s);
  return r;
}

bool equals(const integer& a, const mpz_t z) {
  char* s = mpz_get_str(nullptr, 16, z);
  const bool same = a.to_string(16) == s;
  free(s);
  return same;
}

void to_mpz(const integer& r, mpz_t z) { mpz_set_str(z, r.to_string(16).c_str(), 16); }

// Products and quotients past the digit limit, cut into parts, against GMP.
TEST(LongReal, ProductsAndQuotientsBeyondTheDigitLimit) {
  gmp_randstate_t rs;
  gmp_randinit_default(rs);
  gmp_randseed_ui(rs, 25);
  mpz_t a, b, x, y;
  mpz_inits(a, b, x, y, nullptr);
  const struct {
    int abits, bbits, drop;
  } products[] = {{700000, 600000, 400000}, {1000000, 900000, 950000}, {3000, 5000, 100}, {200000, 10, 0}};
  for (const auto& c : products) {
    SCOPED_TRACE(std::to_string(c.abits) + " x " + std::to_string(c.bbits));
    mpz_rrandomb(a, rs, c.abits);
    mpz_rrandomb(b, rs, c.bbits);
    integer r;
    const int32_t leaves = bz::long_real::mul_shr(from_mpz(a), from_mpz(b), c.drop, r);
    EXPECT_EQ(leaves > 1, c.abits + c.bbits > bz::long_real::kFitBits);
    mpz_mul(x, a, b);
    mpz_fdiv_q_2exp(x, x, c.drop);
    to_mpz(r, y);
    mpz_sub(x, x, y);  // exact - truncated: in [0, leaves)
    EXPECT_GE(mpz_sgn(x), 0);
    EXPECT_LT(mpz_cmp_si(x, leaves), 0);
  }
  const struct {
    int abits, k, bbits;
  } quotients[] = {{600000, 600000, 500000}, {20, 1000000, 900000}, {5000, 300, 2000}};
  for (const auto& c : quotients) {
    SCOPED_TRACE(std::to_string(c.abits) + " << " + std::to_string(c.k) + " / " + std::to_string(c.bbits));
    mpz_rrandomb(a, rs, c.abits);
    mpz_rrandomb(b, rs, c.bbits);
    integer q;
    bz::long_real::div_shl(from_mpz(a), c.k, from_mpz(b), q);
    mpz_mul_2exp(x, a, c.k);
    mpz_fdiv_q(x, x, b);
    EXPECT_TRUE(equals(q, x));
  }
  for (int32_t k : {3, 16, 17, 1000, 520000}) {
    SCOPED_TRACE(k);
    integer s;
    bz::long_real::isqrt_shl(10005, k, s);
    mpz_set_ui(x, 10005);
    mpz_mul_2exp(x, x, 2 * k);
    mpz_sqrt(x, x);
    EXPECT_TRUE(equals(s, x));
  }
  mpz_clears(a, b, x, y, nullptr);
  gmp_randclear(rs);
}

// pi: its known leading hexadecimal digits, and two precisions that agree
// within their bounds.
TEST(LongReal, PiAndItsBound) {
  const bz::long_real::real p = bz::long_real::pi(4000);
  bz::long_real::bound err;
  const integer head = bz::long_real::to_fixed(p, 4 * 39, err);
  EXPECT_EQ(head.to_string(16), "3243f6a8885a308d313198a2e03707344a409382");
  EXPECT_LT(err.to_double(), 2.0);
  EXPECT_TRUE(p.rel < bz::long_real::bound::pow2(-3990));
  const bz::long_real::real q = bz::long_real::pi(9000);
  bz::long_real::bound e1, e2;
  const integer a = bz::long_real::to_fixed(p, 3990, e1), b = bz::long_real::to_fixed(q, 3990, e2);
  integer d = a - b;
  EXPECT_LE(d.bit_length(), 3) << d.to_string();
}

}  // namespace
