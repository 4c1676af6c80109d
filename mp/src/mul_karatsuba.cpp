// Karatsuba multiplication of magnitudes.
//
// With X = 2^(31·B) and B = ceil(m/2) for the longer length m, the operands
// split into a = x1·X + x0 and b = y1·X + y0, where x0 and y0 are the low B
// digits and x1, y1 the rest (possibly empty). Then
//   a·b = x1y1·X² + ((x1 + x0)(y1 + y0) − x0y0 − x1y1)·X + x0y0,
// three products of about half the length instead of four. The middle term
// equals x1y0 + x0y1, so both magnitude subtractions stay non-negative.
//
// The halves are digit windows into a and b, not copies. The result c may be
// a or b, so c is written only by the last product (x1·y1), after which no
// window is read again; the lengths needed later are taken up front.
#include <algorithm>

#include "mp_internal.h"

void s_mp_karatsuba_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  const uint32_t m = std::max(a.used, b.used);
  if (m == 0) {
    mp_zero(c);
    return;
  }
  const uint16_t B = static_cast<uint16_t>((m + 1) / 2);
  const uint32_t total = uint32_t{a.used} + b.used;
  mp_int t1{}, t2{};
  mp_clear_guard guard(t1, t2);
  mp_init_size2(t1, t2, static_cast<uint16_t>(2 * B + 4));
  if (mp_failed()) return;

  mp_int x0{}, x1{}, y0{}, y1{};
  s_mp_digit_window(a, 0, B - 1, x0);
  s_mp_digit_window(a, B, static_cast<uint16_t>(a.used - 1), x1);
  s_mp_digit_window(b, 0, B - 1, y0);
  s_mp_digit_window(b, B, static_cast<uint16_t>(b.used - 1), y1);

  s_mp_add(x1, x0, t1);
  s_mp_add(y1, y0, t2);
  // The two products into this method's own temporaries are formed on digit
  // arrays (s_mp_mul_arrays, the same method choice as mp_mul); the one into
  // c goes through mp_mul, which leaves c as the caller expects it.
  s_mp_mul_arrays(t1, t2, t1);
  s_mp_mul_arrays(x0, y0, t2);
  mp_mul(x1, y1, c);  // last read of the windows

  s_mp_sub(t1, t2, t1);
  s_mp_sub(t1, c, t1);  // t1 = x1y0 + x0y1

  // One growth to the final size, so that the shifts and additions below do
  // not reallocate.
  if (c.alloc < total) mp_grow(c, static_cast<uint16_t>(total));
  mp_lshd(c, B);
  s_mp_add(c, t1, c);
  mp_lshd(c, B);
  s_mp_add(c, t2, c);
}
