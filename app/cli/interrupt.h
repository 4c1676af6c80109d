// Ending a run cleanly on SIGINT or SIGTERM: the state the interrupt thread
// shares with the output, and the handler that owns the thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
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
  size_t status_shown = 0;   // length of the progress line on err, 0: none
};

// The one state of the process.
interrupt_state& interrupts();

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
