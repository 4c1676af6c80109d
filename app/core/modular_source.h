// The modular method as a value source: every value of the range by itself,
// from its residues modulo many word primes (bernoulli_modular.h), in
// ascending order. A second way to the zeta method's numbers that shares no
// real arithmetic with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "value_source.h"

namespace bz {

// The source of a run from lower to upper (2 <= lower <= upper <=
// modular_max_upper, checked by the caller) on the given number of threads.
// Counts: per value one multiplication for each prime whose residue builds
// its numerator, one reduction.
std::unique_ptr<value_source> make_modular_source(int32_t lower, int32_t upper, int32_t threads);

// The cost of such a run until index n is written, up to a constant factor,
// for the progress estimate: a value costs the tables of its primes and
// steps of about the sum of its primes (see modular_source.cpp).
std::function<double(int32_t n)> modular_cost_model(int32_t lower, int32_t upper);

}  // namespace bz
