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

#include "interrupt.h"  // interrupt_handler, which a program using the command creates first

namespace bz {

// Runs the command for argv[1..argc-1]: the data (report or value lines) go
// to out, messages, the one-line summary and the progress line to err.
// Returns the exit status: 0 after a complete output, 1 when the library
// raises or out cannot be written, 2 for a usage error or a refused index.
// The library's units must have been started.
int bernoulli_command(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace bz
