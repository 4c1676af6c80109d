// The speed peer of the `bernoulli` command: the same Bernoulli table run, the
// same recurrence with the same sequence of operations and the same report on
// stdout (UTF-8), with GMP's integers in place of mp. Timing both on one range
// in one session shows what the library costs against GMP.
//
//   bernoulli_gmp_peer [LOWER [UPPER]]      (defaults 500 500, same clamping)
#include <gmp.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bernoulli_driver.h"
#include "integer_text.h"
#include "report.h"

namespace {

// A block of report lines (UTF-8) to stdout.
void write_lines(const bz::report_block& lines) {
  for (const std::string& l : lines) {
    const std::string s = l + "\n";
    std::fwrite(s.data(), 1, s.size(), stdout);
  }
}

std::string decimal(const mpz_t x, std::string& buf) {
  buf.resize(mpz_sizeinbase(x, 10) + 2);
  mpz_get_str(buf.data(), 10, x);
  return std::string(buf.c_str());
}

// The run's integers: P, the running sum N/D with its scratch, and the
// tables num/den of P B(i) for i = 1..upper (entry 0 unused), entry 1 being
// P B(1) = -P/2.
struct peer_integers {
  mpz_t P, N, D, C, T1, T2, G;
  std::vector<__mpz_struct> num, den;

  explicit peer_integers(int32_t upper) : num(static_cast<size_t>(upper) + 1), den(static_cast<size_t>(upper) + 1) {
    mpz_inits(P, N, D, C, T1, T2, G, nullptr);
    mpz_set_si(P, bz::kScaleStart);
    for (const int32_t factor : bz::kScaleFactors) mpz_mul_si(P, P, factor);
    for (int32_t i = 1; i <= upper; ++i) {
      mpz_init(&num[i]);
      mpz_init(&den[i]);
    }
    mpz_set_si(&den[1], 2);
    mpz_neg(&num[1], P);
  }
  ~peer_integers() {
    for (size_t i = 1; i < num.size(); ++i) {
      mpz_clear(&num[i]);
      mpz_clear(&den[i]);
    }
    mpz_clears(P, N, D, C, T1, T2, G, nullptr);
  }
  peer_integers(const peer_integers&) = delete;
  peer_integers& operator=(const peer_integers&) = delete;
};

// Entry n, P B(n), from the entries below it: the running sum over the terms
// C(n+1, i) B(i), each brought back to lowest terms, then -N / ((n+1) D).
void next_entry(peer_integers& z, int32_t n, bz::op_counts& counts) {
  mpz_set_si(z.D, 1);
  mpz_set(z.N, z.P);
  for (int32_t i = 1; i < n; i = (i == 1) ? 2 : i + 2) {
    mpz_bin_uiui(z.C, static_cast<unsigned long>(n + 1), static_cast<unsigned long>(i));
    counts.binomials += 1;
    mpz_mul(z.T1, z.C, &z.num[i]);
    mpz_mul(z.T2, z.T1, z.D);
    mpz_mul(z.D, &z.den[i], z.D);
    mpz_mul(z.G, &z.den[i], z.N);
    counts.multiplications += 4;
    mpz_add(z.N, z.T2, z.G);
    counts.additions += 1;
    mpz_gcd(z.G, z.D, z.N);
    mpz_divexact(z.N, z.N, z.G);
    mpz_divexact(z.D, z.D, z.G);
    counts.reductions += 1;
  }
  mpz_neg(&z.num[n], z.N);
  mpz_mul_si(&z.den[n], z.D, n + 1);
  counts.multiplications += 1;
  mpz_gcd(z.G, &z.den[n], &z.num[n]);
  mpz_divexact(&z.num[n], &z.num[n], z.G);
  mpz_divexact(&z.den[n], &z.den[n], z.G);
  counts.reductions += 1;
}

// B(n) with P divided out, in lowest terms, as a report block.
void report_entry(peer_integers& z, int32_t n, std::string& buf) {
  mpz_mul(z.T1, &z.den[n], z.P);
  mpz_gcd(z.G, z.T1, &z.num[n]);
  mpz_divexact(z.T2, &z.num[n], z.G);
  mpz_divexact(z.T1, z.T1, z.G);
  write_lines(bz::index_block(n, decimal(z.T2, buf), decimal(z.T1, buf)));
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  int32_t lower, upper;
  try {
    lower = bz::clamp_lower(argc > 1 ? bz::text_to_int32(argv[1]) : bz::default_index);
    upper = bz::clamp_upper(argc > 2 ? bz::text_to_int32(argv[2]) : bz::default_index);
  } catch (const bz::integer_text_error& e) {
    std::fprintf(stderr, "%s\n", bz::error_display_text(e.what()).c_str());
    return 2;
  }
  // 64 KiB of output buffer, as the command's own for a file or a pipe.
  static char out_buffer[size_t{1} << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

  bz::op_counts counts;
  {
    peer_integers z(upper);
    std::string buf;
    for (int32_t n = 2; n < upper + 1; n += 2) {
      next_entry(z, n, counts);
      if (n >= lower) report_entry(z, n, buf);
    }
  }
  const std::chrono::duration<long double> elapsed = std::chrono::steady_clock::now() - start;
  write_lines(bz::summary_block(counts, bz::elapsed_time_text(elapsed.count(), '.')));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
