#include "cli.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bernoulli_driver.h"
#include "integer_text.h"
#include "report.h"

#ifndef BZ_VERSION
#define BZ_VERSION "unknown"
#endif

namespace bz {
namespace {

constexpr const char* usage_text =
    "Usage: bernoulli [--encoding=utf-8|cp1252] [--progress|--no-progress] [LOWER [UPPER]]\n"
    "       bernoulli --help | --version\n";

constexpr const char* help_text =
    "Computes the Bernoulli numbers B(n) exactly, as reduced fractions, for every\n"
    "even n from 2 to UPPER, and reports those from LOWER on, followed by the\n"
    "counts of the arithmetic operations and the elapsed time.\n"
    "\n"
    "  LOWER, UPPER        the first index reported and the last index computed\n"
    "                      (500 each by default): decimal with optional leading\n"
    "                      blanks and sign, or hexadecimal after $, x or 0x.\n"
    "                      A LOWER outside 2..5000 becomes 2, an UPPER outside\n"
    "                      2..5000 becomes 5000.\n"
    "  --encoding=utf-8    write the report in UTF-8 (the default)\n"
    "  --encoding=cp1252   write the report as Windows-1252 bytes\n"
    "  --progress          show the index reached and the elapsed seconds on\n"
    "                      stderr every 20 indices (the default when stderr is\n"
    "                      a terminal)\n"
    "  --no-progress       show no progress\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Times are written with the decimal separator of the locale (LC_NUMERIC).\n"
    "Exit status: 0 after a complete report, 1 when the computation fails,\n"
    "2 for a usage error or an index that is not an integer.\n";

struct cli_options {
  bool utf8 = true;
  bool progress = false;
  std::string lower = "500";
  std::string upper = "500";
};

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

void put(std::FILE* f, const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), f);
  std::fflush(f);
}

// The report cannot be written (a full disk, a closed pipe): the run stops,
// since nobody would see the rest.
class write_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Report lines go to out. The two progress captions become one status line on
// err, rewritten in place after a carriage return. When out is the same
// terminal, the status line is taken away before a report line and drawn
// again after it, so the two never overwrite each other.
class cli_front_end final : public report_sink, public progress_sink, public event_pump {
 public:
  cli_front_end(std::FILE* out, std::FILE* err, bool utf8, bool progress)
      : out_(out),
        err_(err),
        utf8_(utf8),
        progress_(progress),
        shared_terminal_(progress && isatty(fileno(out)) == 1) {}

  // Nothing is written before a run starts, so there is nothing to clear.
  void clear() override {}

  void append_line(const std::string& line) override {
    if (shared_terminal_) erase_status();
    std::string text = utf8_ ? cp1252_to_utf8(line) : line;
    text.push_back('\n');
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::ferror(out_))
      throw write_error(std::string("cannot write the report: ") + std::strerror(errno));
    if (shared_terminal_) {
      std::fflush(out_);
      draw_status();
    }
  }

  void set_index_caption(const std::string& text) override {
    index_ = text;
    if (index_.empty()) erase_status();  // the run is over
  }

  void set_time_caption(const std::string& text) override {
    time_ = text;
    draw_status();
  }

  void process_pending_events() override {}

  void erase_status() {
    if (shown_ == 0) return;
    std::string blank(shown_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    put(err_, blank);
    shown_ = 0;
  }

 private:
  void draw_status() {
    if (!progress_ || index_.empty()) return;
    std::string s = "\rIndex " + index_ + "  " + time_;
    if (utf8_) s = cp1252_to_utf8(s);
    const size_t len = s.size() - 1;
    if (len < shown_) s.append(shown_ - len, ' ');  // cover the longer line before
    put(err_, s);
    shown_ = len;
  }

  std::FILE* out_;
  std::FILE* err_;
  bool utf8_;
  bool progress_;
  bool shared_terminal_;
  std::string index_;
  std::string time_;
  size_t shown_ = 0;
};

int usage_error(std::FILE* err, const std::string& what) {
  put(err, "bernoulli: " + what + "\n" + usage_text);
  return 2;
}

// Returns the exit status when the arguments end the command (help, version,
// a usage error), else -1.
int parse_arguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                    cli_options& opt) {
  opt.progress = isatty(fileno(err)) == 1;
  int positional = 0;
  bool options_done = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    // A single "-" starts a negative index, not an option.
    if (!options_done && arg.starts_with("--")) {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "--help") {
        put(out, std::string(usage_text) + "\n" + help_text);
        return 0;
      } else if (arg == "--version") {
        put(out, "bernoulli (Bernoulli-Zahlen) " BZ_VERSION "\n");
        return 0;
      } else if (arg == "--progress") {
        opt.progress = true;
      } else if (arg == "--no-progress") {
        opt.progress = false;
      } else if (arg.starts_with("--encoding=")) {
        const std::string_view e = arg.substr(std::strlen("--encoding="));
        if (e == "utf-8")
          opt.utf8 = true;
        else if (e == "cp1252")
          opt.utf8 = false;
        else
          return usage_error(err, "unknown encoding '" + std::string(e) + "' (use utf-8 or cp1252)");
      } else {
        return usage_error(err, "unknown option '" + std::string(arg) + "'");
      }
      continue;
    }
    if (positional == 0)
      opt.lower = std::string(arg);
    else if (positional == 1)
      opt.upper = std::string(arg);
    else
      return usage_error(err, "too many arguments");
    ++positional;
  }
  return -1;
}

}  // namespace

int bernoulli_command(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  cli_options opt;
  if (const int status = parse_arguments(argc, argv, out, err, opt); status >= 0)
    return (status == 0 && std::ferror(out)) ? 1 : status;

  cli_front_end fe(out, err, opt.utf8, opt.progress);
  steady_tick_clock clock;
  const run_ports ports{fe, fe, fe, clock, locale_decimal_separator()};

  int status = 0;
  std::string message;
  try {
    run_bernoulli_table(opt.lower, opt.upper, ports);
  } catch (const integer_text_error& e) {
    status = 2;
    message = error_display_text(e.what());
  } catch (const write_error& e) {
    status = 1;
    message = std::string("bernoulli: ") + e.what();
  } catch (const std::bad_alloc&) {
    status = 1;
    message = "bernoulli: out of memory";
  } catch (const std::exception& e) {
    // The library's errors, MPXError and its kind, and a failed internal check:
    // shown as the window shows them.
    status = 1;
    message = error_display_text(e.what());
  }
  fe.erase_status();
  if (std::fflush(out) != 0 && status == 0) {
    status = 1;
    message = std::string("bernoulli: cannot write the report: ") + std::strerror(errno);
  }
  if (!message.empty()) put(err, message + "\n");
  return status;
}

}  // namespace bz
