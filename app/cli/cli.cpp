#include "cli.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bernoulli_driver.h"
#include "integer_text.h"
#include "progress_estimate.h"
#include "report.h"
#include "tangent_table.h"
#include "zeta_table.h"

#ifndef BZ_VERSION
#define BZ_VERSION "unknown"
#endif

namespace bz {
namespace {

constexpr const char* help_text =
    "Usage: bernoulli [OPTIONS] N            B(N) alone\n"
    "       bernoulli [OPTIONS] LOWER UPPER  every even index from LOWER to UPPER\n"
    "       bernoulli [OPTIONS]              B(500)\n"
    "\n"
    "Computes Bernoulli numbers exactly, as reduced fractions. B(N) needs every\n"
    "even index below N, so all even indices from 2 to the last one are computed\n"
    "(by the zeta method only those asked for); those asked for are written.\n"
    "B(N) of an odd N above 1 is 0.\n"
    "\n"
    "Indices lie between 2 and 5000 (20000 with --method=tangent, 82618 with\n"
    "--method=zeta): decimal with optional leading blanks and sign, or\n"
    "hexadecimal after $, x or 0x. An odd LOWER starts at the next even index.\n"
    "\n"
    "  --format=report     the report of the window: for each index B(n), its\n"
    "                      numerator and denominator in digit groups, then the\n"
    "                      counts of the operations and the time (the default)\n"
    "  --format=plain      one line per index: B(12) = -691/2730\n"
    "  --format=csv        a header line n,numerator,denominator, then one line\n"
    "                      per index: 12,-691,2730\n"
    "  --encoding=utf-8    write the report in UTF-8 (the default)\n"
    "  --encoding=cp1252   write the report as Windows-1252 bytes\n"
    "  --method=recurrence compute by the classical recurrence over fractions, as\n"
    "                      the window does, with its counts (the default)\n"
    "  --method=tangent    compute by tangent numbers: the same values, far faster\n"
    "                      for long ranges, with this method's own counts\n"
    "  --method=zeta       the zeta function: fastest; computes only LOWER..UPPER\n"
    "  --threads=N         threads for --method=zeta (default: the processors)\n"
    "  --progress          show the index reached, the share done and the time\n"
    "                      left on stderr (the default when stderr is a terminal)\n"
    "  --no-progress       show no progress\n"
    "  -q, --quiet         write nothing on stderr but errors\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "\n"
    "Only data go to stdout. With plain and csv the counts of the operations\n"
    "and the time go to stderr as one line. Times are written with the decimal\n"
    "separator of the locale (LC_NUMERIC).\n"
    "\n"
    "Exit status: 0 after a complete output, 1 when the computation fails or\n"
    "stdout cannot be written, 2 for a usage error or a refused index, 130 or\n"
    "143 after SIGINT or SIGTERM (stdout then holds whole blocks only).\n";

constexpr const char* try_help = "Try 'bernoulli --help'.\n";

enum class output_format { report, plain, csv };
enum class action { run, help, version };

struct cli_options {
  action what = action::run;
  output_format format = output_format::report;
  bool utf8 = true;
  bool tangent = false;
  bool zeta = false;
  int32_t threads = 0;  // 0: the processor count
  bool progress = false;
  bool quiet = false;
  std::vector<std::string> indices;
};

// A usage error: the message (without the program name) and status 2.
class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// stdout cannot be written (a full disk, a closed pipe): nobody would see the
// rest, so the run stops.
class write_error : public std::runtime_error {
 public:
  write_error() : std::runtime_error(std::string("cannot write to stdout: ") + std::strerror(errno)) {}
};

// An argument as quoted in a message: at most 40 characters (UTF-8 sequences
// count as one and are never split), then "…" and the full length; control
// characters are written as escapes so that they cannot act on a terminal.
std::string quoted(std::string_view text) {
  constexpr size_t max_chars = 40;
  std::string r = "'";
  size_t chars = 0;
  size_t total = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++total;
  bool cut = false;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80 && chars++ == max_chars) {
      cut = true;
      break;
    }
    if (c == '\t') {
      r += "\\t";
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\r') {
      r += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char hex[] = "0123456789ABCDEF";
      r += "\\x";
      r.push_back(hex[c >> 4]);
      r.push_back(hex[c & 15]);
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  r += cut ? "\xE2\x80\xA6' (" + std::to_string(total) + " characters)" : "'";
  return r;
}

// The options. A flag takes no value; an option with values takes one of
// them, as --name=value or --name value.
struct option_spec {
  std::string_view name;                      // without "--"
  char short_name;                            // 0: none
  std::vector<std::string_view> values;       // empty: a flag
  void (*apply)(cli_options&, std::string_view value);
  bool numeric = false;  // takes a count from 1 to kMaxThreads instead of a word
};

// More threads than this help no run.
constexpr int32_t kMaxThreads = 64;

const std::vector<option_spec>& option_table() {
  static const std::vector<option_spec> table = {
      {"format", 0, {"report", "plain", "csv"},
       [](cli_options& o, std::string_view v) {
         o.format = v == "plain" ? output_format::plain
                    : v == "csv" ? output_format::csv
                                 : output_format::report;
       }},
      {"encoding", 0, {"utf-8", "cp1252"},
       [](cli_options& o, std::string_view v) { o.utf8 = v == "utf-8"; }},
      {"method", 0, {"recurrence", "tangent", "zeta"},
       [](cli_options& o, std::string_view v) {
         o.tangent = v == "tangent";
         o.zeta = v == "zeta";
       }},
      {"threads", 0, {"a count from 1 to 64"},
       [](cli_options& o, std::string_view v) { o.threads = std::stoi(std::string(v)); }, true},
      {"progress", 0, {}, [](cli_options& o, std::string_view) { o.progress = true; }},
      {"no-progress", 0, {}, [](cli_options& o, std::string_view) { o.progress = false; }},
      {"quiet", 'q', {}, [](cli_options& o, std::string_view) { o.quiet = true; }},
      {"help", 'h', {}, [](cli_options& o, std::string_view) { o.what = action::help; }},
      {"version", 'V', {}, [](cli_options& o, std::string_view) { o.what = action::version; }},
  };
  return table;
}

// "report, plain or csv"
std::string value_list(const std::vector<std::string_view>& values) {
  std::string r;
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) r += k + 1 == values.size() ? " or " : ", ";
    r += values[k];
  }
  return r;
}

