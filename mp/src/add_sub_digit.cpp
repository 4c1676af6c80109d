// Addition and subtraction of a single digit, and the decrement. A negative
// operand goes to the other operation on its magnitude.
//
// Digit i of the input is read before digit i of the destination is written,
// so the destination may be the input.
#include "digit_vector.h"
#include "mp_internal.h"

void mp_add_d(const mp_int& a, mp_digit d, mp_int& c) {
  if (mp_failed()) return;
  if (c.alloc < a.used + 1) {
    mp_grow(c, static_cast<uint16_t>(a.used + 1));
    if (mp_failed()) return;
  }
  // Taken after the growth, so that an a which is c sees its current array.
  if (a.sign == 1 && (a.used >= 2 || a.pdigits[0] >= d)) {
    const mp_int alias = mp_magnitude_alias(a);
    mp_sub_d(alias, d, c);
    c.sign = 1;
    mp_clamp(c);  // a zero result becomes non-negative
    return;
  }
  const uint32_t olduse = c.used;
  const uint32_t used = a.used;
  const uint16_t negative = a.sign;
  const mp_digit* pa = a.pdigits;
  mp_digit* pc = c.pdigits;
  c.sign = 0;
  uint32_t written;
  if (negative == 0 && used == 0) {
    pc[0] = d;
    c.used = 1;
    written = 1;
  } else if (negative == 0) {
    pc[used] = mp_internal::digit::add_1(pc, pa, used, d);  // the room was grown above
    c.used = static_cast<uint16_t>(used + 1);
    written = used + 1;
  } else {
    // a is negative with one digit smaller than d.
    pc[0] = d - pa[0];
    c.used = 1;
    written = 1;
  }
  mp_clear_digits(c, written, olduse);
  mp_clamp(c);
}

void mp_sub_d(const mp_int& a, mp_digit d, mp_int& c) {
  if (mp_failed()) return;
  if (c.alloc < a.used + 1) {
    mp_grow(c, static_cast<uint16_t>(a.used + 1));
    if (mp_failed()) return;
  }
  if (a.sign == 1) {
    const mp_int alias = mp_magnitude_alias(a);
    mp_add_d(alias, d, c);
    mp_clamp(c);
    c.sign = c.used > 0 ? 1 : 0;
    return;
  }
  const uint32_t olduse = c.used;
  const uint32_t used = a.used;
  const mp_digit* pa = a.pdigits;
  mp_digit* pc = c.pdigits;
  uint32_t written;
  if (used == 0 || (used == 1 && pa[0] <= d)) {
    pc[0] = d - (used == 0 ? 0 : pa[0]);
    c.sign = 1;
    c.used = 1;
    written = 1;
  } else {
    c.sign = 0;
    c.used = static_cast<uint16_t>(used);
    mp_internal::digit::sub_1(pc, pa, used, d);  // a > d: no borrow out
    written = used;
  }
  mp_clear_digits(c, written, olduse);
  mp_clamp(c);
}

void mp_dec(mp_int& a) { mp_sub_d(a, 1, a); }
