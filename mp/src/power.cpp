// Integer powers. mp_expt_int scans the exponent from the low bits upward
// with one temporary holding the successive squares of the base;
// s_mp_digit_power scans it from the top bit down in the result itself, so a
// one-digit base never costs more than a product by that digit per set bit.
#include <cstdlib>

#include "mp_internal.h"

void mp_expt_int(const mp_int& a, int32_t e, mp_int& c) {
  if (mp_failed()) return;
  if (e < 0) throw MPXRange("mp_expt_int: b < 0");
  if (mp_iszero(a)) {
    mp_zero(c);
    return;
  }
  switch (e) {
    case 0: mp_set1(c); return;
    case 1: mp_copy(a, c); return;
    case 2: mp_sqr(a, c); return;
    default: break;
  }
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init_copy(t, a);  // taken before c is written: c may be a
  if (mp_failed()) return;
  mp_set1(c);
  while (!mp_failed()) {
    if (e & 1) mp_mul(c, t, c);
    e >>= 1;
    if (e == 0) break;
    mp_sqr(t, t);
  }
}

void mp_set_power(mp_int& a, int32_t b, int32_t e) {
  if (mp_failed()) return;
  if (b == 0 || e < 0) {
    mp_zero(a);
    return;
  }
  if (b == INT32_MIN) {  // its magnitude needs two digits
    mp_set_int(a, b);
    if (e != 1) mp_expt_int(a, e, a);
    return;
  }
  s_mp_digit_power(static_cast<mp_digit>(std::abs(b)), e, a);
  if (b < 0 && (e & 1)) mp_chs_inplace(a);
}

void s_mp_digit_power(mp_digit d, int32_t e, mp_int& a) {
  if (mp_failed()) return;
  if (d == 0 || e < 0) {
    mp_zero(a);
    return;
  }
  if (e == 0) {
    mp_set1(a);
    return;
  }
  if (d > MP_DIGIT_MASK) {
    // Not a single digit: two digits and the general power.
    mp_set(a, d & MP_DIGIT_MASK);
    mp_setbit(a, DIGIT_BIT);
    if (e != 1) mp_expt_int(a, e, a);
    return;
  }
  mp_set(a, d);
  if (e == 1) return;
  uint32_t mask = uint32_t{1} << 30;
  while ((static_cast<uint32_t>(e) & mask) == 0) mask >>= 1;
  for (mask >>= 1; mask != 0; mask >>= 1) {
    mp_sqr(a, a);
    if (static_cast<uint32_t>(e) & mask) mp_mul_d(a, d, a);
  }
}
