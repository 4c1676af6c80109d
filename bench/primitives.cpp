// Side-by-side timing of the library's primitives against GMP on the same
// operands, in the same run. Prints one row per case: our time, GMP's time and
// the ratio ours/GMP (best of several batches, so that noise from the shared
// machine inflates neither side).
//
//   primitives [--quick] [--filter SUBSTRING] [--csv FILE] [--sizes N,N,...]
//              [--cutoffs MUL,TOOM3MUL,SQR,TOOM3SQR,RECDIV] [--toom4 MUL,SQR]
//              [--transform MUL,SQR]
//
// The products and squares run twice, at the start-up cutoffs and at the
// tuned ones (mp_set_tuned_cutoffs, rows marked "tuned"); every other row
// runs at the start-up cutoffs. --cutoffs instead sets the five cutoffs for
// the whole run (for a sweep of their values on this machine), --toom4 the
// two of Toom-4 and --transform the two of the transform product (both
// unused at start-up), and --sizes replaces the lengths of the
// balanced products and squares.
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cutoff_guard.h"
#include "mp/integer.h"
#include "mp/mp_base.h"
#include "mp/mp_numth.h"
#include "storage.h"

namespace {

using clock_type = std::chrono::steady_clock;

bool g_quick = false;

// Seconds per call of f: batches sized to last about `target` seconds, best
// of `rounds` batches.
double time_per_call(const std::function<void()>& f) {
  const double target = g_quick ? 0.01 : 0.05;
  const int rounds = g_quick ? 3 : 5;
  f();  // warm up
  long reps = 1;
  for (;;) {
    const auto t0 = clock_type::now();
    for (long i = 0; i < reps; ++i) f();
    const double dt = std::chrono::duration<double>(clock_type::now() - t0).count();
    if (dt >= target / 4 || reps > (1L << 28)) break;
    reps *= 4;
  }
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = clock_type::now();
    for (long i = 0; i < reps; ++i) f();
    best = std::min(best, std::chrono::duration<double>(clock_type::now() - t0).count() / reps);
  }
  return best;
}

struct Row {
  std::string name;
  double ours, gmp;
};
std::vector<Row> g_rows;
FILE* g_csv = nullptr;
const char* g_filter = nullptr;

void report(const std::string& name, const std::function<void()>& ours, const std::function<void()>& gmp) {
  if (g_filter != nullptr && name.find(g_filter) == std::string::npos) return;
  // Interleave the two measurements so that both see the same machine.
  const double a = time_per_call(ours);
  const double b = time_per_call(gmp);
  const double a2 = time_per_call(ours);
  const double b2 = time_per_call(gmp);
  const Row row{name, std::min(a, a2), std::min(b, b2)};
  g_rows.push_back(row);
  std::printf("%-34s %14.3f %14.3f %8.2f\n", row.name.c_str(), row.ours * 1e6, row.gmp * 1e6, row.ours / row.gmp);
  std::fflush(stdout);
  if (g_csv != nullptr) {
    std::string field = row.name;  // the name is a CSV field: no commas in it
    for (char& ch : field)
      if (ch == ',') ch = ' ';
    std::fprintf(g_csv, "%s,%.9g,%.9g\n", field.c_str(), row.ours, row.gmp);
  }
}

// A pair of one operand in both representations.
struct Operand {
  mp_int m{};
  mpz_t z;
  Operand() {
    mp_init(m);
    mpz_init(z);
  }
  ~Operand() {
    mp_clear(m);
    mpz_clear(z);
  }
  Operand(const Operand&) = delete;
  Operand& operator=(const Operand&) = delete;
};

std::mt19937_64 g_rng(12345);

void random_operand(Operand& x, size_t digits) {
  mp_zero(x.m);
  if (digits == 0) {
    mpz_set_ui(x.z, 0);
    return;
  }
  mp_grow(x.m, static_cast<uint16_t>(digits));
  for (size_t i = 0; i < digits; ++i) x.m.pdigits[i] = static_cast<mp_digit>(g_rng()) & MP_DIGIT_MASK;
  if (x.m.pdigits[digits - 1] == 0) x.m.pdigits[digits - 1] = 1;
  x.m.used = static_cast<uint16_t>(digits);
  mpz_import(x.z, digits, -1, sizeof(mp_digit), 0, 1, x.m.pdigits);
}

std::vector<size_t> g_sizes = {1, 4, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 16000};

