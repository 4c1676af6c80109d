/*
 * Finds the primes p with p - 1 dividing an index in two ways: for a single n by trial division,
 * and for all even n up to a bound by a sieve that sums log2 p.
 */
#include "staudt_clausen.h"

#include <algorithm>
#include <cmath>

#include "mp/mp_prime.h"

namespace bz {

std::vector<uint32_t> staudt_primes(int32_t n) {
  // p - 1 runs through the divisors d of n, found in pairs d, n / d.
  std::vector<uint32_t> ps;
  for (int32_t d = 1; d * d <= n; ++d) {
    if (n % d != 0) continue;
    for (const int32_t e : {d, n / d}) {
      const uint32_t p = static_cast<uint32_t>(e) + 1;
      // When n is a square, d and n / d meet, so the search drops the repeat: n = 4 yields 2, 5,
      // then 3 twice.
      if (is_prime32(p) && std::find(ps.begin(), ps.end(), p) == ps.end()) ps.push_back(p);
    }
  }
  std::sort(ps.begin(), ps.end());
  return ps;
}

std::vector<double> log2_staudt_denominators(int32_t top) {
  const int32_t limit = std::max(top, 0) + 1;
  std::vector<double> log_d(static_cast<size_t>(std::max(top, 0) / 2) + 1, 0.0);
  std::vector<char> composite(static_cast<size_t>(limit) + 1, 0);
  for (int64_t p = 2; p <= limit; ++p) {
    if (composite[static_cast<size_t>(p)]) continue;
    for (int64_t k = p * p; k <= limit; k += p) composite[static_cast<size_t>(k)] = 1;
    // For p = 2 the step is 1, so odd n occur and are skipped.
    for (int64_t n = p - 1; n <= top; n += p - 1)
      if (n % 2 == 0) log_d[static_cast<size_t>(n / 2)] += std::log2(static_cast<double>(p));
  }
  return log_d;
}

}  // namespace bz
