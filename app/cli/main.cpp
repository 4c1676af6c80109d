// The `bernoulli` command; see cli.h.
#include <unistd.h>

#include <cstdio>

#include "cli.h"
#include "startup.h"

int main(int argc, char** argv) {
  const bz::interrupt_handler interrupts;
  bz::start_units();
  // Into a file or a pipe the output goes in blocks of 64 KiB, many report
  // lines to one write call; on a terminal line by line.
  constexpr size_t kOutBufferBytes = size_t{1} << 16;
  static char out_buffer[kOutBufferBytes];
  if (isatty(STDOUT_FILENO) != 1) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  return bz::bernoulli_command(argc, argv, stdout, stderr);
}
