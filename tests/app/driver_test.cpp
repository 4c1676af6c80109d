// The Bernoulli table run through its interfaces: the exact report, the
// operation counts, the captions and event processing, the index rules, the
// errors, and every reported value against an independent computation.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bernoulli_driver.h"
#include "integer_text.h"
#include "mp/mp_base.h"
#include "report.h"
#include "storage.h"

namespace {

// Records the report lines and, in order, every other call of the run.
struct recorder final : bz::report_sink, bz::progress_sink, bz::event_pump {
  std::vector<std::string> lines;
  std::vector<std::string> log;  // "clear", "index <text>", "time <text>", "pump"
  std::function<void()> on_pump;
  std::function<void(const std::string&)> on_line;

  void clear() override {
    lines.clear();
    log.push_back("clear");
  }
  void append_line(const std::string& line) override {
    lines.push_back(line);
    if (on_line) on_line(line);
  }
  // The progress as a window's captions would show it.
  void index_reached(int32_t n) override { log.push_back("index " + std::to_string(n)); }
  void elapsed(long double seconds) override { log.push_back("time " + bz::elapsed_time_text(seconds, '.') + " s"); }
  void run_ended() override { log.push_back("index "); }
  void process_pending_events() override {
    log.push_back("pump");
    if (on_pump) on_pump();
  }
};

// 1000 counts per second; every reading is one count after the previous, so
// the k-th reading after the start shows k milliseconds.
struct step_clock final : bz::tick_clock {
  int64_t next = 0;
  int frequency_reads = 0;
  int64_t frequency() override {
    ++frequency_reads;
    return 1000;
  }
  int64_t counter() override { return next++; }
};

bz::run_result run(const std::string& lower, const std::string& upper, recorder& rec,
                   char separator = '.') {
  step_clock clock;
  const bz::run_result r = bz::run_bernoulli_table(lower, upper, {rec, rec, rec, clock, separator});
  EXPECT_EQ(clock.frequency_reads, 1);
  return r;
}

bz::op_counts formula_counts(int32_t upper) {
  const int32_t m = upper / 2;
  return {m * (m + 1) / 2, m * (m + 1) / 2, 2 * m * (m + 1) + m, m * (m + 1) / 2 + m};
}

void expect_counts(const bz::op_counts& got, const bz::op_counts& want) {
  EXPECT_EQ(got.additions, want.additions);
  EXPECT_EQ(got.binomials, want.binomials);
  EXPECT_EQ(got.multiplications, want.multiplications);
  EXPECT_EQ(got.reductions, want.reductions);
}

// The reported indices, read from the first line of every block.
std::vector<int> reported_indices(const std::vector<std::string>& lines) {
  std::vector<int> r;
  for (const std::string& l : lines)
    if (l.starts_with("B(")) r.push_back(std::stoi(l.substr(2)));
  return r;
}

const std::vector<std::string> report_2_to_12 = {
    "B(2) = ",  "Z\xC3\xA4hler = ", "1 ",     "Nenner = ", "6 ",      " ",
    "B(4) = ",  "Z\xC3\xA4hler = ", "-1 ",    "Nenner = ", "30 ",     " ",
    "B(6) = ",  "Z\xC3\xA4hler = ", "1 ",     "Nenner = ", "42 ",     " ",
    "B(8) = ",  "Z\xC3\xA4hler = ", "-1 ",    "Nenner = ", "30 ",     " ",
    "B(10) = ", "Z\xC3\xA4hler = ", "5 ",     "Nenner = ", "66 ",     " ",
    "B(12) = ", "Z\xC3\xA4hler = ", "- 691 ", "Nenner = ", "2 730 ",  " ",
    "21 Additionen", "21 Binomialkoeffizienten", "90 Multiplikationen", "27 K\xC3\xBCrzungen",
    "0.001 s", " "};

TEST(BernoulliRun, ReportFrom2To12ByteForByte) {
  recorder rec;
  const bz::run_result r = run("2", "12", rec);
  EXPECT_EQ(rec.lines, report_2_to_12);
  expect_counts(r.counts, {21, 21, 90, 27});
  EXPECT_EQ(r.seconds, 0.001L);
  // No index reaches 20: the captions only change at the end.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"clear", "index ", "time 0.001 s"}));
}

// The report's time line takes the given separator; the progress passes the
// seconds as a number.
TEST(BernoulliRun, TimesUseTheGivenSeparator) {
  recorder rec;
  run("2", "40", rec, ',');
  EXPECT_EQ(rec.lines.at(rec.lines.size() - 2), "0,003 s");
  EXPECT_EQ(rec.log.at(1), "index 20");
  EXPECT_EQ(rec.log.at(2), "time 0.001 s");
}

TEST(BernoulliRun, DefaultInputsReportB500Alone) {
  recorder rec;
  const bz::run_result r = run("500", "500", rec);
  expect_counts(r.counts, {31375, 31375, 125750, 31625});
  ASSERT_EQ(rec.lines.size(), 12u);
  EXPECT_EQ(rec.lines[0], "B(500) = ");
  EXPECT_EQ(rec.lines[6], "31375 Additionen");
  EXPECT_EQ(rec.lines[7], "31375 Binomialkoeffizienten");
  EXPECT_EQ(rec.lines[8], "125750 Multiplikationen");
  EXPECT_EQ(rec.lines[9], "31625 K\xC3\xBCrzungen");
  EXPECT_EQ(rec.lines[11], " ");
}

// The counts depend on the upper index alone; progress comes at every 20th
// index, each time as index caption, time caption, event processing.
TEST(BernoulliRun, CountsAndProgressFollowTheUpperIndex) {
  for (const int32_t upper : {2, 3, 4, 5, 19, 20, 21, 22, 40, 101, 250}) {
    SCOPED_TRACE(upper);
    recorder rec;
    const bz::run_result r = run("5000", std::to_string(upper), rec);  // reports nothing
    expect_counts(r.counts, formula_counts(upper));

    std::vector<std::string> want_log = {"clear"};
    int64_t reading = 1;
    for (int n = 20; n <= upper; n += 20) {
      want_log.push_back("index " + std::to_string(n));
      want_log.push_back("time " + bz::elapsed_time_text(reading++ / 1000.0L, '.') + " s");
      want_log.push_back("pump");
    }
    const std::string total = bz::elapsed_time_text(reading / 1000.0L, '.');
    want_log.push_back("index ");
    want_log.push_back("time " + total + " s");
    EXPECT_EQ(rec.log, want_log);

    const bz::op_counts c = formula_counts(upper);
    const std::vector<std::string> summary = {
        std::to_string(c.additions) + " Additionen",
        std::to_string(c.binomials) + " Binomialkoeffizienten",
        std::to_string(c.multiplications) + " Multiplikationen",
        std::to_string(c.reductions) + " K\xC3\xBCrzungen",
        total + " s",
        " "};
    EXPECT_EQ(rec.lines, summary);
  }
  recorder rec;
  expect_counts(run("2", "2", rec).counts, {1, 1, 5, 2});
}

TEST(BernoulliRun, WhichIndicesAreReported) {
  const struct {
    const char* lower;
    const char* upper;
    std::vector<int> reported;
  } cases[] = {
      {"2", "12", {2, 4, 6, 8, 10, 12}},
      {"3", "12", {4, 6, 8, 10, 12}},  // an odd lower index starts at the next even one
      {"12", "12", {12}},
      {"11", "11", {}},  // upper 11 computes up to 10
      {"600", "100", {}},
      {"13", "12", {}},
      // A lower index out of range behaves as 2.
      {"0", "6", {2, 4, 6}},
      {"1", "6", {2, 4, 6}},
      {"-5", "6", {2, 4, 6}},
      {"5001", "6", {2, 4, 6}},
      {" $4", "8", {4, 6, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + ".." + c.upper);
    recorder rec;
    run(c.lower, c.upper, rec);
    EXPECT_EQ(reported_indices(rec.lines), c.reported);
    EXPECT_EQ(rec.lines.size(), 6 * c.reported.size() + 6);
  }
}

// An upper index out of range behaves as 5000. The whole run is long, so it is
// stopped at its first progress: it got past 20, so the upper index was not
// taken as 0, 1 or 2, and the clamping itself is checked in IndexClamping.
TEST(BernoulliRun, UpperIndexOutOfRangeRunsOn) {
  struct stop {};
  for (const char* upper : {"0", "1", "-5", "5001", "-2147483648"}) {
    SCOPED_TRACE(upper);
    recorder rec;
    rec.on_pump = [] { throw stop{}; };
    EXPECT_THROW(run("2", upper, rec), stop);
    EXPECT_EQ(reported_indices(rec.lines), (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
    EXPECT_EQ(rec.log.at(1), "index 20");
  }
}

TEST(BernoulliRun, TextThatIsNotAnIntegerStopsBeforeAnyComputation) {
  const struct {
    const char* lower;
    const char* upper;
    const char* message;
  } cases[] = {
      {"abc", "12", "'abc' is not a valid integer value"},
      {"2", "12 ", "'12 ' is not a valid integer value"},
      {"2", "", "'' is not a valid integer value"},
      {"x", "y", "'x' is not a valid integer value"},  // the lower field is read first
      {"2", "4294967296", "'4294967296' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    recorder rec;
    rec.lines = {"left from an earlier run"};
    try {
      run(c.lower, c.upper, rec);
      ADD_FAILURE() << "no error";
    } catch (const bz::integer_text_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_EQ(rec.log, std::vector<std::string>{"clear"});  // captions untouched
  }
}

// Memory that runs out in the middle of a run: the library's error leaves
// the run, the lines already appended stay, there is no summary, and every
// integer of the run is released (the sanitizer build checks for leaks).
bool g_refuse_memory = false;
void* refusing_allocate(size_t size) { return g_refuse_memory ? nullptr : std::malloc(size); }
void* refusing_resize(void* p, size_t size) { return g_refuse_memory ? nullptr : std::realloc(p, size); }

TEST(BernoulliRun, LibraryErrorLeavesTheRunWithItsLinesKept) {
  mp_set_allocator({refusing_allocate, refusing_resize, std::free});
  struct restore {
    ~restore() {
      g_refuse_memory = false;
      mp_set_allocator(mp_default_allocator());
    }
  } restore_allocator;

  recorder rec;
  rec.on_line = [&rec](const std::string&) {
    if (rec.lines.size() == 12) g_refuse_memory = true;  // after the block of B(4)
  };
  // Up to 200 the values keep growing, so the run needs more memory after B(4)
  // however little its operations take for themselves; when is not fixed.
  EXPECT_THROW(run("2", "200", rec), MPXMemory);
  g_refuse_memory = false;
  recorder full;
  run("2", "200", full);
  // Whole blocks of the complete run, B(4)'s among them, and no summary.
  ASSERT_GE(rec.lines.size(), 12u);
  EXPECT_EQ(rec.lines.size() % 6, 0u);
  ASSERT_LT(rec.lines.size(), full.lines.size() - 6);
  EXPECT_TRUE(std::equal(rec.lines.begin(), rec.lines.end(), full.lines.begin()));
  // The run did not end as runs end: the index caption was never emptied.
  EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "index "), 0);
}

// A window processes events at every 20th index, and a click arriving there
// starts a whole nested run on the same report; the outer run then goes on
// appending after the nested run's summary.
TEST(BernoulliRun, NestedRunFromEventProcessing) {
  recorder rec;
  bool nested = false;
  rec.on_pump = [&] {
    if (nested) return;
    nested = true;
    run("2", "4", rec);
  };
  run("2", "24", rec);
  EXPECT_EQ(reported_indices(rec.lines), (std::vector<int>{2, 4, 22, 24}));
  EXPECT_EQ(rec.lines[12], "3 Additionen");
  EXPECT_EQ(rec.lines[16], "0.001 s");
  EXPECT_EQ(rec.lines.end()[-6], "78 Additionen");
}

// A stop check that answers true from a given ask on (counting from 1), or
// once the event processing has set its flag.
struct stopper final : bz::stop_check {
  int asks = 0;
  int stop_at_ask = 0;  // 0: only when flagged
  bool flagged = false;
  bool stop_requested() override {
    ++asks;
    return flagged || (stop_at_ask > 0 && asks >= stop_at_ask);
  }
};

bz::run_result run_with_stop(const std::string& lower, const std::string& upper, recorder& rec,
                             stopper& stop) {
  step_clock clock;
  return bz::run_bernoulli_table(lower, upper, {rec, rec, rec, clock, '.', nullptr, &stop});
}

// A stop ends the run before the next term: the blocks of the finished indices
// stay, the index being worked on is dropped, there is no summary, and the
// captions end as after any run (empty index, the elapsed time). The counts
// are those of the terms done.
TEST(BernoulliRun, StopEndsTheRunBeforeTheNextTerm) {
  // Asks per index n: n/2 terms, so indices 2..2k take k(k+1)/2 asks.
  const struct {
    const char* name;
    int stop_at_ask;     // 0: flagged by the event processing at index 20
    std::vector<int> reported;
    bz::op_counts counts;
  } cases[] = {
      {"at the first ask", 1, {}, {0, 0, 0, 0}},
      {"before the first term of index 6", 4, {2, 4}, formula_counts(4)},
      // Asks 4, 5, 6 are the terms of index 6: two are done (4 products each),
      // then the stop; the division by n + 1 and its reduction never come.
      {"inside index 6", 6, {2, 4}, {3 + 2, 3 + 2, 14 + 8, 5 + 2}},
      {"by the event processing at 20", 0, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, formula_counts(20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder rec;
    stopper stop;
    stop.stop_at_ask = c.stop_at_ask;
    rec.on_pump = [&stop] { stop.flagged = true; };
    const bz::run_result r = run_with_stop("2", "5000", rec, stop);
    EXPECT_TRUE(r.stopped);
    expect_counts(r.counts, c.counts);
    EXPECT_EQ(reported_indices(rec.lines), c.reported);
    ASSERT_EQ(rec.lines.size(), 6 * c.reported.size());  // whole blocks, no summary
    if (!c.reported.empty()) {
      EXPECT_EQ(rec.lines.back(), " ");
    }

    // The log ends with the two closing captions; nothing was pumped after the stop.
    ASSERT_GE(rec.log.size(), 3u);
    EXPECT_EQ(rec.log.end()[-2], "index ");
    EXPECT_EQ(rec.log.back(), "time " + bz::elapsed_time_text(r.seconds, '.') + " s");
    if (c.stop_at_ask == 0) {
      EXPECT_EQ(rec.log.end()[-3], "pump");
      EXPECT_EQ(stop.asks, 10 * 11 / 2 + 1);  // every term of 2..20, then the one that stops
    }
  }
}

// A check that never says stop changes nothing: the same report, captions,
// event processing and counts as a run without one, and it is asked before
// every term.
TEST(BernoulliRun, StopCheckThatNeverStopsChangesNothing) {
  recorder plain, checked;
  stopper never;
  const bz::run_result a = run("2", "60", plain);
  const bz::run_result b = run_with_stop("2", "60", checked, never);
  EXPECT_FALSE(a.stopped);
  EXPECT_FALSE(b.stopped);
  EXPECT_EQ(checked.lines, plain.lines);
  EXPECT_EQ(checked.log, plain.log);
  expect_counts(b.counts, a.counts);
  EXPECT_EQ(never.asks, b.counts.binomials);
}

// ---- Every value of a longer run against an independent computation ----------

// B(0..n) by the Akiyama-Tanigawa algorithm on GMP's rationals. It yields
// B(1) = +1/2; the even values, the only ones compared, are the usual ones.
std::vector<std::pair<std::string, std::string>> akiyama_tanigawa(int n) {
  std::vector<std::pair<std::string, std::string>> b(n + 1);
  std::vector<__mpq_struct> a(n + 1);
  for (auto& x : a) mpq_init(&x);
  mpq_t f;
  mpq_init(f);
  for (int m = 0; m <= n; ++m) {
    mpq_set_ui(&a[m], 1, m + 1);
    for (int j = m; j >= 1; --j) {
      mpq_sub(&a[j - 1], &a[j - 1], &a[j]);
      mpq_set_ui(f, j, 1);
      mpq_mul(&a[j - 1], &a[j - 1], f);
    }
    char* num = mpz_get_str(nullptr, 10, mpq_numref(&a[0]));
    char* den = mpz_get_str(nullptr, 10, mpq_denref(&a[0]));
    b[m] = {num, den};
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(num, std::strlen(num) + 1);
    freefunc(den, std::strlen(den) + 1);
  }
  mpq_clear(f);
  for (auto& x : a) mpq_clear(&x);
  return b;
}

std::string ungroup(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r.push_back(c);
  return r;
}

class BernoulliValues : public ::testing::Test {
 protected:
  static constexpr int upper = 1500;
  struct entry {
    int n;
    std::string num, den, num_line, den_line;
  };
  static inline std::vector<entry> entries;
  static inline bz::op_counts counts;

  static void SetUpTestSuite() {
    recorder rec;
    counts = run("2", std::to_string(upper), rec).counts;
    for (size_t i = 0; i + 6 <= rec.lines.size() && rec.lines[i].starts_with("B("); i += 6)
      entries.push_back({std::stoi(rec.lines[i].substr(2)), ungroup(rec.lines[i + 2]),
                         ungroup(rec.lines[i + 4]), rec.lines[i + 2], rec.lines[i + 4]});
  }
  static void TearDownTestSuite() { entries.clear(); }
};

TEST_F(BernoulliValues, EveryEvenIndexUpTo1000MatchesAkiyamaTanigawa) {
  const auto want = akiyama_tanigawa(1000);
  ASSERT_GE(entries.size(), 500u);
  for (size_t k = 0; k < 500; ++k) {
    const entry& e = entries[k];
    ASSERT_EQ(e.n, 2 * static_cast<int>(k) + 2);
    EXPECT_EQ(e.num_line, bz::group_digits(want[e.n].first)) << "numerator of B(" << e.n << ")";
    EXPECT_EQ(e.den_line, bz::group_digits(want[e.n].second)) << "denominator of B(" << e.n << ")";
  }
}

// For every even n: B(n) > 0 for n = 2 mod 4, < 0 for n = 0 mod 4, and (von
// Staudt-Clausen) its denominator is the product of the primes p with p - 1
// dividing n; the fraction is in lowest terms.
TEST_F(BernoulliValues, SignAndDenominatorOfEveryIndex) {
  expect_counts(counts, formula_counts(upper));
  ASSERT_EQ(entries.size(), static_cast<size_t>(upper / 2));
  std::vector<bool> composite(upper + 2, false);
  std::vector<int> primes;
  for (int p = 2; p <= upper + 1; ++p) {
    if (composite[p]) continue;
    primes.push_back(p);
    for (int q = 2 * p; q <= upper + 1; q += p) composite[q] = true;
  }
  mpz_t den, num, want, g;
  mpz_inits(den, num, want, g, nullptr);
  for (const entry& e : entries) {
    SCOPED_TRACE(e.n);
    EXPECT_EQ(e.num[0] == '-', e.n % 4 == 0);
    mpz_set_ui(want, 1);
    for (int p : primes)
      if (e.n % (p - 1) == 0) mpz_mul_ui(want, want, p);
    ASSERT_EQ(mpz_set_str(den, e.den.c_str(), 10), 0);
    ASSERT_EQ(mpz_set_str(num, e.num.c_str(), 10), 0);
    EXPECT_EQ(mpz_cmp(den, want), 0) << e.den;
    mpz_gcd(g, num, den);
    EXPECT_EQ(mpz_cmp_ui(g, 1), 0);
  }
  mpz_clears(den, num, want, g, nullptr);
}

}  // namespace