// Reads the arguments into opt; raises usage_error. The first --help or
// --version ends the reading: what follows is not looked at.
void parse_arguments(int argc, const char* const* argv, cli_options& opt) {
  bool options_done = false;
  for (int k = 1; k < argc && opt.what == action::run; ++k) {
    const std::string_view arg = argv[k];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.starts_with("--")) {
      const size_t eq = arg.find('=');
      const std::string_view name = arg.substr(2, eq == std::string_view::npos ? eq : eq - 2);
      const option_spec* spec = nullptr;
      for (const option_spec& s : option_table())
        if (s.name == name) spec = &s;
      if (spec == nullptr) throw usage_error("unknown option " + quoted(arg.substr(0, eq)));
      const std::string dashed = "--" + std::string(name);
      if (spec->values.empty()) {
        if (eq != std::string_view::npos) throw usage_error(dashed + " takes no value");
        spec->apply(opt, {});
        continue;
      }
      std::string_view value;
      if (eq != std::string_view::npos)
        value = arg.substr(eq + 1);
      else if (k + 1 < argc)
        value = argv[++k];
      else
        throw usage_error(dashed + " needs a value: " + value_list(spec->values));
      bool known = false;
      if (spec->numeric)
        known = !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string_view::npos &&
                value[0] != '0' && std::stoi(std::string(value)) <= kMaxThreads;
      else
        for (std::string_view v : spec->values) known = known || v == value;
      if (!known)
        throw usage_error(dashed + " must be " + value_list(spec->values) + ", not " + quoted(value));
      spec->apply(opt, value);
    } else if (!options_done && arg.size() >= 2 && arg[0] == '-' &&
               ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z'))) {
      // Short flags, one or several ("-q", "-qV"). No index text starts with
      // a minus and a letter, so "-5" and "-$1" remain indices.
      for (size_t c = 1; c < arg.size() && opt.what == action::run; ++c) {
        const option_spec* spec = nullptr;
        for (const option_spec& s : option_table())
          if (s.short_name != 0 && s.short_name == arg[c]) spec = &s;
        if (spec == nullptr)
          throw usage_error("unknown option " + quoted(std::string("-") + arg[c]));
        spec->apply(opt, {});
      }
    } else {
      if (opt.indices.size() == 2)
        throw usage_error("too many indices: " + quoted(arg) + " after LOWER and UPPER");
      opt.indices.emplace_back(arg);
    }
  }
}

