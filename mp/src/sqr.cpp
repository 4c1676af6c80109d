// The record entries of the squares: mp_sqr and s_mp_sqr_by. The choice of
// method is explained once, in mul_engine.h; the schoolbook square, which
// forms each cross product a[i]·a[j] once and doubles their sum, is the short
// square (sqr_short there, its kernels in mul_short.cpp and
// digit_schoolbook.cpp).
#include "mul_engine_internal.h"

void s_mp_sqr_by(const mp_int& a, mp_int& b, mp_internal::mul::method top) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  using mp_internal::mul::method;
  const method m = top == method::by_cutoffs ? mp_internal::mul::sqr_method(n) : top;
  if (m != method::schoolbook) {
    if (2 * n > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
  } else if (2 * n + 1 > MP_MAXDIGITS) {
    throw MPXMaxDigits("mp_init_size");
  }
  s_mp_mul_engine(a, nullptr, b, 0, m);
}

// Operands of at most kPackedDigits digits below every cutoff take the short
// square straight into b when it has room; everything else goes through
// s_mp_sqr_by.
void mp_sqr(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n - 1 < mp_internal::mul::kPackedDigits && mp_internal::mul::below_every_sqr_cutoff(n) &&
      b.alloc >= 2 * n) [[likely]] {
    mp_internal::mul::set_result(b, mp_internal::mul::sqr_short(b.pdigits, a.pdigits, n, b.alloc), 2 * n, 0);
    return;
  }
  s_mp_sqr_by(a, b, mp_internal::mul::method::by_cutoffs);
}

void s_mp_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_internal::mul::method::schoolbook); }
