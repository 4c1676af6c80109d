// Ending a run cleanly on SIGINT or SIGTERM: the state the interrupt thread
// shares with the output, and the handler that owns the thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace bz {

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
  // While a method computes its values from the top down before it writes
  // any: the index it is working at (every value above computed), and the
  // top; 0: not in that phase.
  int32_t computing_at = 0;
  int32_t computing_top = 0;
  size_t status_shown = 0;   // length of the progress line on err, 0: none
};

// The one state of the process.
interrupt_state& interrupts();

// The line an interrupt writes on err, from the state (under its lock):
// "bernoulli: interrupted at index N\n", or, before anything was written by
// a method that computes from the top down, "bernoulli: interrupted while
// computing downward from TOP, at index N; no value was written\n"; without
// a run "bernoulli: interrupted\n".
std::string interrupt_message(const interrupt_state& s);

// While it lives, SIGINT and SIGTERM end the process cleanly while a command
// runs: the block being written is finished, out holds whole blocks only, a
// line "bernoulli: interrupted at index N" goes to err, and the exit status
// is 130 or 143. Create one at program start, before any other thread
// exists: it blocks the two signals in the calling thread (and so in every
// thread created afterwards) and takes them in a thread of its own, which
// its destruction ends.
class interrupt_handler {
 public:
  interrupt_handler();
  ~interrupt_handler();
  interrupt_handler(const interrupt_handler&) = delete;
  interrupt_handler& operator=(const interrupt_handler&) = delete;

 private:
  int signal_fd_ = -1;
  int stop_fds_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace bz
