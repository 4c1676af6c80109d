// Karatsuba squaring of a magnitude.
//
// With X = 2^(31·B), B = ceil(n/2), the operand splits into a = x1·X + x0
// (x0 the low B digits, both digit windows into a), and
//   a² = x1²·X² + ((x1 + x0)² − x0² − x1²)·X + x0²,
// three squares of about half the length. The middle term is 2·x0·x1, so both
// magnitude subtractions stay non-negative.
//
// The result b may be a: b is written only by the last square (x1²), after
// which no window is read again; the length of a is taken up front.
#include "mp_internal.h"

void s_mp_karatsuba_sqr(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  const uint16_t B = static_cast<uint16_t>((n + 1) / 2);
  const uint32_t total = 2 * n;
  mp_int t1{}, t2{};
  mp_clear_guard guard(t1, t2);
  mp_init_size2(t1, t2, static_cast<uint16_t>(2 * B + 4));
  if (mp_failed()) return;

  mp_int x0{}, x1{};
  s_mp_digit_window(a, 0, B - 1, x0);
  s_mp_digit_window(a, B, static_cast<uint16_t>(n - 1), x1);

  s_mp_add(x1, x0, t2);
  mp_sqr(t2, t2);
  mp_sqr(x0, t1);
  mp_sqr(x1, b);  // last read of the windows

  s_mp_sub(t2, t1, t2);
  s_mp_sub(t2, b, t2);  // t2 = 2·x0·x1

  if (total > b.alloc) mp_grow(b, static_cast<uint16_t>(total));
  mp_lshd(b, B);
  s_mp_add(b, t2, b);
  mp_lshd(b, B);
  s_mp_add(b, t1, b);
}