// An index argument read with the window's integer-text rules and checked
// against the range the command accepts: up to max_index, or up to the
// method's own limit with the tangent or the zeta method.
int32_t read_index(const std::string& text, const char* name, const cli_options& opt) {
  const int32_t top = opt.zeta ? zeta_max_upper : opt.tangent ? tangent_max_upper : max_index;
  const std::string range = " between " + std::to_string(min_index) + " and " + std::to_string(top) +
                            (opt.zeta ? " with --method=zeta" : opt.tangent ? " with --method=tangent" : "");
  int32_t v = 0;
  try {
    v = text_to_int32(text);
  } catch (const integer_text_error&) {
    throw usage_error(std::string(name) + " must be an integer" + range + ", not " + quoted(text));
  }
  if (v < min_index || v > top)
    throw usage_error(std::string(name) + " must lie" + range + " (got " + std::to_string(v) + ")");
  return v;
}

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

// Writes a whole text and flushes it; false when that fails.
bool put(std::FILE* f, const std::string& s) {
  const bool written = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  return std::fflush(f) == 0 && written && !std::ferror(f);
}

// "\r", blanks over a progress line of the given length, "\r".
std::string erasing_text(size_t shown) {
  std::string blank(shown + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  return blank;
}

// What the interrupt thread needs to end a run cleanly. The output lock is
// held while a block (a report block, a value line, the summary) or the
// progress line is being written, so that the interrupt finds stdout at a
// block boundary.
struct interrupt_state {
  std::timed_mutex output;
  // Guarded by output:
  std::FILE* out = nullptr;  // null: no run under way
  std::FILE* err = nullptr;
  int32_t next_index = 0;    // the index the run is working on
  size_t status_shown = 0;   // length of the progress line on err, 0: none
};

interrupt_state& interrupts() {
  static interrupt_state s;
  return s;
}

// Report lines, value lines and progress of one run. The two progress
// captions of the driver become one status line on err, rewritten in place
// after a carriage return; when out is the same terminal, the status line is
// taken away before output and drawn again after it, so the two never
// overwrite each other. It is also the run's clock, so that the progress line
// knows the elapsed time as a number.
class cli_front_end final : public report_sink,
                            public progress_sink,
                            public event_pump,
                            public value_sink,
                            public tick_clock {
 public:
  cli_front_end(std::FILE* out, std::FILE* err, const cli_options& opt, int32_t lower, int32_t upper,
                int32_t zero_index)
      : out_(out),
        err_(err),
        format_(opt.format),
        utf8_(opt.utf8),
        progress_(opt.progress && !opt.quiet),
        shared_terminal_(progress_ && isatty(fileno(out)) == 1),
        zero_index_(zero_index),
        upper_(upper),
        estimate_(opt.zeta      ? progress_estimate(upper, zeta_cost_model(lower, upper))
                  : opt.tangent ? progress_estimate(upper, tangent_cost_model(lower, upper))
                                : progress_estimate(upper)) {
    interrupt_state& s = interrupts();
    std::lock_guard<std::timed_mutex> hold(s.output);
    s.out = out;
    s.err = err;
    s.next_index = min_index;
    s.status_shown = 0;
  }

  ~cli_front_end() override {
    if (block_.owns_lock()) block_.unlock();  // a write failed inside a block
    interrupt_state& s = interrupts();
    std::lock_guard<std::timed_mutex> hold(s.output);
    s.out = nullptr;
    s.err = nullptr;
  }

  cli_front_end(const cli_front_end&) = delete;
  cli_front_end& operator=(const cli_front_end&) = delete;

  // Ends the output of a run, complete or not: the progress line is erased and
  // stdout flushed. False when stdout cannot be written.
  bool finish() {
    if (block_.owns_lock()) block_.unlock();  // a write failed inside a block
    std::lock_guard<std::timed_mutex> hold(interrupts().output);
    erase_status();
    return std::fflush(out_) == 0;
  }

  void write_csv_header() {
    if (format_ != output_format::csv) return;
    std::lock_guard<std::timed_mutex> hold(interrupts().output);
    write_out("n,numerator,denominator\n");
  }

  // report_sink. Index blocks and the summary are six lines each; a block is
  // written under the output lock from its first line to its last.
  void clear() override {}

  void append_line(const std::string& line) override {
    // B(N) of an odd N is never computed by the table run, which reports even
    // indices only; its zero goes out before the summary, which is then the
    // first thing the run appends.
    if (zero_index_ != 0) {
      const int32_t n = zero_index_;
      zero_index_ = 0;
      write_value(n, "0", "1");
    }
    if (format_ == output_format::report) write_block_line(line);
  }

  // value_sink
  // In the report format the block of the value follows through append_line.
  void reported_value(int32_t n, const std::string& num_text, const std::string& den_text) override {
    if (format_ == output_format::report)
      pending_index_ = n;
    else
      write_value(n, num_text, den_text);
  }

  // progress_sink
  void set_index_caption(const std::string& text) override {
    index_ = text;
    if (index_.empty()) {  // the run is over
      std::lock_guard<std::timed_mutex> hold(interrupts().output);
      erase_status();
    } else {
      index_value_ = std::stoi(index_);
      std::lock_guard<std::timed_mutex> hold(interrupts().output);
      if (index_value_ + 2 > interrupts().next_index) interrupts().next_index = index_value_ + 2;
    }
  }

  void set_time_caption(const std::string& text) override {
    time_ = text;
    if (index_.empty()) return;
    estimate_.record(index_value_, elapsed_seconds());
    std::lock_guard<std::timed_mutex> hold(interrupts().output);
    draw_status();
  }

  // event_pump
  void process_pending_events() override {}

  // tick_clock
  int64_t frequency() override { return clock_.frequency(); }
  int64_t counter() override {
    last_ = clock_.counter();
    if (!started_) {
      start_ = last_;
      started_ = true;
    }
    return last_;
  }

 private:
  double elapsed_seconds() {
    return static_cast<double>(last_ - start_) / static_cast<double>(clock_.frequency());
  }

  void write_value(int32_t n, const std::string& num_text, const std::string& den_text) {
    switch (format_) {
      case output_format::report:
        pending_index_ = n;
        for (const std::string& line : index_block(n, num_text, den_text)) write_block_line(line);
        return;
      case output_format::plain:
        write_value_line("B(" + std::to_string(n) + ") = " + num_text +
                             (den_text == "1" ? "" : "/" + den_text) + "\n",
                         n);
        return;
      case output_format::csv:
        write_value_line(std::to_string(n) + "," + num_text + "," + den_text + "\n", n);
        return;
    }
  }

  void write_value_line(const std::string& line, int32_t n) {
    std::lock_guard<std::timed_mutex> hold(interrupts().output);
    if (shared_terminal_) erase_status();
    write_out(line);
    interrupts().next_index = n + 2;
    if (shared_terminal_) {
      std::fflush(out_);
      draw_status();
    }
  }

  void write_block_line(const std::string& line) {
    if (block_lines_left_ == 0) {
      block_.lock();
      block_lines_left_ = report_block_lines;
      if (shared_terminal_) erase_status();
    }
    write_out((utf8_ ? cp1252_to_utf8(line) : line) + "\n");
    if (--block_lines_left_ == 0) {
      if (pending_index_ != 0) interrupts().next_index = pending_index_ + 2;
      pending_index_ = 0;
      if (shared_terminal_) {
        std::fflush(out_);
        draw_status();
      }
      block_.unlock();
    }
  }

  void write_out(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::ferror(out_))
      throw write_error();
  }

  // Both below run under the output lock.
  void erase_status() {
    size_t& shown = interrupts().status_shown;
    if (shown == 0) return;
    put(err_, erasing_text(shown));
    shown = 0;
  }

  // "Index 1500 / 5000  12 %  1.43 s  about 1 min 50 s left"
  void draw_status() {
    if (!progress_ || index_.empty()) return;
    // The share follows the fit, which may move back a little on a noisy
    // measurement; what is shown never goes backwards.
    percent_ = std::max(percent_, static_cast<int>(std::floor(100 * estimate_.share_done())));
    const int percent = percent_;
    std::string s = "\rIndex " + index_ + " / " + std::to_string(upper_) + "  " +
                    std::to_string(percent) + " %  " + time_;
    if (const double left = estimate_.seconds_left(); left >= 0)
      s += "  about " + remaining_time_text(left) + " left";
    if (utf8_) s = cp1252_to_utf8(s);
    size_t& shown = interrupts().status_shown;
    const size_t len = s.size() - 1;
    if (len < shown) s.append(shown - len, ' ');  // cover the longer line before
    put(err_, s);
    shown = len;
  }

  std::FILE* out_;
  std::FILE* err_;
  output_format format_;
  bool utf8_;
  bool progress_;
  bool shared_terminal_;
  int32_t zero_index_;  // 0: none
  int32_t upper_;
  progress_estimate estimate_;
  std::unique_lock<std::timed_mutex> block_{interrupts().output, std::defer_lock};
  size_t block_lines_left_ = 0;
  int32_t pending_index_ = 0;
  std::string index_;
  int32_t index_value_ = 0;
  int percent_ = 0;
  std::string time_;
  steady_tick_clock clock_;
  bool started_ = false;
  int64_t start_ = 0;
  int64_t last_ = 0;
};

