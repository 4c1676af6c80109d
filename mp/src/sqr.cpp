// The square dispatcher and the schoolbook squaring.
//
// The schoolbook squaring forms each cross product a[i]·a[j] (i < j) once and
// adds it twice by doubling it: row i adds a[i]² at digit 2i and then
// 2·a[i]·a[j] for j > i at digit i+j. A doubled digit product is below 2^63
// and the stored digit and the carry are each below 2^32, so the sum of one
// step fits 64 bits. Each row ends by carrying into the digits above it; the
// partial sum never exceeds the square, so the carry dies out within the
// 2·used digits of the result.
#include "mp_internal.h"

void mp_sqr(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  if (a.used >= mp_toom3_sqr_cutoff) {
    s_mp_toom3_sqr(a, b);
  } else if (a.used >= mp_sqr_cutoff) {
    s_mp_karatsuba_sqr(a, b);
  } else {
    s_mp_sqr(a, b);
  }
  if (mp_failed()) return;
  b.sign = 0;
}

void s_mp_sqr(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init_size(t, static_cast<uint16_t>(2 * n + 1));  // zero-filled
  if (mp_failed()) return;
  t.used = static_cast<uint16_t>(2 * n + 1);

  const mp_digit* pa = a.pdigits;
  mp_digit* pt = t.pdigits;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t u = pa[i];
    uint64_t r = pt[2 * i] + u * u;
    pt[2 * i] = mp_lo(r);
    uint64_t carry = mp_hi(r);
    for (uint32_t j = i + 1; j < n; ++j) {
      r = pt[i + j] + ((u * pa[j]) << 1) + carry;
      pt[i + j] = mp_lo(r);
      carry = mp_hi(r);
    }
    for (uint32_t k = i + n; carry != 0; ++k) {
      r = pt[k] + carry;
      pt[k] = mp_lo(r);
      carry = mp_hi(r);
    }
  }
  mp_clamp(t);
  mp_exch(t, b);  // the guard releases b's old array
}
