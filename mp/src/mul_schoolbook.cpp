// Schoolbook multiplication: the product of the magnitudes, truncated to a
// given number of low digits.
//
// Row i adds a[i]·b into the accumulator t at digit offset i. One step of a
// row is u·b[j] + t[i+j] + carry: a digit product is below 2^62 and the stored
// digit and the carry are each below 2^32, so the sum fits 64 bits. The last
// carry of a row lands on the digit just above the row, which no earlier row
// has reached (row i-1 ended one digit lower), so it is stored, not added.
#include <algorithm>

#include "mp_internal.h"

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

  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b.pdigits;
  mp_digit* pt = t.pdigits;
  const uint32_t bused = b.used;
  // Rows at or above digs contribute nothing to the kept digits.
  const uint32_t rows = std::min<uint32_t>(a.used, digs);
  for (uint32_t i = 0; i < rows; ++i) {
    const uint64_t u = pa[i];
    if (u == 0) continue;
    const uint32_t pbn = std::min<uint32_t>(bused, digs - i);
    mp_digit* row = pt + i;
    uint64_t carry = 0;
    for (uint32_t j = 0; j < pbn; ++j) {
      const uint64_t r = u * pb[j] + row[j] + carry;
      row[j] = mp_lo(r);
      carry = mp_hi(r);
    }
    if (i + pbn < digs) row[pbn] = static_cast<mp_digit>(carry);
  }
  mp_clamp(t);
  mp_exch(t, c);  // the guard releases c's old array
}
