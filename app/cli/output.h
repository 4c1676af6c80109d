// What a run writes: the report or the value lines on stdout, in whole
// blocks, and the progress line on stderr.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "bernoulli_driver.h"
#include "options.h"
#include "progress_estimate.h"

namespace bz {

// stdout cannot be written (a full disk, a closed pipe): nobody would see the
// rest, so the run stops.
class write_error : public std::runtime_error {
 public:
  write_error();
};

// Writes a whole text and flushes it; false when that fails.
bool put(std::FILE* f, const std::string& s);

// "\r", blanks over a progress line of the given length, "\r".
std::string erasing_text(size_t shown);

// Report lines, value lines and progress of one run. The progress becomes
// one status line on err, rewritten in place after a carriage return; when
// out is the same terminal, the status line is taken away before output and
// drawn again after it, so the two never overwrite each other.
class cli_front_end final : public report_sink, public progress_sink, public event_pump, public value_sink {
 public:
  cli_front_end(std::FILE* out, std::FILE* err, const cli_options& opt, const run_range& range,
                char decimal_separator);
  ~cli_front_end() override;
  cli_front_end(const cli_front_end&) = delete;
  cli_front_end& operator=(const cli_front_end&) = delete;

  // Ends the output of a run, complete or not: the progress line is erased and
  // stdout flushed. False when stdout cannot be written.
  bool finish();

  void write_csv_header();

  // report_sink. Index blocks and the summary are six lines each; a block is
  // written under the output lock from its first line to its last.
  void clear() override {}
  void append_line(const std::string& line) override;

  // value_sink. In the report format the block of the value follows through
  // append_line.
  void reported_value(int32_t n, const std::string& num_text, const std::string& den_text) override;

  // progress_sink
  void index_reached(int32_t n) override;
  void elapsed(long double seconds) override;
  void run_ended() override;
  void values_computed(int32_t done, int32_t total, int32_t working_at) override;

  // event_pump
  void process_pending_events() override {}

 private:
  void write_value(int32_t n, const std::string& num_text, const std::string& den_text);
  void write_value_line(const std::string& line, int32_t n);
  void write_block_line(const std::string& line);
  void write_out(const std::string& text);
  void erase_status();  // under the output lock
  void draw_status();   // under the output lock

  std::FILE* out_;
  std::FILE* err_;
  output_format format_;
  bool utf8_;
  bool progress_;
  bool shared_terminal_;
  char decimal_separator_;
  int32_t zero_index_;  // 0: none
  int32_t first_index_;  // the first even index asked for
  int32_t upper_;
  // Where the written indices lie on the estimate's axis: after the values a
  // method computes before it writes (see zeta_cost_model), else at n.
  int32_t written_offset_;
  progress_estimate estimate_;
  std::unique_lock<std::timed_mutex> block_;
  size_t block_lines_left_ = 0;
  int32_t pending_index_ = 0;
  int32_t index_ = 0;  // the last index reached; 0: none yet, or the run is over
  bool computing_ = false;  // values are being computed before any is written
  int32_t computed_ = 0, to_compute_ = 0;
  int percent_ = 0;
  std::string time_;
};

}  // namespace bz