// The balanced ladder; `suffix` marks the rows of a second pass.
void bench_mul_balanced(const std::string& suffix) {
  for (size_t n : g_sizes) {
    Operand a, b, c;
    random_operand(a, n);
    random_operand(b, n);
    report("mp_mul " + std::to_string(n) + "x" + std::to_string(n) + suffix, [&] { mp_mul(a.m, b.m, c.m); },
           [&] { mpz_mul(c.z, a.z, b.z); });
  }
}

void bench_sqr_balanced(const std::string& suffix) {
  for (size_t n : g_sizes) {
    Operand a, c;
    random_operand(a, n);
    report("mp_sqr " + std::to_string(n) + suffix, [&] { mp_sqr(a.m, c.m); }, [&] { mpz_mul(c.z, a.z, a.z); });
  }
}

// The Bernoulli table's products: C(n+1, i) times a numerator, at the
// largest sizes of the runs to 2000 and 5000, and one longer still.
void bench_mul_shapes(const std::string& suffix) {
  const size_t shapes[][2] = {{53, 194}, {131, 585}, {162, 1326}, {160, 1600}};
  for (const auto& s : shapes) {
    Operand a, b, c;
    random_operand(a, s[0]);
    random_operand(b, s[1]);
    report("mp_mul " + std::to_string(s[0]) + "x" + std::to_string(s[1]) + suffix, [&] { mp_mul(a.m, b.m, c.m); },
           [&] { mpz_mul(c.z, a.z, b.z); });
  }
}

void bench_mul() {
  bench_mul_balanced("");
  bench_mul_shapes("");
}

void bench_sqr() { bench_sqr_balanced(""); }

// The balanced ladders again at the tuned cutoffs; the start-up values are
// put back afterwards.
void bench_tuned() {
  const mpt::cutoff_guard saved;
  mp_set_tuned_cutoffs();
  bench_mul_balanced(" tuned");
  bench_mul_shapes(" tuned");
  bench_sqr_balanced(" tuned");
}

// Runs f at the start-up cutoffs and again, with " tuned" after the row
// names, at the tuned ones; the start-up values are put back afterwards.
// Both passes draw the same operands.
void at_both_cutoffs(const std::function<void(const std::string&)>& f) {
  const std::mt19937_64 start = g_rng;
  f("");
  const std::mt19937_64 end = g_rng;
  g_rng = start;
  {
    const mpt::cutoff_guard saved;
    mp_set_tuned_cutoffs();
    f(" tuned");
  }
  g_rng = end;
}

// Runs f on operands of its own: the shared generator is back where it was
// afterwards, so that the rows after f measure the operands they measured
// before f's rows were added.
void keep_rng(const std::function<void()>& f) {
  const std::mt19937_64 saved = g_rng;
  f();
  g_rng = saved;
}

void bench_div() {
  at_both_cutoffs([](const std::string& suffix) {
    for (size_t n : {4, 16, 64, 256, 1024, 4096, 16000}) {
      Operand a, b, q, r;
      random_operand(a, 2 * n);
      random_operand(b, n);
      report("mp_divrem " + std::to_string(2 * n) + "/" + std::to_string(n) + suffix,
             [&] { mp_divrem(a.m, b.m, &q.m, &r.m); }, [&] { mpz_tdiv_qr(q.z, r.z, a.z, b.z); });
    }
  });
  keep_rng([] {
    at_both_cutoffs([](const std::string& suffix) {
      // A short quotient: n digits by n/8; and divisors of one and two digits.
      const size_t shapes[][2] = {{64, 8}, {1024, 128}, {8000, 1000}, {260, 1}, {1300, 1}, {1300, 2}};
      for (const auto& sh : shapes) {
        Operand a, b, q, r;
        random_operand(a, sh[0]);
        random_operand(b, sh[1]);
        report("mp_divrem " + std::to_string(sh[0]) + "/" + std::to_string(sh[1]) + suffix,
               [&] { mp_divrem(a.m, b.m, &q.m, &r.m); }, [&] { mpz_tdiv_qr(q.z, r.z, a.z, b.z); });
      }
    });
  });
  Operand a, b, r;
  random_operand(a, 1600);
  random_operand(b, 1);
  report("mp_mod 1600/1", [&] { mp_mod(a.m, b.m, r.m); }, [&] { mpz_fdiv_r(r.z, a.z, b.z); });
}

