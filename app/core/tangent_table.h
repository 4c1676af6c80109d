// The Bernoulli table by tangent numbers: a second method for whole tables,
// far faster than the recurrence for long ranges, with the same values.
//
// The tangent numbers T_k (tan x = sum T_k x^(2k-1) / (2k-1)!) are built in
// place with products by a word and additions only, and
//   B(2k) = (-1)^(k-1) 2k T_k / (2^(2k) (2^(2k) - 1)).
// Every value is checked before it is handed on: its denominator in lowest
// terms must be the product of the primes p with p - 1 dividing 2k (the
// theorem of von Staudt and Clausen). A value that fails raises
// internal_error; it can only come from a fault in the arithmetic.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run_ports.h"
#include "value_source.h"
#include "mp/integer.h"
#include "mp/mp_base.h"
#include "report.h"

namespace bz {

// The largest upper index the tangent method accepts: its table of T_1..T_m
// (m = upper div 2) takes m^2 digits or so, about 160 MB at 20000.
inline constexpr int32_t tangent_max_upper = 20000;

// T_1..T_m in t[1..m] (t is resized to m + 1; t[0] stays zero). After
// each T_k has reached its final value, and before any later one has, calls
// final(k). The steps are counted into counts: products by a word in
// multiplications, the additions of two products in additions.
void tangent_numbers(int32_t m, std::vector<mp::integer>& t, const std::function<void(int32_t k)>& final,
                     op_counts& counts);

// B(2k) from the tangent number T_k: num/den in lowest terms, den > 0.
// Raises internal_error when the denominator is not the product of the primes
// p with p - 1 dividing 2k. Counts one product by a word and one reduction.
void bernoulli_from_tangent(int32_t k, const mp_int& tk, mp_int& num, mp_int& den, op_counts& counts);

// One run of the tangent method for 2 <= lower, upper <= tangent_max_upper
// (the caller has checked them): every even n up to upper is computed, those
// from lower on are reported through ports exactly as the recurrence's run
// reports them (index blocks, progress every 20 indices, the summary block),
// with this method's own counts: no binomial coefficients, and one reduction
// per reported value. A library error or an internal_error passes through
// with the blocks reported so far left in the report.
run_result run_tangent_table(int32_t lower, int32_t upper, const run_ports& ports);

// The tangent method as a value source (value_source.h), as the run above
// takes it; the stop is asked as each value becomes final.
std::unique_ptr<value_source> make_tangent_source(int32_t lower, int32_t upper);

// The cost of a run of the tangent method from lower to upper until index n
// is complete, up to a constant factor, for the progress estimate: the steps
// of stages 1..n/2 over their entries (a step costs its entry's length at
// that stage), plus the decimal texts of the values reported so far.
std::function<double(int32_t n)> tangent_cost_model(int32_t lower, int32_t upper);

// For tests: when set, called with each tangent number as it becomes final,
// before anything is formed from it; a test alters the value there to stand
// for a fault in the arithmetic.
extern void (*tangent_fault_hook)(int32_t k, mp_int& tk);

}  // namespace bz
