// A method of computing the Bernoulli table as a source of values, and the
// one table run around every source.
//
// A source computes B(n) for the even n of its range and hands each value,
// checked, in ascending order to the run; the run owns everything around it:
// the clock, the stop check, the progress and the time, the report's blocks
// and the summary, the counts it is given, the end of a stopped run. So a
// new method is a source (and a row in the table of methods, methods.h), not
// a new front end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "report.h"
#include "run_ports.h"

namespace bz {

class value_receiver;

class value_source {
 public:
  virtual ~value_source() = default;
  // Computes the range and hands it to the receiver; false when the run was
  // stopped. A library error or an internal_error passes through.
  virtual bool produce(value_receiver& to) = 0;
  // This method's counts of what was spent so far.
  virtual op_counts counts() const = 0;
};

// What a source hands its work to: the table run.
class value_receiver {
 public:
  virtual ~value_receiver() = default;
  // True when the run is to end early. A source asks as often as it can
  // afford (the recurrence before every term) and then returns at once.
  virtual bool stop_requested() = 0;
  // B(n) = num_text / den_text (plain decimal, the denominator positive),
  // checked, for the even n from LOWER on in ascending order; index_done(n)
  // follows.
  virtual void value(int32_t n, const std::string& num_text, const std::string& den_text) = 0;
  // Index n is complete, written or not: every even n from 2 to UPPER once,
  // in ascending order. The run's progress step.
  virtual void index_done(int32_t n) = 0;
  // For a source that computes every value before it writes any: done of
  // total computed, every value above working_at among them (see
  // progress_sink::values_computed).
  virtual void computing(int32_t done, int32_t total, int32_t working_at) = 0;
  // The seconds since the run started, by a fresh reading of its clock.
  virtual long double seconds() = 0;
};

using source_factory = std::function<std::unique_ptr<value_source>()>;

// One run: reads the clock, clears the report, makes the source (which may
// raise, for example for an index text that is no integer: the report is then
// cleared and nothing computed), lets it produce, ends the progress, and
// unless the run was stopped appends the summary with the source's counts.
run_result run_table(const source_factory& make_source, const run_ports& ports);

}  // namespace bz
