// Karatsuba squaring of a magnitude.
//
// With X = 2^(31·B), B = ceil(n/2), the operand splits into a = x1·X + x0
// (x0 the low B digits, both digit windows into a), and
//   a² = x1²·X² + ((x1 + x0)² − x0² − x1²)·X + x0²,
// three squares of about half the length. The middle term is 2·x0·x1, so both
// magnitude subtractions stay non-negative.
//
// On digit arrays, the sum and the middle square in the work area, the outer
// squares straight into their places in the result; each of the three squares
// chooses its own method again.
#include "mul_engine_internal.h"

namespace mp_internal::mul {

uint32_t karatsuba_sqr(mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  ++counts.sqr_karatsuba;
  const uint32_t B = (n + 1) / 2;
  const uint32_t total = 2 * n;
  const uint32_t x0n = clamp(a, std::min(B, n));
  const mp_digit* x1 = a + B;
  const uint32_t x1n = n > B ? n - B : 0;

  mp_digit* t = w.take(3 * B + 3);
  mp_digit* z1 = t + B + 1;
  const work rest = w.after(3 * B + 3);
  const uint32_t tn = add(t, x1, x1n, a, x0n);
  uint32_t z1n = tn > 0 ? sqr_at(z1, t, tn, rest) : 0;  // (x1 + x0)²

  zero(r, total);
  if (x0n > 0) sqr_at(r, a, x0n, rest);
  if (x1n > 0) sqr_at(r + 2 * B, x1, x1n, rest);
  const uint32_t z0n = clamp(r, 2 * B);
  const uint32_t z2n = clamp(r + 2 * B, total - 2 * B);

  z1n = sub(z1, z1, z1n, r, z0n);
  z1n = sub(z1, z1, z1n, r + 2 * B, z2n);  // 2·x0·x1
  add_into(r + B, total - B, z1, z1n);
  return clamp(r, total);
}

}  // namespace mp_internal::mul

void s_mp_karatsuba_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_internal::mul::method::karatsuba); }
