// OR of magnitudes. The sign is the OR of the signs: the library applies it
// to non-negative values whose bits do not overlap, where it is a sum.
#include <algorithm>

#include "mp_internal.h"

void mp_or(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  const uint32_t max = std::max(a.used, b.used);
  if (max == 0) {
    mp_zero(c);
    return;
  }
  if (mp_copy_other_of_zero(a, b, c)) return;
  if (!mp_reserve(c, max)) return;
  const uint32_t min = std::min(a.used, b.used);
  const mp_digit* longer = a.used > b.used ? a.pdigits : b.pdigits;
  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b.pdigits;
  mp_digit* pc = c.pdigits;
  const uint32_t olduse = c.used;
  const uint16_t sign = a.sign | b.sign;
  c.used = static_cast<uint16_t>(max);
  c.sign = sign;
  uint32_t i = 0;
  for (; i < min; ++i) pc[i] = pa[i] | pb[i];
  for (; i < max; ++i) pc[i] = longer[i];
  mp_clear_digits(c, max, olduse);
  mp_clamp(c);
}
