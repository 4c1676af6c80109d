// Toom-3 multiplication of magnitudes.
//
// With X = 2^(31·B) and B = ceil(m/3) for the longer length m, each operand
// is read as a polynomial in X with three coefficients, digit windows of B
// digits (the top one possibly shorter or empty):
//   a(x) = a2·x² + a1·x + a0,   b(x) = b2·x² + b1·x + b0.
// Their product p(x) = a(x)·b(x) has five coefficients c0..c4, all
// non-negative. p is evaluated at the five points 0, 1, −1, 2 and ∞ by five
// products of about a third of the length:
//   w0 = p(0) = a0·b0      w2 = p(1)      w1 = p(−1) (may be negative)
//   w3 = p(2)              w4 = p(∞) = a2·b2
// and the coefficients are recovered by interpolation:
//   w3 = (p(2) − p(−1)) / 3    = c1 + c2 + 3c3 + 5c4   (exact, ≥ 0)
//   w1 = (p(1) − p(−1)) / 2    = c1 + c3               (exact, ≥ 0)
//   w2 = p(1) − c0             = c1 + c2 + c3 + c4
//   w3 = (w3 − w2) / 2 − 2c4   = c3
//   w2 = w2 − c4 − w1          = c2
//   w1 = w1 − w3               = c1
// Every magnitude subtraction there has a minuend at least its subtrahend,
// because each intermediate is a sum of non-negative coefficients. Only p(−1)
// carries a sign, so the two steps that use it are signed subtractions.
// Finally c = (((c4·X + c3)·X + c2)·X + c1)·X + c0 by Horner's rule.
//
// The result c may be a or b: c is written only after the last product, and
// the lengths needed for its final size are taken up front.
#include <algorithm>

#include "mp_internal.h"

void s_mp_toom3_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  if (a.used == 0 || b.used == 0) {
    mp_zero(c);
    return;
  }
  const uint32_t total = uint32_t{a.used} + b.used;
  const uint16_t B = static_cast<uint16_t>((std::max(a.used, b.used) + 2) / 3);
  mp_int w0{}, w1{}, w2{}, w3{}, w4{};
  mp_clear_guard guard(w0, w1, w2, w3, w4);
  mp_init5(w0, w1, w2, w3, w4);
  if (mp_failed()) return;

  mp_int a0{}, a1{}, a2{}, b0{}, b1{}, b2{};
  const uint16_t B2 = static_cast<uint16_t>(2 * B);
  s_mp_digit_window(a, 0, B - 1, a0);
  s_mp_digit_window(a, B, B2 - 1, a1);
  s_mp_digit_window(a, B2, static_cast<uint16_t>(a.used - 1), a2);
  s_mp_digit_window(b, 0, B - 1, b0);
  s_mp_digit_window(b, B, B2 - 1, b1);
  s_mp_digit_window(b, B2, static_cast<uint16_t>(b.used - 1), b2);

  // Evaluation.
  s_mp_add(a0, a2, w0);
  s_mp_add(b0, b2, w4);
  mp_sub(w0, a1, w3);  // a(−1)
  s_mp_add(w0, a1, w0);  // a(1)
  mp_sub(w4, b1, w2);  // b(−1)
  s_mp_add(w4, b1, w4);  // b(1)
  // The first product goes through mp_mul, with the temporaries of its own
  // method; the later ones are formed on digit arrays (s_mp_mul_arrays, the
  // same method choice), without temporaries of their own.
  mp_mul(w3, w2, w1);  // p(−1)
  s_mp_mul_arrays(w0, w4, w2);  // p(1)
  s_mp_add(w0, a2, w0);
  mp_shl1(w0);
  s_mp_sub(w0, a0, w0);  // a(2) = a0 + 2a1 + 4a2
  s_mp_add(w4, b2, w4);
  mp_shl1(w4);
  s_mp_sub(w4, b0, w4);  // b(2)
  s_mp_mul_arrays(w0, w4, w3);  // p(2)
  s_mp_mul_arrays(a0, b0, w0);  // p(0)
  s_mp_mul_arrays(a2, b2, w4);  // p(∞); the last read of the windows

  // Interpolation.
  s_mp_toom3_interpolate(w0, w1, w2, w3, w4);

  // Recombination, after one growth to the final size.
  if (total > c.alloc) mp_grow(c, static_cast<uint16_t>(total));
  mp_lshd2(w4, B, c);
  s_mp_add(c, w3, c);
  mp_lshd(c, B);
  s_mp_add(c, w2, c);
  mp_lshd(c, B);
  s_mp_add(c, w1, c);
  mp_lshd(c, B);
  s_mp_add(c, w0, c);
}

void s_mp_toom3_interpolate(mp_int& w0, mp_int& w1, mp_int& w2, mp_int& w3, const mp_int& w4) {
  mp_digit r = 0;
  mp_sub(w3, w1, w3);
  mp_div_d(w3, 3, &w3, r);
  mp_sub(w2, w1, w1);
  mp_shr1(w1);
  s_mp_sub(w2, w0, w2);
  s_mp_sub(w3, w2, w3);
  mp_shr1(w3);
  s_mp_sub(w3, w4, w3);
  s_mp_sub(w3, w4, w3);
  s_mp_sub(w2, w4, w2);
  s_mp_sub(w2, w1, w2);
  s_mp_sub(w1, w3, w1);
}