// The indices of a run as the arguments give them: none runs the window's
// default index alone.
struct run_range {
  int32_t lower = default_index;
  int32_t upper = default_index;
  int32_t zero_index = 0;  // an odd N asked for alone, reported as zero; 0: none
};

// The range named by the index arguments; raises usage_error for a refused
// index or a range upside down.
run_range read_run_range(const cli_options& opt) {
  run_range r;
  if (opt.indices.size() == 1) {
    r.lower = r.upper = read_index(opt.indices[0], "N", opt);
    if (r.upper % 2 != 0) r.zero_index = r.upper;
  } else if (opt.indices.size() == 2) {
    r.lower = read_index(opt.indices[0], "LOWER", opt);
    r.upper = read_index(opt.indices[1], "UPPER", opt);
    if (r.lower > r.upper)
      throw usage_error("LOWER must not lie above UPPER (got " + std::to_string(r.lower) + " and " +
                        std::to_string(r.upper) + ")");
  }
  return r;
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
  cli_front_end fe(out, err, opt, range.lower, range.upper, range.zero_index);
  const run_ports ports{.report = fe,
                        .progress = fe,
                        .events = fe,
                        .clock = fe,
                        .decimal_separator = separator,
                        .values = &fe};
  try {
    fe.write_csv_header();
    const int32_t threads =
        opt.threads > 0 ? opt.threads : std::clamp(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, kMaxThreads);
    o.result = opt.zeta      ? run_zeta_table(range.lower, range.upper, ports, threads)
               : opt.tangent ? run_tangent_table(range.lower, range.upper, ports)
                             : run_bernoulli_table(std::to_string(range.lower), std::to_string(range.upper), ports);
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

// A process ended by signal s exits with this base plus s, as a shell
// reports a child killed by that signal: 130 for SIGINT, 143 for SIGTERM.
constexpr int kSignalExitBase = 128;

// The interrupt thread: waits for SIGINT or SIGTERM (or for the word to
// stop), waits for the block being written to be complete (a second at most:
// a writer stuck on a full pipe cannot be waited for), flushes stdout, erases
// the progress line, names the index the run was working on and ends the
// process.
void interrupt_thread(int signal_fd, int stop_fd) {
  pollfd fds[2] = {{signal_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  signalfd_siginfo info{};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) break;
  }
  const int sig = static_cast<int>(info.ssi_signo);
  interrupt_state& s = interrupts();
  const bool locked = s.output.try_lock_for(std::chrono::seconds(1));
  std::string message = "bernoulli: interrupted";
  if (s.out != nullptr) {
    if (locked) std::fflush(s.out);
    if (s.status_shown > 0) message = erasing_text(s.status_shown) + message;
    message += " at index " + std::to_string(s.next_index);
  }
  message += "\n";
  std::FILE* err = s.err != nullptr ? s.err : stderr;
  std::fwrite(message.data(), 1, message.size(), err);
  std::fflush(err);
  _exit(kSignalExitBase + sig);
}

}  // namespace

interrupt_handler::interrupt_handler() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  signal_fd_ = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signal_fd_ < 0 || pipe2(stop_fds_, O_CLOEXEC) != 0) {
    // Without the thread the signals act as they did before.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return;
  }
  thread_ = std::thread(interrupt_thread, signal_fd_, stop_fds_[0]);
}

interrupt_handler::~interrupt_handler() {
  if (thread_.joinable()) {
    const char stop = 0;
    while (write(stop_fds_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int fd : {signal_fd_, stop_fds_[0], stop_fds_[1]})
    if (fd >= 0) close(fd);
}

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
  if (opt.what == action::help) return put(out, help_text) ? 0 : write_failure(err);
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
