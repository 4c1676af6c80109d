// The peers of `bernoulli --method=zeta` as whole commands: each computes the
// same values and writes them as plain lines ("B(12) = -691/2730") to stdout,
// so that the same wall-clock measurement covers value and text for all.
//
//   zeta_peers arb-table N    B(2)..B(N) by Arb's bernoulli_fmpq_vec_no_cache
//   zeta_peers flint-table N  B(2)..B(N) by FLINT's arith_bernoulli_number_vec
//   zeta_peers arb-one N      B(N) alone by Arb's bernoulli_fmpq_ui
//
// PARI/GP runs as gp itself (bench/run). Arb and FLINT are benchmark
// dependencies only (bench/run installs them); nothing here is linked into
// the programs.
#include <bernoulli.h>
#include <flint/arith.h>
#include <flint/fmpq.h>
#include <flint/fmpz.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void write_value(unsigned long n, const fmpq_t b) {
  char* num = fmpz_get_str(nullptr, 10, fmpq_numref(b));
  std::string line = "B(" + std::to_string(n) + ") = " + num;
  flint_free(num);
  if (!fmpz_is_one(fmpq_denref(b))) {
    char* den = fmpz_get_str(nullptr, 10, fmpq_denref(b));
    line += "/";
    line += den;
    flint_free(den);
  }
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zeta_peers arb-table|flint-table|arb-one N\n");
    return 2;
  }
  const std::string what = argv[1];
  const long upper = std::atol(argv[2]);
  if (what == "arb-one") {
    fmpq_t b;
    fmpq_init(b);
    bernoulli_fmpq_ui(b, static_cast<unsigned long>(upper));
    write_value(static_cast<unsigned long>(upper), b);
    fmpq_clear(b);
  } else if (what == "arb-table" || what == "flint-table") {
    fmpq* v = _fmpq_vec_init(upper + 1);
    if (what == "arb-table")
      bernoulli_fmpq_vec_no_cache(v, 0, upper + 1);
    else
      arith_bernoulli_number_vec(v, upper + 1);
    for (long n = 2; n <= upper; n += 2) write_value(static_cast<unsigned long>(n), v + n);
    _fmpq_vec_clear(v, upper + 1);
  } else {
    std::fprintf(stderr, "zeta_peers: unknown peer %s\n", argv[1]);
    return 2;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