void bench_gcd() {
  {
    Operand a, b, g;
    random_operand(a, 1);
    random_operand(b, 1600);
    report("mp_gcd 1 with 1600", [&] { mp_gcd(a.m, b.m, g.m); }, [&] { mpz_gcd(g.z, a.z, b.z); });
  }
  const auto balanced = [](const std::vector<size_t>& sizes) {
    at_both_cutoffs([&sizes](const std::string& suffix) {
      for (size_t n : sizes) {
        // The binary loop on 8000 digits takes seconds: only with Lehmer's method.
        if (n > 1000 && suffix.empty()) continue;
        Operand a, b, g;
        random_operand(a, n);
        random_operand(b, n);
        const std::string size = std::to_string(n);
        report("mp_gcd " + size + " with " + size + suffix, [&] { mp_gcd(a.m, b.m, g.m); },
               [&] { mpz_gcd(g.z, a.z, b.z); });
      }
    });
  };
  balanced({1000});
  keep_rng([&] { balanced({16, 100, 8000}); });
}

void bench_decimal() {
  // The Bernoulli table's numerators: 20 to 600 digits at n = 2000, up to
  // ~1300 at 5000.
  for (size_t digits : {20u, 60u, 200u, 450u, 1300u}) {
    Operand a;
    random_operand(a, digits);
    std::vector<char> buf(mpz_sizeinbase(a.z, 10) + 2);
    report("mp_decimal " + std::to_string(digits) + " digits", [&] { (void)mp_decimal(a.m); },
           [&] { mpz_get_str(buf.data(), 10, a.z); });
  }
  for (long dec : {1000L, 10000L, 100000L, 300000L}) {
    Operand a;
    const size_t digits = static_cast<size_t>(dec * 3.3219280948873623 / 31) + 1;
    random_operand(a, digits);
    std::vector<char> buf(mpz_sizeinbase(a.z, 10) + 2);
    report("mp_decimal " + std::to_string(dec) + " dec. digits", [&] { (void)mp_decimal(a.m); },
           [&] { mpz_get_str(buf.data(), 10, a.z); });
  }
}

void bench_binomial() {
  for (int32_t k : {2, 10, 100, 1000, 2500}) {
    Operand c;
    report("mp_binomial C(5001," + std::to_string(k) + ")", [&] { mp_binomial(5001, k, c.m); },
           [&] { mpz_bin_uiui(c.z, 5001, static_cast<unsigned long>(k)); });
  }
}

// ---- mp::integer against the free function it calls ---------------------------
// In these rows the first column is the class and the second the free function
// on records (in place of GMP): `c = a * b` builds the product in a fresh
// integer and moves it into c, mp_mul writes into the same record every time.
void bench_integer_class() {
  for (size_t n : {16, 256, 4096}) {
    Operand a, b, c;
    random_operand(a, n);
    random_operand(b, n);
    mp::integer x, y, z;
    mp_copy(a.m, x.raw());
    mp_copy(b.m, y.raw());
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    report("integer a*b " + size + " / mp_mul", [&] { z = x * y; }, [&] { mp_mul(a.m, b.m, c.m); });
  }
}

// The shapes of the Bernoulli table's reductions and coefficients: the gcd of
// a short denominator with a long numerator, the exact division of both by a
// short gcd, and the binomial coefficients of the recurrence's rows.
void bench_table_numth() {
  for (size_t small : {1, 2, 4}) {
    for (size_t big : {260, 1300}) {
      Operand a, b, g;
      random_operand(a, small);
      random_operand(b, big);
      report("mp_gcd " + std::to_string(small) + " with " + std::to_string(big), [&] { mp_gcd(a.m, b.m, g.m); },
             [&] { mpz_gcd(g.z, a.z, b.z); });
    }
  }
  for (size_t big : {260, 1300}) {
    for (size_t small : {1, 2}) {
      // a = q b exactly, with a of `big` digits.
      Operand q, b, a, r;
      random_operand(q, big - small);
      random_operand(b, small);
      mp_mul(q.m, b.m, a.m);
      mpz_mul(a.z, q.z, b.z);
      report("mp_div exact " + std::to_string(a.m.used) + "/" + std::to_string(small),
             [&] { mp_div(a.m, b.m, r.m); }, [&] { mpz_divexact(r.z, a.z, b.z); });
    }
  }
  const std::pair<int32_t, int32_t> coefficients[] = {{2001, 62}, {2001, 500}, {2001, 1000},
                                                      {5001, 100}, {5001, 1000}, {5001, 2500}};
  for (const auto& [n, k] : coefficients) {
    Operand c;
    report("mp_binomial C(" + std::to_string(n) + "," + std::to_string(k) + ")", [&] { mp_binomial(n, k, c.m); },
           [&] { mpz_bin_uiui(c.z, static_cast<unsigned long>(n), static_cast<unsigned long>(k)); });
  }
}

