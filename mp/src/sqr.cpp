// The square dispatcher and the schoolbook squaring.
//
// mp_sqr chooses Toom-3 from mp_toom3_sqr_cutoff digits, Karatsuba from
// mp_sqr_cutoff, the schoolbook method below; the engine (mul_engine.cpp)
// makes that choice again for every sub-square. The schoolbook square runs
// the product kernel with both operands the same: on vector units the full
// column sums cost less than forming each cross product once and doubling it.
#include "mp_internal.h"
#include "mul_engine.h"

void mp_sqr(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  if (n >= mp_toom3_sqr_cutoff || n >= mp_sqr_cutoff) {
    if (2 * n > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");  // the recursive methods grow b first
  } else if (2 * n + 1 > MP_MAXDIGITS) {
    throw MPXMaxDigits("mp_init_size");  // the schoolbook method asks for 2n + 1 digits
  }
  s_mp_mul_engine(a, nullptr, b, 0, mp_digits::method::by_cutoffs);
}

void s_mp_sqr(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  if (2 * n + 1 > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_size");
  s_mp_mul_engine(a, nullptr, b, 0, mp_digits::method::schoolbook);
}
