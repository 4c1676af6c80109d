// The square dispatcher and the schoolbook squaring.
//
// mp_sqr chooses Toom-3 from mp_toom3_sqr_cutoff digits, Karatsuba from
// mp_sqr_cutoff, the schoolbook method below; the engine (mul_engine.cpp)
// makes that choice again for every sub-square. The schoolbook square runs
// the product kernel with both operands the same: on vector units the full
// column sums cost less than forming each cross product once and doubling it.
#include "mp_internal.h"
#include "mul_engine.h"

void s_mp_sqr_by(const mp_int& a, mp_int& b, mp_digits::method top) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  using mp_digits::method;
  const bool recursive = top == method::karatsuba || top == method::toom3 ||
                         (top == method::by_cutoffs && (n >= mp_toom3_sqr_cutoff || n >= mp_sqr_cutoff));
  if (recursive) {
    if (2 * n > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
  } else if (2 * n + 1 > MP_MAXDIGITS) {
    throw MPXMaxDigits("mp_init_size");
  }
  s_mp_mul_engine(a, nullptr, b, 0, top);
}

void mp_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_digits::method::by_cutoffs); }

void s_mp_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_digits::method::schoolbook); }
