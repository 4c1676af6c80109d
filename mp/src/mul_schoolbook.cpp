// Schoolbook multiplication: the product of the magnitudes, truncated to a
// given number of low digits.
#include <algorithm>

#include "mp_internal.h"
#include "mul_digits.h"

void s_mp_mul_digs(const mp_int& a, const mp_int& b, mp_int& c, uint16_t digs) {
  if (mp_failed()) return;
  if (std::min(a.used, b.used) == 0 || digs == 0) {
    mp_zero(c);
    return;
  }
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init_size(t, digs);  // zero-filled
  if (mp_failed()) return;
  t.used = digs;

  mp_digits::mul_basecase(t.pdigits, a.pdigits, a.used, b.pdigits, b.used, digs);
  mp_clamp(t);
  mp_exch(t, c);  // the guard releases c's old array
}
