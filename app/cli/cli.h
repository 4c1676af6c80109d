// The `bernoulli` command: exact Bernoulli numbers on the command line, as
// the window's report or as value lines for scripts.
//
//   bernoulli [OPTIONS] N            B(N) alone
//   bernoulli [OPTIONS] LOWER UPPER  every even index from LOWER to UPPER
//   bernoulli [OPTIONS]              B(500), the window's default run
//
// `bernoulli --help` lists the options.
#pragma once

#include <cstdio>
#include <thread>

namespace bz {

// Runs the command for argv[1..argc-1]: the data (report or value lines) go
// to out, messages, the one-line summary and the progress line to err.
// Returns the exit status: 0 after a complete output, 1 when the library
// raises or out cannot be written, 2 for a usage error or a refused index.
// The library's units must have been started.
int bernoulli_command(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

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
