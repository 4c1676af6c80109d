// The `bernoulli` command in-process: its output on both streams, byte for
// byte, and its exit status for each way a run can end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "mp/mp_base.h"

namespace {

struct outcome {
  int status;
  std::string out, err;
};

std::string read_all(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

outcome command(std::vector<std::string> args) {
  args.insert(args.begin(), "bernoulli");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = bz::bernoulli_command(static_cast<int>(args.size()), argv.data(), out, err);
  outcome r{status, read_all(out), read_all(err)};
  std::fclose(out);
  std::fclose(err);
  return r;
}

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

TEST(BernoulliCommand, ReportInEitherEncoding) {
  const struct {
    std::vector<std::string> args;
    std::string head;
  } cases[] = {
      {{"2", "12"}, to_utf8(report_2_to_12_head)},
      {{"--encoding=utf-8", "2", "12"}, to_utf8(report_2_to_12_head)},
      {{"--encoding=cp1252", "2", "12"}, report_2_to_12_head},
      {{"2", "--encoding=cp1252", "12", "--no-progress"}, report_2_to_12_head},
      {{"--", "-5", "12"}, to_utf8(report_2_to_12_head)},  // -5 reads as 2
      {{"-5", " 12"}, to_utf8(report_2_to_12_head)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_time_line(r.out), c.head);
    EXPECT_EQ(r.err, "");  // stderr is no terminal: no progress by default
  }
}

TEST(BernoulliCommand, DefaultIndicesAre500) {
  const outcome r = command({});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("B(500) = \n"));
  EXPECT_NE(r.out.find("\n31375 Additionen\n31375 Binomialkoeffizienten\n125750 Multiplikationen\n"
                       "31625 K\xC3\xBCrzungen\n"),
            std::string::npos);
}

TEST(BernoulliCommand, ProgressLineIsRewrittenInPlaceAndErasedAtTheEnd) {
  const outcome r = command({"--progress", "38", "40"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("B(38) = \n")) << r.out;
  // "\rIndex 20  <time> s\rIndex 40  <time> s\r<blanks>\r", each line padded
  // with blanks to cover the one before.
  const std::vector<std::string> parts = split(r.err, '\r');
  ASSERT_EQ(parts.size(), 5u) << r.err;
  EXPECT_EQ(parts[0], "");
  for (int k : {1, 2}) {
    const std::string prefix = "Index " + std::to_string(20 * k) + "  ";
    EXPECT_TRUE(parts[k].starts_with(prefix)) << parts[k];
    EXPECT_TRUE(is_time_caption(trim_right(parts[k].substr(prefix.size())))) << parts[k];
  }
  EXPECT_GE(parts[2].size(), parts[1].size());
  // The erasing blanks cover the last text; its padding is blank already.
  EXPECT_EQ(parts[3], std::string(trim_right(parts[2]).size(), ' '));
  EXPECT_EQ(parts[4], "");
  EXPECT_EQ(command({"--progress", "--no-progress", "2", "40"}).err, "");
}

TEST(BernoulliCommand, IndexTextThatIsNotAnInteger) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"abc"}, "'abc' is not a valid integer value.\n"},
      {{"2", "12 "}, "'12 ' is not a valid integer value.\n"},
      {{"2", ""}, "'' is not a valid integer value.\n"},
      {{"x", "y"}, "'x' is not a valid integer value.\n"},
      {{"-h"}, "'-h' is not a valid integer value.\n"},
      {{"2", "99999999999"}, "'99999999999' is not a valid integer value.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(BernoulliCommand, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* first_line;
  } cases[] = {
      {{"--bogus"}, "bernoulli: unknown option '--bogus'\n"},
      {{"--encoding=latin1", "2"}, "bernoulli: unknown encoding 'latin1' (use utf-8 or cp1252)\n"},
      {{"--encoding"}, "bernoulli: unknown option '--encoding'\n"},
      {{"2", "4", "6"}, "bernoulli: too many arguments\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    const outcome r = command(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.first_line)) << r.err;
    EXPECT_NE(r.err.find("Usage: bernoulli"), std::string::npos);
  }
}

