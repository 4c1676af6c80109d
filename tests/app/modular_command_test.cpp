// The modular method on the command line: the zeta method's bytes in every
// format, on any number of threads; its counts; a fault in one residue
// reported, nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bernoulli_modular.h"
#include "command_runner.h"

namespace {

using bzt::command;
using bzt::outcome;

// The text without its last `lines` lines (the report's summary block).
std::string without_last_lines(const std::string& s, int lines) {
  size_t end = s.size();
  for (int k = 0; k <= lines && end > 0; ++k) {
    const size_t nl = s.rfind('\n', end - 1);
    end = nl == std::string::npos ? 0 : nl;
  }
  return s.substr(0, end + 1);
}

outcome run(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return command(args);
}

// Every even index up to 3000 in every format: the zeta method's bytes, but
// for the summary with the counts and the time.
TEST(ModularCommand, SameBytesAsTheZetaMethodUpTo3000InEveryFormat) {
  const std::vector<std::vector<std::string>> formats = {
      {"--format=plain"}, {"--format=csv"}, {"--format=report"}, {"--format=report", "--encoding=cp1252"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.back());
    const outcome m = run(f, {"--method=modular", "-q", "2", "3000"});
    const outcome z = run(f, {"--method=zeta", "-q", "2", "3000"});
    ASSERT_EQ(m.status, 0) << m.err;
    ASSERT_EQ(z.status, 0) << z.err;
    if (f.front() == "--format=report") {
      EXPECT_TRUE(without_last_lines(m.out, 6) == without_last_lines(z.out, 6));
    } else {
      EXPECT_TRUE(m.out == z.out) << "sizes " << m.out.size() << " and " << z.out.size();
    }
  }
}

// One value and a short range at a large index: the same bytes on 1, 2, 3
// and the most threads, and the zeta method's bytes.
TEST(ModularCommand, ThreadCountsGiveTheSameBytes) {
  const outcome zeta = command({"--method=zeta", "--format=plain", "-q", "19996", "20000"});
  ASSERT_EQ(zeta.status, 0) << zeta.err;
  for (const char* threads : {"--threads=1", "--threads=2", "--threads=3", "--threads=64"}) {
    SCOPED_TRACE(threads);
    const outcome r = command({"--method=modular", threads, "--format=plain", "-q", "19996", "20000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == zeta.out);
  }
}

// Per value one multiplication for each prime that builds its numerator, one
// reduction.
TEST(ModularCommand, Counts) {
  const outcome r = command({"--method=modular", "--format=plain", "1000", "1002"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t primes = bz::modular_primes(1000).size() + bz::modular_primes(1002).size();
  EXPECT_EQ(r.err.substr(0, r.err.rfind(',')),
            "bernoulli: 0 additions, 0 binomial coefficients, " + std::to_string(primes) + " multiplications, 2 reductions");
}

// A residue altered on its way to the reconstruction: status 1, "internal
// error" naming the index, nothing on stdout.
// The zeta method takes the hybrid form for one value of a large index, so
// the same fault reaches it there.
TEST(ModularCommand, FaultInOneResidueIsReportedNotPrinted) {
  const struct {
    const char* method;
    const char* n;
  } cases[] = {{"--method=modular", "500"}, {"--method=zeta", "20000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    static int32_t faulty_n = 0;
    faulty_n = std::stoi(c.n);
    bz::modular_residue_hook = [](int32_t n, uint32_t p, uint32_t& residue) {
      if (n == faulty_n && p == 103) residue = (residue + 1) % p;
    };
    const outcome r = command({c.method, "--format=plain", c.n});
    bz::modular_residue_hook = nullptr;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(std::string("internal error: B(") + c.n + ")"), std::string::npos) << r.err;
  }
}

// A digit changed in the decimal text of one numerator, by every method:
// status 1, "internal error" naming the index, and the values before it only.
TEST(ModularCommand, FaultInTheDecimalTextIsCaughtByEveryMethod) {
  bz::decimal_text_hook = [](int32_t n, std::string& text) {
    if (n == 30 && text.size() > 3) text[text.size() - 2] = text[text.size() - 2] == '7' ? '8' : '7';
  };
  for (const char* method : {"--method=recurrence", "--method=tangent", "--method=zeta", "--method=modular"}) {
    SCOPED_TRACE(method);
    const outcome r = command({method, "--format=plain", "-q", "26", "32"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("B(30)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("B(32)"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("internal error: B(30)"), std::string::npos) << r.err;
  }
  bz::decimal_text_hook = nullptr;
}

}  // namespace