// The digit-vector operations at the Bernoulli table's sizes, about 260 and
// 1600 digits: sums of two values whose lengths differ a little, one-digit
// steps, products by a digit, the one-pass linear combination (GMP: a product
// and an accumulated product) and bit shifts by a count that is not a whole
// number of digits.
void bench_digit_vectors() {
  constexpr int32_t kShiftBits = 77;  // two digits and 15 bits
  const size_t sizes[][2] = {{260, 250}, {1600, 1500}};
  for (const auto& s : sizes) {
    Operand a, b, c;
    random_operand(a, s[0]);
    random_operand(b, s[1]);
    const mp_digit x = static_cast<mp_digit>(g_rng()) & MP_DIGIT_MASK;
    const mp_digit y = static_cast<mp_digit>(g_rng()) & MP_DIGIT_MASK;
    const std::string n = std::to_string(s[0]);
    report("mp_add " + n + "+" + std::to_string(s[1]), [&] { mp_add(a.m, b.m, c.m); },
           [&] { mpz_add(c.z, a.z, b.z); });
    report("mp_sub " + n + "-" + std::to_string(s[1]), [&] { mp_sub(a.m, b.m, c.m); },
           [&] { mpz_sub(c.z, a.z, b.z); });
    report("mp_add_d " + n, [&] { mp_add_d(a.m, x, c.m); }, [&] { mpz_add_ui(c.z, a.z, x); });
    report("mp_sub_d " + n, [&] { mp_sub_d(a.m, x, c.m); }, [&] { mpz_sub_ui(c.z, a.z, x); });
    report("mp_mul_d " + n, [&] { mp_mul_d(a.m, x, c.m); }, [&] { mpz_mul_ui(c.z, a.z, x); });
    report("mp_lincomb_d " + n + " with " + std::to_string(s[1]), [&] { mp_lincomb_d(a.m, x, b.m, y, c.m); },
           [&] {
             mpz_mul_ui(c.z, a.z, x);
             mpz_addmul_ui(c.z, b.z, y);
           });
    report("mp_shl " + n + " by " + std::to_string(kShiftBits), [&] { mp_shl(a.m, kShiftBits, c.m); },
           [&] { mpz_mul_2exp(c.z, a.z, kShiftBits); });
    report("mp_shr " + n + " by " + std::to_string(kShiftBits), [&] { mp_shr(a.m, kShiftBits, c.m); },
           [&] { mpz_tdiv_q_2exp(c.z, a.z, kShiftBits); });
  }
}

// The top of the ladder, the unbalanced shapes and the texts, at the
// start-up and at the tuned cutoffs (unless --cutoffs fixes them). Run after
// every other row, so that the rows before keep the operands they always had.
void bench_ladder_top_and_text(bool fixed_cutoffs) {
  const mpt::cutoff_guard saved;
  for (int pass = 0; pass < (fixed_cutoffs ? 1 : 2); ++pass) {
    const std::string suffix = pass == 1 ? " tuned" : "";
    if (pass == 1) mp_set_tuned_cutoffs();
    for (size_t n : {8192, 16320}) {
      Operand a, b, c;
      random_operand(a, n);
      random_operand(b, n);
      const std::string size = std::to_string(n);
      report("mp_mul " + size + "x" + size + suffix, [&] { mp_mul(a.m, b.m, c.m); },
             [&] { mpz_mul(c.z, a.z, b.z); });
      report("mp_sqr " + size + suffix, [&] { mp_sqr(a.m, c.m); }, [&] { mpz_mul(c.z, a.z, a.z); });
    }
    // Unbalanced: 1:2 and 1:8.
    const size_t shapes[][2] = {{1000, 2000}, {4000, 8000}, {1000, 8000}, {2000, 16000}};
    for (const auto& sh : shapes) {
      Operand a, b, c;
      random_operand(a, sh[0]);
      random_operand(b, sh[1]);
      report("mp_mul " + std::to_string(sh[0]) + "x" + std::to_string(sh[1]) + suffix,
             [&] { mp_mul(a.m, b.m, c.m); }, [&] { mpz_mul(c.z, a.z, b.z); });
    }
    // Texts both ways: decimal and radix 16 written, decimal read.
    for (long dec : {1000L, 12132L, 100000L, 300000L}) {
      Operand a;
      const size_t digits = static_cast<size_t>(dec * 3.3219280948873623 / 31) + 1;
      random_operand(a, digits);
      std::vector<char> buf(mpz_sizeinbase(a.z, 10) + 2);
      const std::string count = std::to_string(dec);
      // At the start-up cutoffs the decimal rows are bench_decimal's.
      if (pass == 1)
        report("mp_decimal " + count + " dec. digits" + suffix, [&] { (void)mp_decimal(a.m); },
               [&] { mpz_get_str(buf.data(), 10, a.z); });
      const std::string text = mp_decimal(a.m);
      Operand r;
      report("reading " + count + " dec. digits" + suffix, [&] { mp::integer x(text); },
             [&] { mpz_set_str(r.z, text.c_str(), 10); });
      std::vector<char> hex(mpz_sizeinbase(a.z, 16) + 2);
      report("mp_radix_str 16 of " + std::to_string(digits) + " digits" + suffix,
             [&] { (void)mp_radix_str(a.m, 16); }, [&] { mpz_get_str(hex.data(), 16, a.z); });
    }
  }
}

