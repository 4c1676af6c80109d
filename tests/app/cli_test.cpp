// The `bernoulli` command in-process: its output on both streams, byte for
// byte, and its exit status for each way a run can end; and the program
// itself for what only a process shows (signals).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "command_runner.h"
#include "mp/mp_base.h"
#include "storage.h"
#include "tangent_table.h"

namespace {

using bzt::command;
using bzt::outcome;
using bzt::read_all;

// "<time> s" with the time in the general format, either separator.
bool is_time_caption(std::string_view s) {
  if (s.size() < 3 || !s.ends_with(" s")) return false;
  s.remove_suffix(2);
  return s.find_first_not_of("0123456789.,E-") == std::string_view::npos && s[0] >= '0' &&
         s[0] <= '9';
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == sep)
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  return parts;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The report of 2..12 with its time line (fifth from the end) cut out.
const char* const report_2_to_12_head =
    "B(2) = \nZ\xE4hler = \n1 \nNenner = \n6 \n \n"
    "B(4) = \nZ\xE4hler = \n-1 \nNenner = \n30 \n \n"
    "B(6) = \nZ\xE4hler = \n1 \nNenner = \n42 \n \n"
    "B(8) = \nZ\xE4hler = \n-1 \nNenner = \n30 \n \n"
    "B(10) = \nZ\xE4hler = \n5 \nNenner = \n66 \n \n"
    "B(12) = \nZ\xE4hler = \n- 691 \nNenner = \n2 730 \n \n"
    "21 Additionen\n21 Binomialkoeffizienten\n90 Multiplikationen\n27 K\xFCrzungen\n";

std::string to_utf8(std::string s) {
  std::string r;
  for (unsigned char c : s) {
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
    } else {  // only Latin-1 letters occur here
      r.push_back(static_cast<char>(0xC0 | (c >> 6)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return r;
}

// Splits off the time line and checks its form: "<time> s" then a blank line.
std::string without_time_line(const std::string& out) {
  if (out.size() < 3) {
    ADD_FAILURE() << "no report";
    return out;
  }
  const size_t tail = out.size() - 3;  // the end of the time line
  const size_t head = out.rfind('\n', tail - 1) + 1;
  const std::string time_line = out.substr(head, tail - head);
  EXPECT_TRUE(is_time_caption(time_line)) << time_line;
  EXPECT_EQ(out.substr(tail), "\n \n");
  return out.substr(0, head);
}


// The summary line that plain and csv write on stderr.
bool is_summary_line(const std::string& err, const std::string& counts) {
  const std::string prefix = "bernoulli: " + counts + ", ";
  if (!err.starts_with(prefix) || !err.ends_with("\n")) return false;
  return is_time_caption(err.substr(prefix.size(), err.size() - prefix.size() - 1));
}

const char* const counts_2_to_12 =
    "21 additions, 21 binomial coefficients, 90 multiplications, 27 reductions";

TEST(BernoulliCommand, ReportInEitherEncoding) {
  const struct {
    std::vector<std::string> args;
    std::string head;
  } cases[] = {
      {{"2", "12"}, to_utf8(report_2_to_12_head)},
      {{"--encoding=utf-8", "2", "12"}, to_utf8(report_2_to_12_head)},
      {{"--encoding=cp1252", "2", "12"}, report_2_to_12_head},
      {{"2", "--encoding", "cp1252", "12", "--no-progress"}, report_2_to_12_head},
      {{"--format=report", "--", "2", "12"}, to_utf8(report_2_to_12_head)},
      {{" 2", "0xC"}, to_utf8(report_2_to_12_head)},  // the window's integer texts
      {{"$2", "+12"}, to_utf8(report_2_to_12_head)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_time_line(r.out), c.head);
    EXPECT_EQ(r.err, "");  // stderr is no terminal: no progress by default
  }
}

TEST(BernoulliCommand, DefaultRunIsB500) {
  const outcome r = command({});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("B(500) = \n")) << r.out.substr(0, 100);
  EXPECT_EQ(r.out.find("B(", 1), std::string::npos);
  EXPECT_NE(r.out.find("\n31375 Additionen\n31375 Binomialkoeffizienten\n125750 Multiplikationen\n"
                       "31625 K\xC3\xBCrzungen\n"),
            std::string::npos);
}

// Plain and csv: only value lines on stdout, the counts and the time as one
// line on stderr. One index alone is reported by itself; an odd one is zero
// in every format; an odd LOWER starts at the next even index.
TEST(BernoulliCommand, ValueFormats) {
  const struct {
    std::vector<std::string> args;
    std::string out;
    const char* counts;  // nullptr: nothing on stderr
  } cases[] = {
      {{"--format=plain", "2", "12"},
       "B(2) = 1/6\nB(4) = -1/30\nB(6) = 1/42\nB(8) = -1/30\nB(10) = 5/66\nB(12) = -691/2730\n",
       counts_2_to_12},
      {{"--format=csv", "2", "12"},
       "n,numerator,denominator\n2,1,6\n4,-1,30\n6,1,42\n8,-1,30\n10,5,66\n12,-691,2730\n",
       counts_2_to_12},
      {{"--format", "plain", "12"}, "B(12) = -691/2730\n", counts_2_to_12},
      {{"--format=csv", "-q", "12"}, "n,numerator,denominator\n12,-691,2730\n", nullptr},
      {{"--format=plain", "--quiet", "--progress", "3", "6"}, "B(4) = -1/30\nB(6) = 1/42\n", nullptr},
      {{"--format=plain", "7"}, "B(7) = 0\n",
       "6 additions, 6 binomial coefficients, 27 multiplications, 9 reductions"},
      {{"--format=csv", "7"}, "n,numerator,denominator\n7,0,1\n",
       "6 additions, 6 binomial coefficients, 27 multiplications, 9 reductions"},
      {{"--format=plain", "2", "2"}, "B(2) = 1/6\n",
       "1 additions, 1 binomial coefficients, 5 multiplications, 2 reductions"},
      {{"--format=plain", "3", "3"}, "",  // a range from an odd LOWER: nothing to report
       "1 additions, 1 binomial coefficients, 5 multiplications, 2 reductions"},
      {{"--encoding=cp1252", "--format=plain", "60"},
       "B(60) = -1215233140483755572040304994079820246041491/56786730\n",
       "465 additions, 465 binomial coefficients, 1890 multiplications, 495 reductions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    if (c.counts == nullptr)
      EXPECT_EQ(r.err, "");
    else
      EXPECT_TRUE(is_summary_line(r.err, c.counts)) << r.err;
  }
}

TEST(BernoulliCommand, ReportOfOneIndex) {
  const outcome even = command({"12"});
  EXPECT_EQ(even.status, 0);
  EXPECT_EQ(without_time_line(even.out),
            to_utf8("B(12) = \nZ\xE4hler = \n- 691 \nNenner = \n2 730 \n \n"
                    "21 Additionen\n21 Binomialkoeffizienten\n90 Multiplikationen\n27 K\xFCrzungen\n"));
  // An odd index: the block of the zero, then the counts of the run up to it.
  const outcome odd = command({"--encoding=cp1252", "7"});
  EXPECT_EQ(odd.status, 0);
  EXPECT_EQ(without_time_line(odd.out),
            "B(7) = \nZ\xE4hler = \n0 \nNenner = \n1 \n \n"
            "6 Additionen\n6 Binomialkoeffizienten\n27 Multiplikationen\n9 K\xFCrzungen\n");
  EXPECT_EQ(odd.err, "");
}

// Every refusal: status 2, nothing on stdout, the message naming the argument
// and the range, then the pointer to --help.
TEST(BernoulliCommand, RefusedArguments) {
  const std::string long_digits(100000, '7');
  const std::string megabyte_of_digits(1 << 20, '7');
  const std::string forty_sevens(40, '7');
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // Indices out of range or in the wrong order: no clamping here.
      {{"2", "1"}, "UPPER must lie between 2 and 5000 (got 1)"},
      {{"2", "0"}, "UPPER must lie between 2 and 5000 (got 0)"},
      {{"2", "5001"}, "UPPER must lie between 2 and 5000 (got 5001); up to 82618 with --method=zeta"},
      {{"-5"}, "N must lie between 2 and 5000 (got -5)"},
      {{"1"}, "N must lie between 2 and 5000 (got 1)"},
      {{"5001"}, "N must lie between 2 and 5000 (got 5001); up to 82618 with --method=zeta"},
      {{"50000"}, "N must lie between 2 and 5000 (got 50000); up to 82618 with --method=zeta"},
      {{"0", "12"}, "LOWER must lie between 2 and 5000 (got 0)"},
      {{"--", "-5", "12"}, "LOWER must lie between 2 and 5000 (got -5)"},
      {{"$FFFFFFFF", "12"}, "LOWER must lie between 2 and 5000 (got -1)"},
      {{"7", "3"}, "LOWER must not lie above UPPER (got 7 and 3)"},
      {{"5000", "2"}, "LOWER must not lie above UPPER (got 5000 and 2)"},
      // Texts that are not integers; LOWER is read first.
      {{"abc"}, "N must be an integer between 2 and 5000, not 'abc'"},
      {{"x", "y"}, "LOWER must be an integer between 2 and 5000, not 'x'"},
      {{"2", "12 "}, "UPPER must be an integer between 2 and 5000, not '12 '"},
      {{"2", ""}, "UPPER must be an integer between 2 and 5000, not ''"},
      {{"2", "99999999999"}, "UPPER must be an integer between 2 and 5000, not '99999999999'"},
      {{"-"}, "N must be an integer between 2 and 5000, not '-'"},
      // Echoed texts: cut to 40 characters, control characters escaped.
      {{long_digits}, "N must be an integer between 2 and 5000, not '" + forty_sevens +
                          "\xE2\x80\xA6' (100000 characters)"},
      {{"2", megabyte_of_digits}, "UPPER must be an integer between 2 and 5000, not '" +
                                      forty_sevens + "\xE2\x80\xA6' (1048576 characters)"},
      {{std::string(39, 'a') + "\xC3\xA4\xC3\xB6"},  // a cut never splits a character
       "N must be an integer between 2 and 5000, not '" + std::string(39, 'a') +
           "\xC3\xA4\xE2\x80\xA6' (41 characters)"},
      {{"\x1B[2J", "12"}, "LOWER must be an integer between 2 and 5000, not '\\x1B[2J'"},
      {{"4\n"}, "N must be an integer between 2 and 5000, not '4\\n'"},
      // Options.
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1", "2"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-qz"}, "unknown option '-z'"},
      {{"--format=xml", "2"}, "--format must be report, plain or csv, not 'xml'"},
      {{"--format="}, "--format must be report, plain or csv, not ''"},
      {{"2", "--format"}, "--format needs a value: report, plain or csv"},
      {{"--encoding=latin1", "2"}, "--encoding must be utf-8 or cp1252, not 'latin1'"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"2", "4", "6"}, "too many indices: '6' after LOWER and UPPER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 80));
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bernoulli: " + c.message + "\nbernoulli: Try 'bernoulli --help'.\n");
  }
}

// Hostile index texts: each is either refused, or read with the window's
// rules and then held to the range.
TEST(BernoulliCommand, BadInputTable) {
  const std::string zeros_then_four = std::string(1 << 20, '0') + "4";
  const struct {
    std::string lower;
    const char* first_line;  // nullptr: refused as not an integer
  } cases[] = {
      {"", nullptr},
      {"   ", nullptr},
      {"+", nullptr},
      {"x", nullptr},
      {"$", nullptr},
      {"0x", nullptr},
      {"$100000000", nullptr},  // beyond 32 bits
      {"4294967296", nullptr},
      {"-2147483649", nullptr},
      {"\xD9\xA4", nullptr},       // an Arabic-Indic digit four
      {"\xEF\xBC\x94", nullptr},  // a fullwidth digit four
      {"\x01" "4", nullptr},
      {"4\x7F", nullptr},
      {"\t4", nullptr},
      {zeros_then_four, "B(4) = "},
      {" 4", "B(4) = "},
      {"$4", "B(4) = "},
      {"+2", "B(2) = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("lower '" + c.lower.substr(0, 20) + "' (" + std::to_string(c.lower.size()) + " bytes)");
    const outcome r = command({"--no-progress", c.lower, "4"});
    if (c.first_line == nullptr) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(r.err.starts_with("bernoulli: LOWER must be an integer between 2 and 5000, not '"))
          << r.err;
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line);
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(BernoulliCommand, ProgressLineIsRewrittenInPlaceAndErasedAtTheEnd) {
  const outcome r = command({"--progress", "38", "40"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("B(38) = \n")) << r.out;
  // "\rIndex 20 / 40  5 %  <time> s\rIndex 40 / 40  100 %  <time> s\r<blanks>\r",
  // each line padded with blanks to cover the one before. Before the times
  // allow a fit, the share follows the cost of the products alone (index k
  // costing k^3 ln k).
  const std::vector<std::string> parts = split(r.err, '\r');
  ASSERT_EQ(parts.size(), 5u) << r.err;
  EXPECT_EQ(parts[0], "");
  const char* const prefixes[] = {"Index 20 / 40  5 %  ", "Index 40 / 40  100 %  "};
  for (int k : {1, 2}) {
    const std::string prefix = prefixes[k - 1];
    EXPECT_TRUE(parts[k].starts_with(prefix)) << parts[k];
    EXPECT_TRUE(is_time_caption(trim_right(parts[k].substr(prefix.size())))) << parts[k];
  }
  EXPECT_GE(parts[2].size(), parts[1].size());
  // The erasing blanks cover the last text; its padding is blank already.
  EXPECT_EQ(parts[3], std::string(trim_right(parts[2]).size(), ' '));
  EXPECT_EQ(parts[4], "");
  for (const std::vector<std::string>& quiet :
       {std::vector<std::string>{"--progress", "--no-progress", "2", "40"},
        std::vector<std::string>{"--progress", "-q", "2", "40"}})
    EXPECT_EQ(command(quiet).err, "");
  // With plain values the summary line follows the erased progress line.
  const outcome plain = command({"--progress", "--format=plain", "40"});
  ASSERT_EQ(split(plain.err, '\r').size(), 5u) << plain.err;
  EXPECT_TRUE(is_summary_line(split(plain.err, '\r')[4],
                              "210 additions, 210 binomial coefficients, 860 multiplications, "
                              "230 reductions"))
      << plain.err;
}

// The zeta method computes every value before it writes any: its progress
// line counts the values computed from the start, then the indices written.
TEST(BernoulliCommand, ZetaProgressCountsTheValuesComputedFirst) {
  const outcome r = command({"--progress", "--method=zeta", "--format=plain", "--threads=2", "2", "400"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> parts = split(r.err, '\r');
  ASSERT_GE(parts.size(), 4u) << r.err;
  EXPECT_TRUE(parts[1].starts_with("Computed 0 / 199 values  0 %  ")) << parts[1];
  size_t k = 1;
  while (k < parts.size() && parts[k].starts_with("Computed ")) ++k;
  EXPECT_TRUE(parts[k - 1].starts_with("Computed 199 / 199 values  ")) << parts[k - 1];
  ASSERT_LT(k, parts.size());
  EXPECT_TRUE(parts[k].starts_with("Index 20 / 400  ")) << parts[k];
}

// What an interrupt says: the index being written, or, while a method
// computes from the top down before it writes, where it was and that nothing
// was written.
TEST(BernoulliCommand, InterruptMessageSaysWhatWasDone) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  bz::cli_options opt;
  opt.method = bz::find_method("zeta");
  opt.format = bz::output_format::plain;
  const bz::run_range range{.lower = 1000, .upper = 20000};
  {
    bz::cli_front_end fe(out, err, opt, range, '.');
    auto message = [] {
      std::lock_guard<std::timed_mutex> hold(bz::interrupts().output);
      return bz::interrupt_message(bz::interrupts());
    };
    fe.values_computed(0, 9501, 20000);
    EXPECT_EQ(message(),
              "bernoulli: interrupted while computing downward from 20000, at index 20000; no value was written\n");
    fe.values_computed(120, 9501, 19760);
    EXPECT_EQ(message(),
              "bernoulli: interrupted while computing downward from 20000, at index 19760; no value was written\n");
    fe.values_computed(9501, 9501, 0);  // all computed: the writing starts at LOWER
    EXPECT_EQ(message(), "bernoulli: interrupted at index 1000\n");
    fe.reported_value(1000, "1", "2");
    EXPECT_EQ(message(), "bernoulli: interrupted at index 1002\n");
    fe.finish();
  }
  EXPECT_EQ(bz::interrupt_message(bz::interrupts()), "bernoulli: interrupted\n");
  std::fclose(out);
  std::fclose(err);
}

TEST(BernoulliCommand, HelpAndVersion) {
  for (const char* h : {"--help", "-h"}) {
    const outcome help = command({h});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: bernoulli [OPTIONS] N ")) << help.out;
    for (const char* option : {"--format=plain", "--format=csv", "--encoding=cp1252", "--quiet",
                               "--no-progress", "--version"})
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");
  }
  for (const char* v : {"--version", "-V", "-qV"}) {
    const outcome version = command({v});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("bernoulli (Bernoulli-Zahlen) ")) << version.out;
    EXPECT_EQ(version.out.find_first_not_of("0123456789.", 29), version.out.size() - 1)
        << version.out;
    EXPECT_EQ(version.err, "");
  }
  // The first of them ends the command; what follows is not looked at.
  EXPECT_EQ(command({"--version", "--bogus"}).status, 0);
  EXPECT_EQ(command({"2", "--help", "0"}).status, 0);
}

// The library's error ends the run with status 1 and its message, shown with
// a full stop as the window shows it; the lines written before stay.
int g_allocations_left = -1;  // negative: no limit
void* counting_allocate(size_t size) {
  if (g_allocations_left == 0) return nullptr;
  if (g_allocations_left > 0) --g_allocations_left;
  return std::malloc(size);
}
void* counting_resize(void* p, size_t size) {
  if (g_allocations_left == 0) return nullptr;
  if (g_allocations_left > 0) --g_allocations_left;
  return std::realloc(p, size);
}

TEST(BernoulliCommand, LibraryErrorGivesStatus1) {
  mp_set_allocator({counting_allocate, counting_resize, std::free});
  struct restore {
    ~restore() {
      g_allocations_left = -1;
      mp_set_allocator(mp_default_allocator());
    }
  } restore_allocator;

  // Count what a whole run takes, then refuse its last allocation, which
  // comes after the first block (a run sets up its tables first).
  g_allocations_left = 1 << 30;
  ASSERT_EQ(command({"2", "200"}).status, 0);
  g_allocations_left = (1 << 30) - g_allocations_left - 1;

  const outcome r = command({"2", "200"});
  EXPECT_EQ(r.status, 1);
  // "mp_<operation>: <what>" with the full stop of the shown message.
  EXPECT_TRUE(r.err.starts_with("bernoulli: mp_")) << r.err;
  EXPECT_NE(r.err.find(": "), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with(".\n")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_TRUE(r.out.starts_with("B(2) = \n")) << r.out;
  EXPECT_EQ(r.out.find("Additionen"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\n"));
}


// Output that cannot be written: a message and status 1, for the data as
// for --help and --version.
TEST(BernoulliCommand, StdoutThatCannotBeWrittenGivesStatus1) {
  const std::vector<std::string> cases[] = {
      {"2", "12"}, {"--format=csv", "12"}, {"--format=plain", "2", "200"}, {"--help"}, {"--version"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    std::FILE* err = std::tmpfile();
    std::vector<const char*> argv{"bernoulli"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    EXPECT_EQ(bz::bernoulli_command(static_cast<int>(args.size()) + 1, argv.data(), full, err), 1);
    EXPECT_EQ(read_all(err), "bernoulli: cannot write to stdout: No space left on device\n");
    std::fclose(full);
    std::fclose(err);
  }
}

#ifdef BZ_BERNOULLI_PROGRAM
// The program interrupted in the middle of a long run: SIGINT and SIGTERM
// each end it with 128 + the signal, stdout holding whole blocks only (a
// prefix of the complete output), and one line naming the index on stderr.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(BernoulliProgram, InterruptLeavesWholeBlocks) {
  const struct {
    int signal;
    const char* format;
    const char* method;
    const char* upper;
  } cases[] = {{SIGINT, "--format=plain", "--method=recurrence", "5000"},
               {SIGTERM, "--format=report", "--method=recurrence", "5000"},
               {SIGINT, "--format=csv", "--method=recurrence", "5000"},
               // The zeta method writes once every value is computed: the
               // signal comes while it writes.
               {SIGINT, "--format=report", "--method=zeta", "8000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.method);
    char dir[] = "/tmp/bernoulli_interrupt_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out_path = std::string(dir) + "/out", err_path = std::string(dir) + "/err";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {BZ_BERNOULLI_PROGRAM, "--progress", c.format, c.method, "--threads=1", "2", c.upper, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    // The run is under way once the progress line shows index 100.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (slurp(err_path).find("Index 100 ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(kill(pid, c.signal), 0);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus)) << wstatus;
    EXPECT_EQ(WEXITSTATUS(wstatus), 128 + c.signal);

    const std::string out = slurp(out_path), err = slurp(err_path);
    // The last line on stderr, after the erased progress line.
    const size_t last_cr = err.rfind('\r');
    const std::string last = err.substr(last_cr == std::string::npos ? 0 : last_cr + 1);
    ASSERT_TRUE(last.starts_with("bernoulli: interrupted at index ")) << last;
    EXPECT_TRUE(last.ends_with("\n"));
    const int at = std::stoi(last.substr(32));

    // Stdout: complete blocks of consecutive even indices from 2, nothing
    // else; the run was working on the index after the last one written.
    std::vector<std::string> lines = split(out, '\n');
    ASSERT_EQ(lines.back(), "") << "a cut line";
    lines.pop_back();
    int n = 2;
    size_t k = 0;
    if (std::string_view(c.format) == "--format=csv") {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[k++], "n,numerator,denominator");
    }
    const size_t per_block = std::string_view(c.format) == "--format=report" ? 6 : 1;
    EXPECT_EQ((lines.size() - k) % per_block, 0u) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
    for (; k + per_block <= lines.size(); k += per_block, n += 2) {
      const std::string& first = lines[k];
      const std::string want = std::string_view(c.format) == "--format=csv"
                                   ? std::to_string(n) + ","
                                   : "B(" + std::to_string(n) + ") = ";
      ASSERT_TRUE(first.starts_with(want)) << first;
    }
    EXPECT_GE(n, 100);
    EXPECT_EQ(at, n);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    rmdir(dir);
  }
}

// SIGTERM while the zeta method computes its values, before any is written:
// nothing on stdout, and the line says where the computing was.
TEST(BernoulliProgram, InterruptWhileComputingSaysNoValueWasWritten) {
  char dir[] = "/tmp/bernoulli_interrupt_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out_path = std::string(dir) + "/out", err_path = std::string(dir) + "/err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {BZ_BERNOULLI_PROGRAM, "--progress", "--format=plain", "--method=zeta", "--threads=1",
                        "2", "40000", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&files);
  // The first progress line comes before any value is computed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (slurp(err_path).find("Computed 0 / ") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus)) << wstatus;
  EXPECT_EQ(WEXITSTATUS(wstatus), 128 + SIGTERM);
  const std::string out = slurp(out_path), err = slurp(err_path);
  EXPECT_EQ(out, "");
  const size_t last_cr = err.rfind('\r');
  const std::string last = err.substr(last_cr == std::string::npos ? 0 : last_cr + 1);
  EXPECT_TRUE(last.starts_with("bernoulli: interrupted while computing downward from 40000, at index ")) << last;
  EXPECT_TRUE(last.ends_with("; no value was written\n")) << last;
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  rmdir(dir);
}
#endif

}  // namespace

// --method=tangent: the recurrence's values in every format, with the tangent
// method's own counts; --method=recurrence is the default.
TEST(BernoulliCommandMethod, SameValuesWithTheMethodsOwnCounts) {
  const char* const plain_2_to_12 =
      "B(2) = 1/6\nB(4) = -1/30\nB(6) = 1/42\nB(8) = -1/30\nB(10) = 5/66\nB(12) = -691/2730\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
    const char* counts;
  } cases[] = {
      {{"--method=tangent", "--format=plain", "2", "12"}, plain_2_to_12,
       "10 additions, 0 binomial coefficients, 36 multiplications, 6 reductions"},
      {{"--method=recurrence", "--format=plain", "2", "12"}, plain_2_to_12, counts_2_to_12},
      {{"--method=recurrence", "--method", "tangent", "--format=csv", "12"},  // the last one counts
       "n,numerator,denominator\n12,-691,2730\n",
       "10 additions, 0 binomial coefficients, 31 multiplications, 1 reductions"},
      {{"--format=plain", "7", "--method=tangent"}, "B(7) = 0\n",
       "1 additions, 0 binomial coefficients, 6 multiplications, 0 reductions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(is_summary_line(r.err, c.counts)) << r.err;
  }
  std::string head = report_2_to_12_head;
  head.replace(head.find("21 Additionen"), std::string::npos,
               "10 Additionen\n0 Binomialkoeffizienten\n36 Multiplikationen\n6 K\xFCrzungen\n");
  const outcome report = command({"--method=tangent", "2", "12"});
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(without_time_line(report.out), to_utf8(head));
  EXPECT_EQ(report.err, "");
}

// The tangent method accepts indices up to 20000 and refuses more, naming
// its own limit; the recurrence keeps 5000.
TEST(BernoulliCommandMethod, TangentRange) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--method=tangent", "2", "20001"},
       "UPPER must lie between 2 and 20000 with --method=tangent (got 20001); up to 82618 with --method=zeta"},
      {{"--method=tangent", "1"}, "N must lie between 2 and 20000 with --method=tangent (got 1)"},
      {{"--method=tangent", "--", "-5", "12"},
       "LOWER must lie between 2 and 20000 with --method=tangent (got -5)"},
      {{"--method=tangent", "abc"}, "N must be an integer between 2 and 20000 with --method=tangent, not 'abc'"},
      {{"--method=tangent", "7", "3"}, "LOWER must not lie above UPPER (got 7 and 3)"},
      {{"--method=recurrence", "2", "6000"},
       "UPPER must lie between 2 and 5000 (got 6000); up to 82618 with --method=zeta"},
      {{"--method=fast", "2"}, "--method must be recurrence, tangent, zeta or modular, not 'fast'"},
      {{"2", "--method"}, "--method needs a value: recurrence, tangent, zeta or modular"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bernoulli: " + c.message + "\nbernoulli: Try 'bernoulli --help'.\n");
  }
  const outcome beyond = command({"--method=tangent", "--format=csv", "-q", "5002"});
  EXPECT_EQ(beyond.status, 0);
  EXPECT_TRUE(beyond.out.starts_with("n,numerator,denominator\n5002,")) << beyond.out.substr(0, 60);
  // The denominator: 2 3 83 5003, the primes p with p - 1 dividing 5002.
  EXPECT_TRUE(beyond.out.ends_with(",2491494\n")) << beyond.out.substr(beyond.out.size() - 20);
}

// A value that fails its denominator check is an internal error: status 1,
// the message on stderr, the values before it on stdout, and no line of the
// faulty value.
TEST(BernoulliCommandMethod, FaultInTheTangentMethodIsReportedNotPrinted) {
  bz::tangent_fault_hook = [](int32_t k, mp_int& t) {
    if (k == 4) mp_add_d(t, 1, t);
  };
  const outcome r = command({"--method=tangent", "--format=plain", "2", "20"});
  bz::tangent_fault_hook = nullptr;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "B(2) = 1/6\nB(4) = -1/30\nB(6) = 1/42\n");
  EXPECT_EQ(r.err,
            "bernoulli: internal error: B(8) does not reduce to the denominator 30, the product of the primes p "
            "with p - 1 dividing 8.\n");
}
