// One Bernoulli number by the zeta function through its Euler product: the
// way the zeta method computes a single value or a short range, value by
// value, where the descent of zeta_table.h would first form the powers of
// every odd j for the top index alone.
//
// For even n >= 4, |N(n)| = D(n) 2 n! zeta(n) / (2 pi)^n with
// 1 / zeta(n) = prod over primes p of (1 - p^-n): only the primes up to a
// bound P(n) enter, each factor to the precision its size leaves (p^-n needs
// F - n log2 p bits of F), the primes spread over the threads. The numerator
// is the nearest integer, within the proven error bound (zeta_value.cpp);
// the caller's checks (prime to D(n), the residue mod p) follow as for every
// value of the zeta method.
#pragma once

#include <cstdint>

#include "mp/integer.h"
#include "zeta_table.h"

namespace bz {

// True when the range lower..upper (even indices, zeta_min_index <= lower)
// is computed value by value by zeta_numerator_by_euler rather than by one
// descent: the choice of the zeta method, measured (see zeta_value.cpp).
bool zeta_range_by_values(int32_t lower, int32_t upper);

// True when B(n) alone comes fastest from the modular method's hybrid form
// (bernoulli_modular.h: its leading bits from a short zeta sum, the rest from
// residues modulo word primes) rather than from the Euler product: the other
// half of the zeta method's choice, measured (see zeta_value.cpp).
bool zeta_value_by_residues(int32_t n);

// N(n) = D(n) B(n) for even n, zeta_min_index <= n <= zeta_max_upper, on
// `threads` threads (1 or more). Raises internal_error when the value lies
// farther from an integer than its error bound, or the bound is not below
// 1/4. When trace is given it receives the bound and the distance.
mp::integer zeta_numerator_by_euler(int32_t n, int32_t threads, zeta_value_trace* trace = nullptr);

// The bits of the numerator's bound, the working precision, the bound P of
// the primes and the number of primes of the product at n (for tests).
struct euler_point {
  int32_t numerator_bits = 0;
  int32_t precision = 0;
  uint32_t prime_bound = 0;
  int32_t primes = 0;
};
euler_point euler_plan(int32_t n);

// For tests: called with each power p^-n (scaled by 2^F) after it is formed
// and before it enters the product; a test alters it to stand for a fault.
extern void (*euler_fault_hook)(int32_t n, uint32_t p, mp_int& power);

}  // namespace bz
