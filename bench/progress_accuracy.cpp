// How good the command's estimate of the time left is: runs a table by one
// method, feeds the progress estimate the times the run reports, exactly as
// the command's progress line does, and compares what it said at each
// progress point with the time that in fact remained.
//
//   progress_accuracy recurrence|tangent LOWER UPPER [--cpu] [--trace FILE]
//
// --cpu times the run by the processor time of its thread instead of the
// wall clock, which keeps other work on the machine out of the figures.
// --trace writes every progress point (index, seconds, estimated share,
// estimated seconds left) as CSV. Prints the worst error of the estimate from
// 10 % of the run's time on (while at least 5 % remains), and a few rows.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bernoulli_driver.h"
#include "progress_estimate.h"
#include "startup.h"
#include "tangent_table.h"

namespace {

// The processor time of the calling thread, in nanoseconds.
class thread_cpu_clock final : public bz::tick_clock {
 public:
  int64_t frequency() override { return 1000000000; }
  int64_t counter() override {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
  }
};

struct point {
  int32_t n;
  double seconds, share, left;
};

// Records what the command's progress line would show at each point.
class recorder final : public bz::report_sink, public bz::progress_sink, public bz::event_pump {
 public:
  explicit recorder(bz::progress_estimate estimate) : estimate_(std::move(estimate)) {}
  void clear() override {}
  void append_line(const std::string&) override {}
  void process_pending_events() override {}
  void index_reached(int32_t n) override { index_ = n; }
  void elapsed(long double seconds) override {
    if (index_ == 0) {
      total = static_cast<double>(seconds);
      return;
    }
    estimate_.record(index_, static_cast<double>(seconds));
    points.push_back({index_, static_cast<double>(seconds), estimate_.share_done(), estimate_.seconds_left()});
  }
  void run_ended() override { index_ = 0; }

  std::vector<point> points;
  double total = 0;

 private:
  bz::progress_estimate estimate_;
  int32_t index_ = 0;
};

int usage() {
  std::fprintf(stderr, "usage: progress_accuracy recurrence|tangent LOWER UPPER [--cpu] [--trace FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string method = argv[1];
  const int32_t lower = std::atoi(argv[2]), upper = std::atoi(argv[3]);
  bool cpu = false;
  const char* trace = nullptr;
  for (int k = 4; k < argc; ++k) {
    if (std::strcmp(argv[k], "--cpu") == 0)
      cpu = true;
    else if (std::strcmp(argv[k], "--trace") == 0 && k + 1 < argc)
      trace = argv[++k];
    else
      return usage();
  }
  if ((method != "recurrence" && method != "tangent") || lower < 2 || upper < lower) return usage();
  const bool tangent = method == "tangent";
  if (upper > (tangent ? bz::tangent_max_upper : 5000)) return usage();
  bz::start_units();

  recorder rec(tangent ? bz::progress_estimate(upper, bz::tangent_cost_model(lower, upper))
                       : bz::progress_estimate(upper));
  thread_cpu_clock cpu_clock;
  bz::steady_tick_clock wall_clock;
  bz::tick_clock& clock = cpu ? static_cast<bz::tick_clock&>(cpu_clock) : wall_clock;
  const bz::run_ports ports{rec, rec, rec, clock};
  if (tangent)
    bz::run_tangent_table(lower, upper, ports);
  else
    bz::run_bernoulli_table(std::to_string(lower), std::to_string(upper), ports);

  if (trace != nullptr) {
    if (std::FILE* f = std::fopen(trace, "w")) {
      std::fprintf(f, "n,seconds,share,left\n");
      for (const point& p : rec.points) std::fprintf(f, "%d,%.6f,%.4f,%.4f\n", p.n, p.seconds, p.share, p.left);
      std::fclose(f);
    }
  }

  const double total = rec.total;
  double worst = 0;
  int judged = 0, next_row = 1;
  std::printf("%s %d..%d (%s clock): %.3f s in all\n", method.c_str(), lower, upper, cpu ? "processor" : "wall",
              total);
  std::printf("  %6s %8s %10s %10s %8s\n", "index", "time", "left", "estimate", "error");
  for (const point& p : rec.points) {
    const double left = total - p.seconds;
    if (p.seconds < 0.1 * total || left < 0.05 * total) continue;
    const double error = p.left < 0 ? INFINITY : (p.left - left) / left;
    worst = std::max(worst, std::fabs(error));
    ++judged;
    if (p.seconds >= next_row * 0.1 * total) {  // a row at each tenth of the time
      std::printf("  %6d %8.3f %10.3f %10.3f %+7.0f %%\n", p.n, p.seconds, left, p.left, 100 * error);
      next_row = static_cast<int>(p.seconds / (0.1 * total)) + 1;
    }
  }
  std::printf("  worst error from 10 %% of the time on: %.0f %% over %d progress points\n", 100 * worst, judged);
  return 0;
}
