// The command's arguments: the options, the index arguments and the range
// they name, and the help text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "integer_text.h"
#include "methods.h"

namespace bz {

enum class output_format { report, plain, csv };
enum class action { run, help, version };

struct cli_options {
  action what = action::run;
  output_format format = output_format::report;
  bool utf8 = true;
  const method_row* method = &methods().front();
  int32_t threads = 0;  // 0: the processor count
  bool progress = false;
  bool quiet = false;
  std::vector<std::string> indices;
};

// A usage error: the message (without the program name) and status 2.
class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// More threads than this help no run.
inline constexpr int32_t kMaxThreads = 64;

// The text of --help.
std::string help_text();

// An argument as quoted in a message: at most 40 characters (UTF-8 sequences
// count as one and are never split), then "…" and the full length; control
// characters are written as escapes so that they cannot act on a terminal.
std::string quoted(std::string_view text);

// Reads the arguments into opt; raises usage_error. The first --help or
// --version ends the reading: what follows is not looked at.
void parse_arguments(int argc, const char* const* argv, cli_options& opt);

// The indices of a run as the arguments give them: none runs the window's
// default index alone.
struct run_range {
  int32_t lower = default_index;
  int32_t upper = default_index;
  int32_t zero_index = 0;  // an odd N asked for alone, reported as zero; 0: none
};

// The range named by the index arguments; raises usage_error for a refused
// index or a range upside down.
run_range read_run_range(const cli_options& opt);

}  // namespace bz
