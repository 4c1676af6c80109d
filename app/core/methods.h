// The table of methods: every way the command computes the table, with its
// name, its limit, its lines of --help, its source and its progress model.
// Adding a method is adding a row here and a source (value_source.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "progress_estimate.h"
#include "value_source.h"

namespace bz {

struct method_row {
  std::string_view name;  // --method=name
  int32_t limit;          // the largest index it takes
  // Its lines in --help, after "  --method=name" padded to the column of
  // the texts, and the range of its indices in the refusals ("" for the
  // default method, else " with --method=name").
  std::string_view help;
  // The source of a run from lower to upper (both checked against the limit)
  // on the given number of threads.
  std::unique_ptr<value_source> (*make_source)(int32_t lower, int32_t upper, int32_t threads);
  // The progress estimate of such a run, and where its written indices lie
  // on the estimate's axis: index n at written_offset + n (a method that
  // computes every value before it writes any counts those values first).
  progress_estimate (*estimate)(int32_t lower, int32_t upper);
  int32_t (*written_offset)(int32_t lower, int32_t upper);
};

// Every method; the first is the default.
const std::vector<method_row>& methods();

// The row of the given name, or nullptr.
const method_row* find_method(std::string_view name);

}  // namespace bz