// Peak memory: the most bytes of digit arrays alive at once while the
// largest products and squares run (tuned cutoffs), the operands' and the
// result's included, beside the bytes of the operands and the result alone.
// Each array carries its size in front of it.
namespace peak {
size_t live = 0, most = 0;
constexpr size_t kHead = 16;
void* allocate(size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHead));
  if (p == nullptr) return nullptr;
  std::memcpy(p, &n, sizeof n);
  live += n;
  most = std::max(most, live);
  return p + kHead;
}
void release(void* q) {
  if (q == nullptr) return;
  auto* p = static_cast<unsigned char*>(q) - kHead;
  size_t n = 0;
  std::memcpy(&n, p, sizeof n);
  live -= n;
  std::free(p);
}
void* resize(void* q, size_t n) {
  if (q == nullptr) return allocate(n);
  auto* p = static_cast<unsigned char*>(q) - kHead;
  size_t old = 0;
  std::memcpy(&old, p, sizeof old);
  auto* r = static_cast<unsigned char*>(std::realloc(p, n + kHead));
  if (r == nullptr) return nullptr;
  std::memcpy(r, &n, sizeof n);
  live = live - old + n;
  most = std::max(most, live);
  return r + kHead;
}
}  // namespace peak

void report_peak_memory() {
  if (g_filter != nullptr && std::string("peak memory").find(g_filter) == std::string::npos) return;
  const mpt::cutoff_guard saved;
  mp_set_tuned_cutoffs();
  const size_t shapes[][2] = {{16320, 16320}, {16320, 0}, {2000, 16000}, {4096, 4096}};
  for (const auto& sh : shapes) {
    // Every array of the case comes from the counting allocator, the
    // operands' too; the result's is counted from its first digit.
    peak::live = peak::most = 0;
    mp_set_allocator({peak::allocate, peak::resize, peak::release});
    mp_int a{}, b{}, c{};
    mp_init(a);
    mp_init(b);
    mp_init(c);
    mp_grow(a, static_cast<uint16_t>(sh[0]));
    for (size_t i = 0; i < sh[0]; ++i) a.pdigits[i] = (static_cast<mp_digit>(g_rng()) & MP_DIGIT_MASK) | 1;
    a.used = static_cast<uint16_t>(sh[0]);
    const bool square = sh[1] == 0;
    if (!square) {
      mp_grow(b, static_cast<uint16_t>(sh[1]));
      for (size_t i = 0; i < sh[1]; ++i) b.pdigits[i] = (static_cast<mp_digit>(g_rng()) & MP_DIGIT_MASK) | 1;
      b.used = static_cast<uint16_t>(sh[1]);
    }
    const size_t digits = square ? 3 * sh[0] : 2 * (sh[0] + sh[1]);  // operands and result
    if (square)
      mp_sqr(a, c);
    else
      mp_mul(a, b, c);
    const double ratio = static_cast<double>(peak::most) / static_cast<double>(digits * sizeof(mp_digit));
    const std::string what = square ? "mp_sqr " + std::to_string(sh[0])
                                    : "mp_mul " + std::to_string(sh[0]) + "x" + std::to_string(sh[1]);
    std::printf("peak memory of %-25s %10zu bytes, %5.2f times operands and result\n", (what + " tuned").c_str(),
                peak::most, ratio);
    mp_clear(a);
    mp_clear(b);
    mp_clear(c);
    mp_set_allocator(mp_default_allocator());
  }
}

