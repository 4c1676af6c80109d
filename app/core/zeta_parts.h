// The pieces of the zeta method (zeta_table.cpp has the method and its error
// bound): the plan, the constants, the starting powers, the descent, the
// check. Internal to the method's files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "long_real.h"
#include "zeta_table.h"

namespace bz::zeta {

using long_real::integer;
using long_real::real;

int32_t bit_length(int32_t x);

// Raises internal_error "internal error: B(n) <what>".
[[noreturn]] void fault(int32_t n, const std::string& what);

// ---- The plan ---------------------------------------------------------------------

struct plan_t {
  std::vector<zeta_point> at;  // by n / 2
  const zeta_point& operator()(int32_t n) const { return at[static_cast<size_t>(n / 2)]; }
};

plan_t make_plan(int32_t upper);

// ---- The constants of a run ---------------------------------------------------------

struct run_constants {
  real inv_two_pi;   // 1 / (2 pi)
  real step_factor;  // (2 pi)^(2 t)
  int32_t top = 0;   // when not 0: the prefactor at this index is top_prefactor
  real top_prefactor;
};

// The prefactor 2 n! / (2 pi)^n from scratch.
real prefactor_at(int32_t n, int32_t prec, const run_constants& c);

// The constants for t threads; with top != 0 also the prefactor at top to
// prec bits (for a single descent, whose starting powers take every thread
// while this runs).
run_constants make_constants(int32_t precision, int32_t t, int32_t top, int32_t prec);

// ---- The starting powers -------------------------------------------------------------

// x_j ~ 2^F / j^n for the odd j from 3 to jmax in x[j / 2], on `helpers`
// threads; returns the largest error of one, in units (zeta_powers.cpp).
double initial_powers(int32_t n, int32_t f, int32_t jmax, std::vector<integer>& x, int32_t helpers);

// ---- The descent ---------------------------------------------------------------------

// What the descents share with the thread that reports their progress, and
// the word to end early (a stop, or another descent's error).
struct descent_progress {
  std::mutex mu;
  std::condition_variable cv;
  int32_t done = 0;                 // values computed
  int32_t running = 0;              // descents not yet ended
  std::vector<int32_t> working_at;  // per descent: the index it computes; 0 once ended
  std::atomic<bool> abandon{false};

  void set_working(size_t k, int32_t n);
  void value_done();
  void ended(size_t k);
  // Under mu: every value above this index is computed.
  int32_t reached() const;
};

// One descent: N(n) for n = top, top - 2t, ... >= bottom into values[n / 2],
// with a trace entry per value. Descent k of t; the starting powers take
// init_helpers threads; the constants come from a thread of their own.
struct descent_job {
  int32_t top, bottom, t;
  size_t k;
  int32_t init_helpers;
  const plan_t& plan;
  const std::shared_future<run_constants>& constants;
  std::vector<integer>& values;
  std::vector<zeta_value_trace>& trace;
  descent_progress& progress;
};
void descend(const descent_job& job);

// ---- The check -----------------------------------------------------------------------

// The numerator of B(n) checked (prime to the denominator, its residue mod p
// the expected one, B(n) D(n) mod p) and its texts; raises internal_error.
struct value_text {
  std::string num, den;
};
value_text checked_text(int32_t n, integer& num, uint32_t p, uint32_t expected);

}  // namespace bz::zeta
