#include "output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "interrupt.h"
#include "report.h"

namespace bz {

write_error::write_error() : std::runtime_error(std::string("cannot write to stdout: ") + std::strerror(errno)) {}

bool put(std::FILE* f, const std::string& s) {
  const bool written = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  return std::fflush(f) == 0 && written && !std::ferror(f);
}

std::string erasing_text(size_t shown) {
  std::string blank(shown + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  return blank;
}

cli_front_end::cli_front_end(std::FILE* out, std::FILE* err, const cli_options& opt, const run_range& range,
                             char decimal_separator)
    : out_(out),
      err_(err),
      format_(opt.format),
      utf8_(opt.utf8),
      progress_(opt.progress && !opt.quiet),
      shared_terminal_(progress_ && isatty(fileno(out)) == 1),
      decimal_separator_(decimal_separator),
      zero_index_(range.zero_index),
      first_index_(std::max(range.lower + range.lower % 2, min_index)),
      upper_(range.upper),
      written_offset_(opt.method->written_offset(range.lower, range.upper)),
      estimate_(opt.method->estimate(range.lower, range.upper)),
      block_(interrupts().output, std::defer_lock) {
  interrupt_state& s = interrupts();
  std::lock_guard<std::timed_mutex> hold(s.output);
  s.out = out;
  s.err = err;
  s.next_index = min_index;
  s.computing_at = 0;
  s.status_shown = 0;
}

cli_front_end::~cli_front_end() {
  if (block_.owns_lock()) block_.unlock();  // a write failed inside a block
  interrupt_state& s = interrupts();
  std::lock_guard<std::timed_mutex> hold(s.output);
  s.out = nullptr;
  s.err = nullptr;
}

bool cli_front_end::finish() {
  if (block_.owns_lock()) block_.unlock();  // a write failed inside a block
  std::lock_guard<std::timed_mutex> hold(interrupts().output);
  erase_status();
  return std::fflush(out_) == 0;
}

void cli_front_end::write_csv_header() {
  if (format_ != output_format::csv) return;
  std::lock_guard<std::timed_mutex> hold(interrupts().output);
  write_out("n,numerator,denominator\n");
}

void cli_front_end::append_line(const std::string& line) {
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

void cli_front_end::reported_value(int32_t n, const std::string& num_text, const std::string& den_text) {
  if (format_ == output_format::report)
    pending_index_ = n;
  else
    write_value(n, num_text, den_text);
}

void cli_front_end::index_reached(int32_t n) {
  index_ = n;
  computing_ = false;
  std::lock_guard<std::timed_mutex> hold(interrupts().output);
  if (n + 2 > interrupts().next_index) interrupts().next_index = n + 2;
}

void cli_front_end::values_computed(int32_t done, int32_t total, int32_t working_at) {
  computing_ = true;
  computed_ = done;
  to_compute_ = total;
  interrupt_state& s = interrupts();
  std::lock_guard<std::timed_mutex> hold(s.output);
  s.computing_top = upper_;
  s.computing_at = done < total ? working_at : 0;
  // Every value is computed: what follows is the writing from the first.
  if (done == total && s.next_index < first_index_) s.next_index = first_index_;
}

void cli_front_end::elapsed(long double seconds) {
  time_ = elapsed_time_text(seconds, decimal_separator_) + " s";
  if (computing_) {
    estimate_.record(computed_, static_cast<double>(seconds));
  } else {
    if (index_ == 0) return;  // the total time at the end of the run
    estimate_.record(written_offset_ + index_, static_cast<double>(seconds));
  }
  std::lock_guard<std::timed_mutex> hold(interrupts().output);
  draw_status();
}

void cli_front_end::run_ended() {
  index_ = 0;
  computing_ = false;
  std::lock_guard<std::timed_mutex> hold(interrupts().output);
  erase_status();
}

void cli_front_end::write_value(int32_t n, const std::string& num_text, const std::string& den_text) {
  switch (format_) {
    case output_format::report:
      pending_index_ = n;
      for (const std::string& line : index_block(n, num_text, den_text)) write_block_line(line);
      return;
    case output_format::plain:
      write_value_line("B(" + std::to_string(n) + ") = " + num_text + (den_text == "1" ? "" : "/" + den_text) + "\n",
                       n);
      return;
    case output_format::csv:
      write_value_line(std::to_string(n) + "," + num_text + "," + den_text + "\n", n);
      return;
  }
}

void cli_front_end::write_value_line(const std::string& line, int32_t n) {
  std::lock_guard<std::timed_mutex> hold(interrupts().output);
  if (shared_terminal_) erase_status();
  interrupts().computing_at = 0;
  write_out(line);
  interrupts().next_index = n + 2;
  if (shared_terminal_) {
    std::fflush(out_);
    draw_status();
  }
}

void cli_front_end::write_block_line(const std::string& line) {
  if (block_lines_left_ == 0) {
    block_.lock();
    interrupts().computing_at = 0;
    block_lines_left_ = report_block_lines;
    if (shared_terminal_) erase_status();
  }
  // The report's lines are UTF-8; Windows-1252 is made here, where they are written.
  write_out((utf8_ ? line : utf8_to_cp1252(line)) + "\n");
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

void cli_front_end::write_out(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::ferror(out_)) throw write_error();
}

void cli_front_end::erase_status() {
  size_t& shown = interrupts().status_shown;
  if (shown == 0) return;
  put(err_, erasing_text(shown));
  shown = 0;
}

// "Index 1500 / 5000  12 %  1.43 s  about 1 min 50 s left", or while values
// are computed before any is written "Computed 120 / 9999 values  1 %  3.2 s
// about 10 s left"; ASCII throughout (the separator is an ASCII character),
// so the same in either encoding.
void cli_front_end::draw_status() {
  if (!progress_ || (index_ == 0 && !computing_)) return;
  // The share follows the fit, which may move back a little on a noisy
  // measurement; what is shown never goes backwards.
  percent_ = std::max(percent_, static_cast<int>(std::floor(100 * estimate_.share_done())));
  std::string s = computing_ ? "\rComputed " + std::to_string(computed_) + " / " + std::to_string(to_compute_) + " values"
                             : "\rIndex " + std::to_string(index_) + " / " + std::to_string(upper_);
  s += "  " + std::to_string(percent_) + " %  " + time_;
  if (const double left = estimate_.seconds_left(); left >= 0) s += "  about " + remaining_time_text(left) + " left";
  size_t& shown = interrupts().status_shown;
  const size_t len = s.size() - 1;
  if (len < shown) s.append(shown - len, ' ');  // cover the longer line before
  put(err_, s);
  shown = len;
}

}  // namespace bz
