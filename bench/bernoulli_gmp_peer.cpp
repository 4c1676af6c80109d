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

#include "integer_text.h"
#include "report.h"

namespace {

struct line_writer {
  void operator()(const std::array<std::string, 6>& lines) const {
    for (const std::string& l : lines) {
      const std::string s = bz::cp1252_to_utf8(l) + "\n";
      std::fwrite(s.data(), 1, s.size(), stdout);
    }
  }
};

std::string decimal(const mpz_t x, std::string& buf) {
  buf.resize(mpz_sizeinbase(x, 10) + 2);
  mpz_get_str(buf.data(), 10, x);
  return std::string(buf.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  int32_t lower, upper;
  try {
    lower = bz::clamp_lower(bz::text_to_int32(argc > 1 ? argv[1] : "500"));
    upper = bz::clamp_upper(bz::text_to_int32(argc > 2 ? argv[2] : "500"));
  } catch (const bz::integer_text_error& e) {
    std::fprintf(stderr, "%s\n", bz::error_display_text(e.what()).c_str());
    return 2;
  }
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

  bz::op_counts counts;
  mpz_t P, N, D, C, T1, T2, G;
  mpz_inits(P, N, D, C, T1, T2, G, nullptr);
  mpz_set_si(P, 30);
  mpz_mul_si(P, P, 11350339);
  mpz_mul_si(P, P, 95041567);
  mpz_mul_si(P, P, 907383479);
  mpz_mul_si(P, P, 42600829);

  std::vector<__mpz_struct> num(static_cast<size_t>(upper) + 1), den(static_cast<size_t>(upper) + 1);
  for (int32_t i = 1; i <= upper; ++i) {
    mpz_init(&num[i]);
    mpz_init(&den[i]);
  }
  mpz_set_si(&den[1], 2);
  mpz_neg(&num[1], P);

  std::string buf;
  const line_writer write;
  for (int32_t n = 2; n < upper + 1; n += 2) {
    mpz_set_si(D, 1);
    mpz_set(N, P);
    for (int32_t i = 1; i < n; i = (i == 1) ? 2 : i + 2) {
      mpz_bin_uiui(C, static_cast<unsigned long>(n + 1), static_cast<unsigned long>(i));
      counts.binomials += 1;
      mpz_mul(T1, C, &num[i]);
      mpz_mul(T2, T1, D);
      mpz_mul(D, &den[i], D);
      mpz_mul(G, &den[i], N);
      counts.multiplications += 4;
      mpz_add(N, T2, G);
      counts.additions += 1;
      mpz_gcd(G, D, N);
      mpz_divexact(N, N, G);
      mpz_divexact(D, D, G);
      counts.reductions += 1;
    }
    mpz_neg(&num[n], N);
    mpz_mul_si(&den[n], D, n + 1);
    counts.multiplications += 1;
    mpz_gcd(G, &den[n], &num[n]);
    mpz_divexact(&num[n], &num[n], G);
    mpz_divexact(&den[n], &den[n], G);
    counts.reductions += 1;
    if (n >= lower) {
      mpz_mul(T1, &den[n], P);
      mpz_gcd(G, T1, &num[n]);
      mpz_divexact(T2, &num[n], G);
      mpz_divexact(T1, T1, G);
      write(bz::index_block(n, decimal(T2, buf), decimal(T1, buf)));
    }
  }

  for (int32_t i = 1; i <= upper; ++i) {
    mpz_clear(&num[i]);
    mpz_clear(&den[i]);
  }
  mpz_clears(P, N, D, C, T1, T2, G, nullptr);
  const std::chrono::duration<long double> elapsed = std::chrono::steady_clock::now() - start;
  write(bz::summary_block(counts, bz::elapsed_time_text(elapsed.count(), '.')));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
