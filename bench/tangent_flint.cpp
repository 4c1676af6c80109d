// The whole Bernoulli table B(2), B(4), ..., B(N) as reduced fractions by
// tangent numbers on mp, against FLINT's arith_bernoulli_number_vec on the
// same range in the same process, the two runs alternating. Neither side
// writes any text: both end with every value as numerator and denominator.
//
//   tangent_flint [--csv FILE] N...
//
// One row per N: our time, FLINT's and the ratio ours/FLINT (best of the
// repetitions), then where our time went: the tangent numbers and the values
// formed and checked from them. The largest B(N) of both is compared, so a
// row never times two different computations.
#include <flint/arith.h>
#include <flint/fmpq.h>
#include <flint/fmpz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mp/mp_base.h"
#include "startup.h"
#include "tangent_table.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ours_result {
  double total = 0, tangent = 0;
  std::string last;  // B(N) as "num/den"
};

ours_result run_ours(int32_t upper) {
  ours_result r;
  const double t0 = now();
  std::vector<mp::integer> t;
  bz::op_counts counts;
  mp_int num{}, den{};
  mp_init(num);
  mp_init(den);
  double in_values = 0;
  const int32_t m = upper / 2;
  bz::tangent_numbers(
      m, t,
      [&](int32_t k) {
        const double v0 = now();
        bz::bernoulli_from_tangent(k, t[k].raw(), num, den, counts);
        in_values += now() - v0;
      },
      counts);
  r.total = now() - t0;
  r.tangent = r.total - in_values;
  r.last = mp_decimal(num) + "/" + mp_decimal(den);
  mp_clear(num);
  mp_clear(den);
  return r;
}

double run_flint(int32_t upper, std::string& last) {
  const double t0 = now();
  fmpq* b = _fmpq_vec_init(upper + 1);
  arith_bernoulli_number_vec(b, upper + 1);
  const double t = now() - t0;
  char* s = fmpq_get_str(nullptr, 10, b + upper);
  last = s;
  flint_free(s);
  _fmpq_vec_clear(b, upper + 1);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  bz::start_units();
  const char* csv = nullptr;
  std::vector<int32_t> uppers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc)
      csv = argv[++i];
    else
      uppers.push_back(std::atoi(argv[i]));
  }
  if (uppers.empty() || std::any_of(uppers.begin(), uppers.end(),
                                    [](int32_t n) { return n < 2 || n > bz::tangent_max_upper; })) {
    std::fprintf(stderr, "usage: tangent_flint [--csv FILE] N... (2 <= N <= %d)\n", bz::tangent_max_upper);
    return 2;
  }
  std::FILE* out = nullptr;
  if (csv != nullptr) {
    out = std::fopen(csv, "w");
    if (out == nullptr) {
      std::perror(csv);
      return 1;
    }
    std::fprintf(out, "upper,ours_s,flint_s\n");
  }
  std::printf("%-34s %14s %14s %8s\n", "Bernoulli table by tangent numbers", "ours (s)", "FLINT (s)", "ratio");
  for (const int32_t n : uppers) {
    const int reps = n <= 2000 ? 3 : 1;
    ours_result best;
    best.total = 1e30;
    double best_flint = 1e30;
    std::string flint_last;
    for (int r = 0; r < reps; ++r) {
      const ours_result o = run_ours(n);
      if (o.total < best.total) best = o;
      best_flint = std::min(best_flint, run_flint(n, flint_last));
    }
    // FLINT writes an integer value without "/1"; B(N) for even N >= 2 never is one.
    if (best.last != flint_last) {
      std::fprintf(stderr, "tangent_flint: B(%d) differs from FLINT's\n", n);
      return 1;
    }
    const std::string name = "tangent 2.." + std::to_string(n);
    std::printf("%-34s %14.3f %14.3f %8.2f\n", name.c_str(), best.total, best_flint, best.total / best_flint);
    std::printf("%-34s %14.3f\n", "  of which the tangent numbers", best.tangent);
    std::printf("%-34s %14.3f\n", "  of which values and checks", best.total - best.tangent);
    std::fflush(stdout);
    if (out != nullptr) std::fprintf(out, "%d,%.6f,%.6f\n", n, best.total, best_flint);
  }
  if (out != nullptr) std::fclose(out);
  return 0;
}
