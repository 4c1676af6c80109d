// The library's cutoffs (mp_types.h, and the gcd's Lehmer and half-gcd
// cutoffs, which mp_set_tuned_cutoffs sets with them) for one scope, shared by the tests and
// the fuzzer: saved when the guard is made and put back when the scope ends,
// on every path (a failed assertion that leaves a test early, an exception),
// so that no later test or input runs at the values one of them chose.
#pragma once

#include <cstdint>

#include "mp/mp_numth.h"
#include "mp/mp_types.h"

namespace mpt {

class cutoff_guard {
 public:
  cutoff_guard() = default;
  cutoff_guard(const cutoff_guard&) = delete;
  cutoff_guard& operator=(const cutoff_guard&) = delete;
  ~cutoff_guard() {
    mp_mul_cutoff = mul_;
    mp_sqr_cutoff = sqr_;
    mp_recdiv_cutoff = recdiv_;
    mp_toom3_mul_cutoff = toom3_mul_;
    mp_toom3_sqr_cutoff = toom3_sqr_;
    mp_gcd_lehmer_cutoff = gcd_lehmer_;
    mp_gcd_hgcd_cutoff = gcd_hgcd_;
    mp_toom4_mul_cutoff = toom4_mul_;
    mp_toom4_sqr_cutoff = toom4_sqr_;
    mp_newton_div_cutoff = newton_div_;
    mp_transform_mul_cutoff = transform_mul_;
    mp_transform_sqr_cutoff = transform_sqr_;
  }

 private:
  uint16_t mul_ = mp_mul_cutoff;
  uint16_t sqr_ = mp_sqr_cutoff;
  uint16_t recdiv_ = mp_recdiv_cutoff;
  uint16_t toom3_mul_ = mp_toom3_mul_cutoff;
  uint16_t toom3_sqr_ = mp_toom3_sqr_cutoff;
  uint16_t gcd_lehmer_ = mp_gcd_lehmer_cutoff;
  uint16_t gcd_hgcd_ = mp_gcd_hgcd_cutoff;
  uint16_t toom4_mul_ = mp_toom4_mul_cutoff;
  uint16_t toom4_sqr_ = mp_toom4_sqr_cutoff;
  uint16_t newton_div_ = mp_newton_div_cutoff;
  uint16_t transform_mul_ = mp_transform_mul_cutoff;
  uint16_t transform_sqr_ = mp_transform_sqr_cutoff;
};

}  // namespace mpt