// The command line into the globals above; false, after a message, for
// arguments it does not take. fixed_cutoffs tells whether --cutoffs was given.
bool read_options(int argc, char** argv, const char*& csv, bool& fixed_cutoffs) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) g_quick = true;
    else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) g_filter = argv[++i];
    else if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) csv = argv[++i];
    else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
      g_sizes.clear();
      for (const char* p = argv[++i]; *p != 0;) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(p, &end, 10);
        if (end == p || n == 0 || n > MP_MAXDIGITS / 2) {
          std::fprintf(stderr, "--sizes wants digit counts from 1 to %u, separated by commas\n", MP_MAXDIGITS / 2);
          return false;
        }
        g_sizes.push_back(n);
        p = *end == ',' ? end + 1 : end;
      }
    } else if (std::strcmp(argv[i], "--cutoffs") == 0 && i + 1 < argc) {
      fixed_cutoffs = true;
      unsigned v[5];
      if (std::sscanf(argv[++i], "%u,%u,%u,%u,%u", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) {
        std::fprintf(stderr, "--cutoffs wants five numbers: MUL,TOOM3MUL,SQR,TOOM3SQR,RECDIV\n");
        return false;
      }
      mp_mul_cutoff = static_cast<uint16_t>(v[0]);
      mp_toom3_mul_cutoff = static_cast<uint16_t>(v[1]);
      mp_sqr_cutoff = static_cast<uint16_t>(v[2]);
      mp_toom3_sqr_cutoff = static_cast<uint16_t>(v[3]);
      mp_recdiv_cutoff = static_cast<uint16_t>(v[4]);
    } else if (std::strcmp(argv[i], "--toom4") == 0 && i + 1 < argc) {
      fixed_cutoffs = true;
      unsigned v[2];
      if (std::sscanf(argv[++i], "%u,%u", &v[0], &v[1]) != 2) {
        std::fprintf(stderr, "--toom4 wants two numbers: MUL,SQR\n");
        return false;
      }
      mp_toom4_mul_cutoff = static_cast<uint16_t>(v[0]);
      mp_toom4_sqr_cutoff = static_cast<uint16_t>(v[1]);
    } else if (std::strcmp(argv[i], "--transform") == 0 && i + 1 < argc) {
      fixed_cutoffs = true;
      unsigned v[2];
      if (std::sscanf(argv[++i], "%u,%u", &v[0], &v[1]) != 2) {
        std::fprintf(stderr, "--transform wants two numbers: MUL,SQR\n");
        return false;
      }
      mp_transform_mul_cutoff = static_cast<uint16_t>(v[0]);
      mp_transform_sqr_cutoff = static_cast<uint16_t>(v[1]);
    } else if (std::strcmp(argv[i], "--newton") == 0 && i + 1 < argc) {
      fixed_cutoffs = true;
      unsigned v = 0;
      if (std::sscanf(argv[++i], "%u", &v) != 1 || v > mp_never) {
        std::fprintf(stderr, "--newton wants one number: the Newton division's cutoff\n");
        return false;
      }
      mp_newton_div_cutoff = static_cast<uint16_t>(v);
    } else {
      std::fprintf(stderr,
                   "usage: primitives [--quick] [--filter SUBSTRING] [--csv FILE] [--sizes N,N,...] "
                   "[--cutoffs MUL,TOOM3MUL,SQR,TOOM3SQR,RECDIV] [--toom4 MUL,SQR] [--transform MUL,SQR] [--newton N]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* csv = nullptr;
  bool fixed_cutoffs = false;
  if (!read_options(argc, argv, csv, fixed_cutoffs)) return 2;
  if (csv != nullptr) {
    g_csv = std::fopen(csv, "w");
    if (g_csv == nullptr) {
      std::perror(csv);
      return 1;
    }
    std::fprintf(g_csv, "name,ours_s,gmp_s\n");
  }
  std::printf("%-34s %14s %14s %8s\n", "case", "ours (us)", "GMP (us)", "ratio");
  bench_mul();
  bench_sqr();
  if (!fixed_cutoffs) bench_tuned();
  bench_div();
  bench_gcd();
  bench_decimal();
  bench_binomial();
  bench_integer_class();
  bench_table_numth();
  // Last: its operands draw on the shared generator, and the rows before it
  // keep the operands they had before it was added, so that their figures
  // stay comparable with earlier runs.
  bench_digit_vectors();
  bench_ladder_top_and_text(fixed_cutoffs);
  report_peak_memory();
  if (g_csv != nullptr) std::fclose(g_csv);
  return 0;
}
