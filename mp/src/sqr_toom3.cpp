// Toom-3 squaring of a magnitude.
//
// The operand is read as a(x) = a2·x² + a1·x + a0 in X = 2^(31·B),
// B = ceil(n/3), with digit windows as coefficients. Its square p(x) = a(x)²
// has five non-negative coefficients c0..c4 and is evaluated at 0, 1, −1, 2
// and ∞ by five squares of about a third of the length:
//   w0 = p(0) = a0²   w2 = p(1)   w1 = p(−1)   w3 = p(2)   b = p(∞) = a2²
// All five are non-negative (a(−1) may be negative, its square is not). The
// interpolation is that of the Toom-3 product:
//   w3 = (p(2) − p(−1)) / 3    = c1 + c2 + 3c3 + 5c4   (exact)
//   w1 = (p(1) − p(−1)) / 2    = c1 + c3               (exact)
//   w2 = p(1) − c0             = c1 + c2 + c3 + c4
//   w3 = (w3 − w2) / 2 − 2c4   = c3
//   w2 = w2 − c4 − w1          = c2
//   w1 = w1 − w3               = c1
// with each magnitude subtraction's minuend at least its subtrahend. The top
// coefficient is built in b itself, which saves a temporary, and Horner's rule
// then folds the others into b.
//
// The result b may be a: b is first written by the last square (a2²), after
// which no window is read again; the length of a is taken up front.
#include "mp_internal.h"

void s_mp_toom3_sqr(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  mp_int w0{}, w1{}, w2{}, w3{};
  mp_clear_guard guard(w0, w1, w2, w3);
  mp_init4(w0, w1, w2, w3);
  if (mp_failed()) return;
  const uint16_t B = static_cast<uint16_t>((n + 2) / 3);
  const uint16_t B2 = static_cast<uint16_t>(2 * B);
  mp_int a0{}, a1{}, a2{};
  s_mp_digit_window(a, 0, B - 1, a0);
  s_mp_digit_window(a, B, B2 - 1, a1);
  s_mp_digit_window(a, B2, static_cast<uint16_t>(n - 1), a2);

  // Evaluation.
  s_mp_add(a0, a2, w3);
  mp_sub(w3, a1, w1);  // a(−1)
  s_mp_add(w3, a1, w3);  // a(1)
  mp_sqr(w3, w2);  // p(1)
  s_mp_add(w3, a2, w3);
  mp_shl1(w3);
  s_mp_sub(w3, a0, w3);  // a(2) = a0 + 2a1 + 4a2
  mp_sqr(w1, w1);  // p(−1)
  mp_sqr(w3, w3);  // p(2)
  mp_sqr(a0, w0);  // p(0)
  mp_sqr(a2, b);  // p(∞); the last read of the windows

  // Interpolation.
  s_mp_toom3_interpolate(w0, w1, w2, w3, b);

  // Recombination, after one growth to the final size.
  if (b.alloc < 2 * n) mp_grow(b, static_cast<uint16_t>(2 * n));
  mp_lshd(b, B);
  s_mp_add(b, w3, b);
  mp_lshd(b, B);
  s_mp_add(b, w2, b);
  mp_lshd(b, B);
  s_mp_add(b, w1, b);
  mp_lshd(b, B);
  s_mp_add(b, w0, b);
}
