// The command: reads the arguments (options.h), runs the table on the
// output (output.h) and turns what ends it into the exit status.
#include "cli.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "bernoulli_driver.h"
#include "options.h"
#include "output.h"
#include "report.h"

#ifndef BZ_VERSION
#define BZ_VERSION "unknown"
#endif

namespace bz {
namespace {

constexpr const char* try_help = "bernoulli: Try 'bernoulli --help'.\n";

// The separator of the user's LC_NUMERIC when it is one printable ASCII
// character (which reads the same in UTF-8 and Windows-1252), else ".". The
// locale goes back to "C" at once, so no other number formatting in the
// process changes.
char locale_decimal_separator() {
  char sep = '.';
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* dp = std::localeconv()->decimal_point;
    if (dp != nullptr && dp[0] > ' ' && dp[0] < 0x7F && dp[1] == '\0') sep = dp[0];
    std::setlocale(LC_NUMERIC, "C");
  }
  return sep;
}

// How a run ended: its exit status, the line for err ("bernoulli: ..."),
// empty when there is none yet, and what the run spent.
struct run_outcome {
  int status = 0;
  std::string message;
  run_result result;
};

// Runs the table on the front end, turning what ends it early (stdout that
// cannot be written, exhausted memory, the library's errors) into status 1
// and its message.
run_outcome run_table(std::FILE* out, std::FILE* err, const cli_options& opt, const run_range& range,
                      char separator) {
  run_outcome o;
  cli_front_end fe(out, err, opt, range, separator);
  steady_tick_clock clock;
  const run_ports ports{.report = fe,
                        .progress = fe,
                        .events = fe,
                        .clock = clock,
                        .decimal_separator = separator,
                        .values = &fe};
  try {
    fe.write_csv_header();
    const int32_t threads = opt.threads > 0 ? opt.threads
                                            : std::clamp(static_cast<int32_t>(std::thread::hardware_concurrency()), 1,
                                                         kMaxThreads);
    o.result = run_table([&] { return opt.method->make_source(range.lower, range.upper, threads); }, ports);
  } catch (const write_error& e) {
    o.status = 1;
    o.message = std::string("bernoulli: ") + e.what();
  } catch (const std::bad_alloc&) {
    o.status = 1;
    o.message = "bernoulli: out of memory";
  } catch (const std::exception& e) {
    // The library's errors, MPXError and its kind, and a failed internal
    // check: shown as the window shows them.
    o.status = 1;
    o.message = "bernoulli: " + error_display_text(e.what());
  }
  if (!fe.finish() && o.status == 0) {
    o.status = 1;
    o.message = std::string("bernoulli: cannot write to stdout: ") + std::strerror(errno);
  }
  return o;
}

// The one-line summary of a run in plain or CSV format: the four counters
// and the elapsed seconds.
std::string counts_text(const run_result& result, char separator) {
  const op_counts& c = result.counts;
  return std::to_string(c.additions) + " additions, " + std::to_string(c.binomials) + " binomial coefficients, " +
         std::to_string(c.multiplications) + " multiplications, " + std::to_string(c.reductions) +
         " reductions, " + elapsed_time_text(result.seconds, separator) + " s";
}

int report_usage_error(std::FILE* err, const std::string& what) {
  put(err, "bernoulli: " + what + "\n" + try_help);
  return 2;
}

int write_failure(std::FILE* err) {
  put(err, std::string("bernoulli: cannot write to stdout: ") + std::strerror(errno) + "\n");
  return 1;
}

}  // namespace

int bernoulli_command(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  cli_options opt;
  opt.progress = isatty(fileno(err)) == 1;
  run_range range;
  try {
    parse_arguments(argc, argv, opt);
    if (opt.what == action::run) range = read_run_range(opt);
  } catch (const usage_error& e) {
    return report_usage_error(err, e.what());
  }
  if (opt.what == action::help) return put(out, help_text()) ? 0 : write_failure(err);
  if (opt.what == action::version)
    return put(out, "bernoulli (Bernoulli-Zahlen) " BZ_VERSION "\n") ? 0 : write_failure(err);

  const char separator = locale_decimal_separator();
  run_outcome outcome = run_table(out, err, opt, range, separator);
  if (outcome.status == 0 && opt.format != output_format::report && !opt.quiet)
    outcome.message = "bernoulli: " + counts_text(outcome.result, separator);
  if (!outcome.message.empty()) put(err, outcome.message + "\n");
  return outcome.status;
}

}  // namespace bz
