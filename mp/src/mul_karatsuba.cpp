// Karatsuba multiplication of magnitudes.
//
// With X = 2^(31·B) and B = ceil(m/2) for the longer length m, the operands
// split into a = x1·X + x0 and b = y1·X + y0, where x0 and y0 are the low B
// digits and x1, y1 the rest (possibly empty). Then
//   a·b = x1y1·X² + ((x1 + x0)(y1 + y0) − x0y0 − x1y1)·X + x0y0,
// three products of about half the length instead of four. The middle term
// equals x1y0 + x0y1, so both magnitude subtractions stay non-negative.
//
// On digit arrays: the sums of the halves, the middle product and the
// difference in the work area, the outer products straight into their places
// in the result. Each of the three products chooses its own method again.
#include "mul_engine_internal.h"

namespace mp_internal::mul {

uint32_t karatsuba(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  ++counts.karatsuba;
  const uint32_t m = std::max(an, bn);
  const uint32_t B = (m + 1) / 2;
  const uint32_t total = an + bn;
  const mp_digit* x0 = a;
  const uint32_t x0n = clamp(a, std::min(B, an));
  const mp_digit* x1 = a + B;
  const uint32_t x1n = an > B ? an - B : 0;
  const mp_digit* y0 = b;
  const uint32_t y0n = clamp(b, std::min(B, bn));
  const mp_digit* y1 = b + B;
  const uint32_t y1n = bn > B ? bn - B : 0;

  mp_digit* t1 = w.take(4 * B + 4);
  mp_digit* t2 = t1 + B + 1;
  mp_digit* z1 = t2 + B + 1;
  const work rest = w.after(4 * B + 4);
  const uint32_t t1n = add(t1, x1, x1n, x0, x0n);
  const uint32_t t2n = add(t2, y1, y1n, y0, y0n);
  uint32_t z1n = mul_any(z1, t1, t1n, t2, t2n, rest);

  // z0 in the low 2B digits of r, z2 above them.
  zero(r, total);
  if (x0n > 0 && y0n > 0) mul_at(r, x0, x0n, y0, y0n, rest);
  if (x1n > 0 && y1n > 0) mul_at(r + 2 * B, x1, x1n, y1, y1n, rest);
  const uint32_t z0n = clamp(r, 2 * B);
  const uint32_t z2n = clamp(r + 2 * B, total - 2 * B);

  z1n = sub(z1, z1, z1n, r, z0n);
  z1n = sub(z1, z1, z1n, r + 2 * B, z2n);  // x1·y0 + x0·y1
  add_into(r + B, total - B, z1, z1n);
  return clamp(r, total);
}

}  // namespace mp_internal::mul

void s_mp_karatsuba_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  s_mp_mul_recursive(a, b, c, mp_internal::mul::method::karatsuba);
}
