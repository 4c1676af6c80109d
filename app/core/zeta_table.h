// The Bernoulli table by the zeta function: a third method, for long tables
// and for single values of large index.
//
// For even n, |B(n)| = 2 n! zeta(n) / (2 pi)^n, and the denominator D(n) is
// the product of the primes p with p - 1 dividing n (von Staudt and Clausen),
// so the numerator is the integer nearest to D(n) 2 n! zeta(n) / (2 pi)^n.
// The run computes it from n = UPPER downward to LOWER in fixed point (see
// zeta_table.cpp for the method and its error bound), and writes the values in
// ascending order. Every value is checked before it is written: its distance
// to the nearest integer must lie within the error bound, its numerator must
// be prime to D(n), and the numerator modulo a word prime p > UPPER + 1 must
// agree with B(n) mod p from an independent word recurrence (tangent numbers
// mod p for a table, Voronoi's congruence for a few values). A value that
// fails raises internal_error and is not written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "long_real.h"
#include "mp/mp_base.h"
#include "run_ports.h"
#include "value_source.h"

namespace bz {

// The smallest index the zeta method computes; B(2) comes from the tangent
// numbers (its sum would need thousands of terms for a few bits).
inline constexpr int32_t zeta_min_index = 4;

// The largest upper index the zeta method accepts: the largest even n whose
// working precision F(n) (the numerator's bits plus guard bits, and the room
// for the rounding of pi) stays below the library's digit limit of 32640
// digits of 31 bits; see zeta_table.cpp. A test recomputes it.
inline constexpr int32_t zeta_max_upper = 82618;

// The working precision in bits at index n of a run up to upper (for tests
// and the bound above): the fixed-point bits of the power sums.
struct zeta_point {
  int32_t numerator_bits;  // an upper bound of the bit length of |N(n)|
  int32_t precision;       // F(n)
  int32_t terms_bound;     // the largest odd j whose power is summed
};
std::vector<zeta_point> zeta_plan(int32_t upper);

// What the computation of one value found (for tests of the error bound).
struct zeta_value_trace {
  int32_t n = 0;
  double error_bound = 0;  // the proven bound on |computed - numerator|
  double distance = 0;     // the computed value's distance to the nearest integer
};

// One run of the zeta method for 2 <= lower, upper <= zeta_max_upper (the caller
// has checked them), with the given number of threads (at least 1): every even n
// from lower to upper is computed, and reported through ports as the tangent
// method reports them (index blocks in ascending order, progress at every
// multiple of 20, the summary block); before that, while the values are
// computed from the top down, the progress of that phase (values_computed on
// the progress port, see bernoulli_driver.h). Counts: per value, one product by a word
// and one addition for each power summed, two long products; one reduction
// per reported value; the same for every thread count. A library error or an
// internal_error passes through with the blocks reported so far left in the
// report. When trace is given it receives one entry per value computed.
run_result run_zeta_table(int32_t lower, int32_t upper, const run_ports& ports, int32_t threads = 1,
                          std::vector<zeta_value_trace>* trace = nullptr);

// The number of values a run from lower to upper computes by the zeta
// function (B(2) comes from the tangent numbers), all before the first is
// written.
int32_t zeta_values_computed(int32_t lower, int32_t upper);

// The zeta method as a value source (value_source.h), as the run above takes
// it; a stop is honoured between values.
std::unique_ptr<value_source> make_zeta_source(int32_t lower, int32_t upper, int32_t threads,
                                               std::vector<zeta_value_trace>* trace = nullptr);

// The cost of a run of the zeta method from lower to upper up to a point of
// its progress, up to a constant factor, for the progress estimate. The
// points lie on one axis: position p <= C = zeta_values_computed(lower, upper)
// when p values are computed (from the top down), C + n when index n is
// written; the run ends at C + upper.
std::function<double(int32_t position)> zeta_cost_model(int32_t lower, int32_t upper);

// The bound of a power's error after one step of a descent, in units of
// 2^-F: a power within e units at the index above is multiplied by j^stride
// (j <= terms_bound, exact) and shifted right by df = F(n + stride) - F(n),
// which truncates, so it is within e terms_bound^stride 2^-df + 1 units.
// Rounded upward, for every stride up to 2 times the largest thread count.
long_real::bound zeta_power_error_step(const long_real::bound& e, int32_t terms_bound, int32_t stride, int32_t df);

// For tests: called with each power j^-n (scaled) of the sum at index n after
// it is formed and before it is summed; a test alters it there to stand for a
// fault in the arithmetic.
extern void (*zeta_fault_hook)(int32_t n, int32_t j, mp_int& power);

// For tests: called with each numerator before it is checked and written.
extern void (*zeta_numerator_hook)(int32_t n, mp_int& numerator);

}  // namespace bz
