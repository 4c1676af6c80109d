// Schoolbook multiplication: the layer's product of two digit vectors (the
// short products formed here, the longer ones by the kernel set in force,
// digit_kernels.h), which the short product (mul_short, mul_engine.h) runs
// for operands beyond 62-bit words.
#include <algorithm>
#include <cstring>

#include "digit_kernels.h"
#include "digit_vector.h"
#include "mp_internal.h"
#include "mul_engine_internal.h"
#include "digit_schoolbook_kernels.h"

namespace mp_internal::digit {

void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  if (schoolbook::mul_short(r, a, an, b, bn, cols)) return;
  kernels().mul_schoolbook(r, a, an, b, bn, cols);
}

void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n) {
  if (schoolbook::sqr_short(r, a, n)) return;
  kernels().sqr_schoolbook(r, a, n);
}

}  // namespace mp_internal::digit