TEST(BernoulliCommand, HelpAndVersion) {
  const outcome help = command({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: bernoulli [--encoding=utf-8|cp1252]")) << help.out;
  EXPECT_EQ(help.err, "");
  const outcome version = command({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("bernoulli (Bernoulli-Zahlen) ")) << version.out;
  EXPECT_EQ(version.out.find_first_not_of("0123456789.", 29), version.out.size() - 1) << version.out;
  EXPECT_TRUE(version.out.ends_with("\n"));
  // The first of them ends the command; what follows is not looked at.
  EXPECT_EQ(command({"--version", "--bogus"}).status, 0);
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

  // Count what a whole run takes, then allow half of it.
  g_allocations_left = 1 << 30;
  ASSERT_EQ(command({"2", "40"}).status, 0);
  g_allocations_left = ((1 << 30) - g_allocations_left) / 2;

  const outcome r = command({"2", "40"});
  EXPECT_EQ(r.status, 1);
  // "mp_<operation>: <what>" with the full stop of the shown message.
  EXPECT_TRUE(r.err.starts_with("mp_")) << r.err;
  EXPECT_NE(r.err.find(": "), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with(".\n")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_TRUE(r.out.starts_with("B(2) = \n")) << r.out;
  EXPECT_EQ(r.out.find("Additionen"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\n"));
}

TEST(BernoulliCommand, ReportThatCannotBeWrittenGivesStatus1) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  std::FILE* err = std::tmpfile();
  const char* argv[] = {"bernoulli", "2", "12", nullptr};
  EXPECT_EQ(bz::bernoulli_command(3, argv, full, err), 1);
  EXPECT_TRUE(read_all(err).starts_with("bernoulli: cannot write the report: ")) << read_all(err);
  std::fclose(full);
  std::fclose(err);
}

// Hostile index texts: each is either refused with the message, exit status 2
// and nothing on stdout, or read and clamped. The upper index is 4, so an
// accepted lower index reports from B(2) or B(4).
TEST(BernoulliCommand, BadInputTable) {
  const std::string megabyte_of_digits(1 << 20, '7');
  const std::string zeros_then_four = std::string(1 << 20, '0') + "4";
  const struct {
    std::string lower;
    const char* first_line;  // nullptr: refused
  } cases[] = {
      {"", nullptr},
      {"   ", nullptr},
      {"+", nullptr},
      {"-", nullptr},
      {"x", nullptr},
      {"$", nullptr},
      {"0x", nullptr},
      {"$FFFFFFFF", "B(2) = "},   // -1: below the range, so 2
      {"0x80000000", "B(2) = "},  // -2^31
      {"$100000000", nullptr},    // beyond 32 bits
      {"4294967296", nullptr},
      {"-2147483649", nullptr},
      {"\xD9\xA4", nullptr},          // an Arabic-Indic digit four
      {"\xEF\xBC\x94", nullptr},     // a fullwidth digit four
      {"4\n", nullptr},
      {"\x01" "4", nullptr},
      {"4\x7F", nullptr},
      {"\t4", nullptr},
      {megabyte_of_digits, nullptr},
      {zeros_then_four, "B(4) = "},
      {" 4", "B(4) = "},
      {"5001", "B(2) = "},
      {"-5", "B(2) = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("lower '" + c.lower.substr(0, 20) + "' (" + std::to_string(c.lower.size()) + " bytes)");
    const outcome r = command({"--no-progress", c.lower, "4"});
    if (c.first_line == nullptr) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "'" + c.lower + "' is not a valid integer value.\n");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line);
      EXPECT_EQ(r.err, "");
    }
  }
}

}  // namespace
