// The `bernoulli` command: the window's Bernoulli table run on the command line.
//
//   bernoulli [--encoding=utf-8|cp1252] [--progress|--no-progress] [LOWER [UPPER]]
//   bernoulli --help | --version
#pragma once

#include <cstdio>

namespace bz {

// Runs the command for argv[1..argc-1]: the report goes to out, messages and
// the progress line to err. Returns the exit status: 0 after a complete
// report, 1 when the computation fails (a library error, or the report cannot
// be written), 2 for a usage error or an index text that is not an integer.
// The library's units must have been started.
int bernoulli_command(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace bz
