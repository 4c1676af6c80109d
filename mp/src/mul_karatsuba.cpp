// Karatsuba multiplication of magnitudes.
//
// With X = 2^(31·B) and B = ceil(m/2) for the longer length m, the operands
// split into a = x1·X + x0 and b = y1·X + y0, where x0 and y0 are the low B
// digits and x1, y1 the rest (possibly empty). Then
//   a·b = x1y1·X² + ((x1 + x0)(y1 + y0) − x0y0 − x1y1)·X + x0y0,
// three products of about half the length instead of four. The middle term
// equals x1y0 + x0y1, so both magnitude subtractions stay non-negative.
//
// The engine (mul_engine.cpp) runs this method on digit arrays: the sums of
// the halves, the middle product and the difference in its work area, the
// outer products straight into their places in the result. Each of the three
// products chooses its own method again.
#include "mp_internal.h"
#include "mul_engine.h"

void s_mp_karatsuba_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  s_mp_mul_recursive(a, b, c, mp_digits::method::karatsuba);
}
