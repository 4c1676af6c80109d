// The denominators of the Bernoulli numbers (von Staudt and Clausen): for
// even n >= 2 the denominator of B(n) in lowest terms is the product of the
// primes p with p - 1 dividing n. Every method that checks or builds a
// denominator takes the primes from here.
#pragma once

#include <cstdint>
#include <vector>

namespace bz {

// The primes p with p - 1 | n, ascending (2 and 3 among them for every even
// n >= 2).
std::vector<uint32_t> staudt_primes(int32_t n);

// log2 of the denominator of B(n) in entry n / 2 for every even n up to top
// (entry 0, for n = 0, is 0), by a sieve over the primes up to top + 1.
std::vector<double> log2_staudt_denominators(int32_t top);

}  // namespace bz
