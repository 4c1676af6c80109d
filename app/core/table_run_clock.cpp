/*
 * Measures a run in ticks from the moment of construction and passes the seconds to the progress
 * port. Both progress steps end by processing events, and finish closes the run with one last
 * reading.
 */
#include "table_run_clock.h"

#include <string>

#include "report.h"

namespace bz {

table_run_clock::table_run_clock(const run_ports& ports)
    : ports_(ports), frequency_(ports.clock.frequency()), start_(ports.clock.counter()) {}

long double table_run_clock::seconds_until(int64_t now) const {
  // Converted before dividing, so fractions survive: 1500 ticks at 1000 per second give 1.5.
  return static_cast<long double>(now - start_) / static_cast<long double>(frequency_);
}

void table_run_clock::progress(int32_t n) {
  if (n % kProgressInterval != 0) return;
  ports_.progress.index_reached(n);
  const int64_t now = ports_.clock.counter();
  ports_.progress.elapsed(seconds_until(now));
  ports_.events.process_pending_events();
}

void table_run_clock::computing(int32_t done, int32_t total, int32_t working_at) {
  ports_.progress.values_computed(done, total, working_at);
  ports_.progress.elapsed(seconds());
  ports_.events.process_pending_events();
}

long double table_run_clock::seconds() const { return seconds_until(ports_.clock.counter()); }

run_result table_run_clock::finish(const op_counts& counts, bool stopped) {
  // Read before anything else, so writing the summary adds nothing to the total; the caption, the
  // summary and the result all use this one reading.
  const int64_t end = ports_.clock.counter();
  run_result result;
  result.counts = counts;
  result.seconds = seconds_until(end);
  result.stopped = stopped;
  ports_.progress.elapsed(result.seconds);
  // A stopped run still returns its counts and time, but its report ends without a summary.
  if (!stopped) {
    const std::string time_text = elapsed_time_text(result.seconds, ports_.decimal_separator);
    for (const std::string& line : summary_block(counts, time_text)) ports_.report.append_line(line);
  }
  return result;
}

}  // namespace bz
