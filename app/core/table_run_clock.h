// What every table run does with its clock and its progress captions: the
// reading at the start, the progress step at every kProgressInterval-th index,
// and the end of the run with its time and summary.
#pragma once

#include <cstdint>

#include "run_ports.h"
#include "report.h"

namespace bz {

class table_run_clock {
 public:
  // Reads the clock's frequency and the start counter, in this order.
  explicit table_run_clock(const run_ports& ports);

  // At a multiple of kProgressInterval: the progress port hears of n, then
  // of the seconds since the start, then pending events are processed. Any
  // other n does nothing.
  void progress(int32_t n);

  // While a method computes before it writes: the progress port hears of the
  // values done, then of the seconds since the start, then pending events are
  // processed.
  void computing(int32_t done, int32_t total, int32_t working_at);

  // The seconds since the start, by a fresh reading of the clock.
  long double seconds() const;

  // Reads the end counter, passes the total time to the progress port and,
  // unless the run was stopped, appends the summary block to the report.
  run_result finish(const op_counts& counts, bool stopped);

 private:
  long double seconds_until(int64_t now) const;

  const run_ports& ports_;
  int64_t frequency_;
  int64_t start_;
};

}  // namespace bz
