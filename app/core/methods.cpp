/*
 * Binds each computing method to its limit, help text, source factory and progress model through
 * lambdas without captures, which convert to the plain function pointers of a row. A lookup by
 * name yields a row, and its functions are then called with the run's range. The rows live in one
 * static table, so they can be shared by pointer.
 */
#include "methods.h"

#include "bernoulli_driver.h"
#include "bernoulli_modular.h"
#include "integer_text.h"
#include "modular_source.h"
#include "tangent_table.h"
#include "zeta_table.h"

namespace bz {
namespace {

// Offset for methods whose index n lies at n itself on an estimate axis ending at upper.
int32_t none_first(int32_t, int32_t) { return 0; }

// The thread count is dropped here and in the tangent row; their sources never receive it.
const method_row recurrence_row{
    "recurrence", max_index,
    "compute by the classical recurrence over fractions, as\n"
    "                      the window does, with its counts (the default)\n",
    [](int32_t lower, int32_t upper, int32_t) { return make_recurrence_source(lower, upper); },
    [](int32_t, int32_t upper) { return progress_estimate(upper); }, none_first};

const method_row tangent_row{
    "tangent", tangent_max_upper,
    "compute by tangent numbers: the same values, far faster\n"
    "                      for long ranges, with this method's own counts\n",
    [](int32_t lower, int32_t upper, int32_t) { return make_tangent_source(lower, upper); },
    [](int32_t lower, int32_t upper) { return progress_estimate(upper, tangent_cost_model(lower, upper)); },
    none_first};

const method_row zeta_row{
    "zeta", zeta_max_upper, "the zeta function: fastest; computes only LOWER..UPPER\n",
    [](int32_t lower, int32_t upper, int32_t threads) { return make_zeta_source(lower, upper, threads); },
    [](int32_t lower, int32_t upper) {
      // The axis length must agree with written_offset below: with 40 values computed first and
      // upper 100, it ends at 140, where index 100 lies.
      return progress_estimate(zeta_values_computed(lower, upper) + upper, zeta_cost_model(lower, upper));
    },
    zeta_values_computed};

const method_row modular_row{
    "modular", modular_max_upper,
    "residues modulo many primes, each value by itself: a\n"
    "                      second way to the zeta method's numbers\n",
    [](int32_t lower, int32_t upper, int32_t threads) { return make_modular_source(lower, upper, threads); },
    [](int32_t lower, int32_t upper) { return progress_estimate(upper, modular_cost_model(lower, upper)); },
    none_first};

}  // namespace

const std::vector<method_row>& methods() {
  // Built on the first call; order matters, since the first row is the default.
  static const std::vector<method_row> rows = {recurrence_row, tangent_row, zeta_row, modular_row};
  return rows;
}

// The match is exact and case-sensitive. The pointer stays valid until program exit and must not
// be freed.
const method_row* find_method(std::string_view name) {
  for (const method_row& row : methods())
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace bz
