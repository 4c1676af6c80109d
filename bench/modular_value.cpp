// One Bernoulli number by the modular method, timed in parts: the residues,
// the reconstruction, the whole value with its checks, its decimal text, and
// the whole value by the hybrid form.
//
//   build/bench/modular_value [--threads=T] [--runs=R] N...
//
// Per N the median over R runs (default 3) of processor seconds (all threads
// together) and of wall seconds; compare with
//   time build/app/cli/bernoulli --method=zeta --format=plain N >/dev/null
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bernoulli_modular.h"
#include "mp/mp_base.h"
#include "startup.h"

namespace {

double cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wall_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct timing {
  double cpu, wall;
};

timing median_of(int runs, const std::function<void()>& f) {
  std::vector<double> cpu, wall;
  for (int i = 0; i < runs; ++i) {
    const double c0 = cpu_now(), w0 = wall_now();
    f();
    cpu.push_back(cpu_now() - c0);
    wall.push_back(wall_now() - w0);
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  bz::start_units();  // the product cutoffs the programs run with
  int32_t threads = 1;
  int runs = 3;
  std::vector<int32_t> indices;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--threads=", 0) == 0) {
      threads = std::atoi(a.c_str() + 10);
    } else if (a.rfind("--runs=", 0) == 0) {
      runs = std::max(1, std::atoi(a.c_str() + 7));
    } else {
      indices.push_back(std::atoi(a.c_str()));
    }
  }
  if (indices.empty()) indices = {20000, 40000, 60000, 80000, 82618};
  std::printf("%8s %7s %8s %22s %22s %22s %22s %7s %22s\n", "N", "primes", "largest", "residues cpu/wall",
              "reconstruction", "whole value", "decimal text", "primes", "hybrid whole value");
  for (const int32_t n : indices) {
    const std::vector<uint32_t> primes = bz::modular_primes(n);
    std::vector<uint32_t> res(primes.size());
    const timing t_res = median_of(runs, [&] {
      for (size_t i = 0; i < primes.size(); ++i) res[i] = bz::bernoulli_residue(n, primes[i]);
    });
    const timing t_crt = median_of(runs, [&] { bz::crt_symmetric(primes, res, threads); });
    bz::modular_value v;
    const timing t_all = median_of(runs, [&] { v = bz::bernoulli_modular(n, threads); });
    std::string text;
    const timing t_text = median_of(runs, [&] { text = mp_decimal(v.numerator.raw()); });
    bz::modular_value h;
    const timing t_hyb = median_of(runs, [&] { h = bz::bernoulli_modular(n, threads, bz::modular_form::hybrid); });
    if (!(h.numerator == v.numerator)) std::printf("the hybrid form's value differs\n");
    const size_t hybrid_primes = bz::modular_primes(n, bz::plan_hybrid(n).prime_bits).size();
    std::printf("%8d %7zu %8u %10.3f /%10.3f %10.3f /%10.3f %10.3f /%10.3f %10.3f /%10.3f %7zu %10.3f /%10.3f\n", n,
                primes.size(), primes.back(), t_res.cpu, t_res.wall, t_crt.cpu, t_crt.wall, t_all.cpu, t_all.wall,
                t_text.cpu, t_text.wall, hybrid_primes, t_hyb.cpu, t_hyb.wall);
  }
  return 0;
}
