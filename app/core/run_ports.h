// What every table run and its front ends share: the small interfaces a
// front end (a window, the command line, a test) supplies to a run, what a
// run returns, and the error a failed check raises. No toolkit here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "report.h"

namespace bz {

// Where the report goes: cleared at the start of a run, then one Windows-1252
// line at a time (see report.h).
class report_sink {
 public:
  virtual ~report_sink() = default;
  virtual void clear() = 0;
  virtual void append_line(const std::string& line) = 0;
};

// A run sets its progress captions and lets its front end process pending
// events at every multiple of this index, n = 20, 40, 60, ...: seldom enough
// that the captions and the event passes cost nothing measurable next to the
// computation, often enough that the captions keep moving. A stop does not
// wait for it (see stop_check). The captions a user sees and the tests of the
// front ends depend on this value.
constexpr int32_t kProgressInterval = 20;

// The progress of a run, as numbers; each front end shows it in its own way
// (a window in two captions: the index reached, and the seconds written as
// the report writes times, followed by " s").
//   - At every multiple n of kProgressInterval: index_reached(n), then the run
//     reads its clock, then elapsed(seconds since the start).
//   - At the end of a run, complete or stopped: run_ended(), then elapsed(the
//     run's total seconds).
//   - A method that computes every value before it writes any (the zeta
//     method, which works downward from the top index) reports that phase in
//     its own units, at its start, as values are done and at least every
//     half second by its clock, and at its end: values_computed(done of
//     total, the index it is working at: every value above it is computed),
//     then elapsed(seconds since the start). Once it writes, index_reached
//     follows as above. A front end that runs only the recurrence may ignore it.
class progress_sink {
 public:
  virtual ~progress_sink() = default;
  virtual void index_reached(int32_t n) = 0;
  virtual void elapsed(long double seconds) = 0;
  virtual void run_ended() = 0;
  virtual void values_computed(int32_t /*done*/, int32_t /*total*/, int32_t /*working_at*/) {}
};

// Called at every kProgressInterval-th index after the captions are set: a
// window repaints and handles input there (which may start a nested run; the
// run keeps all its state local, so that is safe); the command line does
// nothing.
class event_pump {
 public:
  virtual ~event_pump() = default;
  virtual void process_pending_events() = 0;
};

// Receives each reported value as plain decimal texts (numerator with its
// sign, denominator positive), just before its block goes to the report; for
// front ends that show values in a form of their own.
class value_sink {
 public:
  virtual ~value_sink() = default;
  virtual void reported_value(int32_t n, const std::string& num_text, const std::string& den_text) = 0;
};

// Asked before every term of the recurrence (and by the other methods
// between values) whether the run is to end early: a window answers from the
// input it has seen (a stop button, a close request). It is asked far more
// often than every kProgressInterval-th index, so an answer of true ends even
// the longest indices at once; it must therefore be cheap.
class stop_check {
 public:
  virtual bool stop_requested() = 0;

 protected:
  ~stop_check() = default;  // never owned through this interface
};

// A monotonic counter and its frequency in counts per second.
class tick_clock {
 public:
  virtual ~tick_clock() = default;
  virtual int64_t frequency() = 0;
  virtual int64_t counter() = 0;
};

// std::chrono::steady_clock as a tick_clock.
class steady_tick_clock final : public tick_clock {
 public:
  int64_t frequency() override;
  int64_t counter() override;
};

struct run_ports {
  report_sink& report;
  progress_sink& progress;
  event_pump& events;
  tick_clock& clock;
  char decimal_separator = '.';
  value_sink* values = nullptr;  // optional
  stop_check* stop = nullptr;    // none: the run always goes to its end
};

struct run_result {
  op_counts counts;  // what was spent, up to the stop for a stopped run
  long double seconds = 0;
  bool stopped = false;
};

// A computed value that contradicts what is known of it: a failed check of
// a method, which only a fault in the arithmetic can cause.
class internal_error : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace bz
