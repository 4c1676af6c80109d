// c := x a + y b with one-digit factors, in one pass over the digits: the
// record-level operation around the layer's lincomb (digit_vector.cpp holds
// how its kernels avoid waiting for the carry at every digit).
#include <algorithm>

#include "digit_vector.h"
#include "mp_internal.h"
#include "mul_engine.h"

void mp_lincomb_d(const mp_int& a, mp_digit x, const mp_int& b, mp_digit y, mp_int& c) {
  if (mp_failed()) return;
  x &= MP_DIGIT_MASK;
  y &= MP_DIGIT_MASK;
  const bool no_a = a.used == 0 || x == 0;
  const bool no_b = b.used == 0 || y == 0;
  if (no_a || no_b) {
    if (!no_a) {
      mp_mul_d(a, x, c);
    } else if (!no_b) {
      mp_mul_d(b, y, c);
    } else {
      mp_zero(c);
    }
    return;
  }
  if (a.sign != b.sign) {
    // A difference: the two products apart, then their signed sum. y b is
    // taken first, so that c may also be b.
    mp_int t{};
    mp_clear_guard guard(t);
    mp_init(t);
    mp_mul_d(b, y, t);
    mp_mul_d(a, x, c);
    mp_add(c, t, c);
    return;
  }

  const uint32_t n = std::max(a.used, b.used);
  const uint32_t size = n + ((uint64_t{x} + y < (uint64_t{1} << DIGIT_BIT)) ? 1 : 2);
  mp_grow(c, static_cast<uint16_t>(size));
  if (mp_failed()) return;
  // Sign, lengths and arrays only after the growth: when c is a or b, its
  // array may have moved.
  const uint16_t sign = a.sign;
  const uint32_t short_len = std::min(a.used, b.used);
  const bool a_longer = a.used > b.used;
  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b.pdigits;
  mp_digit* pc = c.pdigits;

  uint64_t carry = mp_internal::digit::lincomb(pc, pa, x, pb, y, short_len);
  carry = a_longer ? mp_internal::digit::mul_1(pc + short_len, pa + short_len, n - short_len, x, carry)
                   : mp_internal::digit::mul_1(pc + short_len, pb + short_len, n - short_len, y, carry);
  pc[n] = mp_lo(carry);
  if (size > n + 1) pc[n + 1] = static_cast<mp_digit>(mp_hi(carry));
  mp_internal::mul::set_result(c, mp_internal::mul::clamp(pc, size), size, sign);
}
