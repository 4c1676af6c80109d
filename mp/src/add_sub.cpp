// Signed addition and subtraction, their magnitude cores, single-digit
// addition and subtraction, decrement and OR of magnitudes.
//
// Every loop reads position i of its inputs before it writes position i of the
// destination and runs upward, so the destination may be either input or both.
#include <algorithm>
#include <cstring>

#include "digit_vector.h"
#include "mp_assert.h"
#include "mp_internal.h"

namespace {

// Clears the destination's digits from..to-1 that a shorter result gave up.
void clear_digits(mp_int& c, uint32_t from, uint32_t to) {
  if (to > from) std::memset(c.pdigits + from, 0, size_t{to - from} * sizeof(mp_digit));
}

// Gives the result its sign once the magnitude core has run. Set before, a
// core whose growth fails would leave c with its old digits under the new
// sign, or as a negative zero; this way a failed core leaves c as it was.
void set_result_sign(mp_int& c, uint16_t sign) {
  if (!mp_failed() && c.used > 0) c.sign = sign;
}

}  // namespace

void s_mp_add(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  const uint32_t max = std::max(a.used, b.used);
  if (c.alloc < max + 1) {
    mp_grow(c, static_cast<uint16_t>(max + 1));
    if (mp_failed()) return;
  }
  // Only now take the digit arrays: a grown c that is also an input is read
  // from its new array.
  const uint32_t min = std::min(a.used, b.used);
  const mp_digit* longer = a.used > b.used ? a.pdigits : b.pdigits;
  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b.pdigits;
  mp_digit* pc = c.pdigits;
  const uint32_t olduse = c.used;
  c.used = static_cast<uint16_t>(max + 1);

  const mp_digit carry = mp_dv::add_n(pc, pa, pb, min);
  pc[max] = mp_dv::add_1(pc + min, longer + min, max - min, carry);
  clear_digits(c, max + 1, olduse);
  mp_clamp(c);
}

void s_mp_sub(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  // Counts first: when c is b, c.used is overwritten below.
  const uint32_t min = b.used;
  const uint32_t max = a.used;
  MP_ASSERT(mp_cmp_mag(a, b) != -1, mp_check::s_mp_sub_order);
  if (c.alloc < max) {
    mp_grow(c, static_cast<uint16_t>(max));
    if (mp_failed()) return;
  }
  const uint32_t olduse = c.used;
  c.used = static_cast<uint16_t>(max);
  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b.pdigits;
  mp_digit* pc = c.pdigits;

  const mp_digit borrow = mp_dv::sub_n(pc, pa, pb, min);
  mp_dv::sub_1(pc + min, pa + min, max - min, borrow);  // |a| >= |b|: no borrow out
  clear_digits(c, max, olduse);
  mp_clamp(c);
}

void mp_add(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  if (a.used == 0) {
    mp_copy(b, c);
    return;
  }
  if (b.used == 0) {
    mp_copy(a, c);
    return;
  }
  const uint16_t sa = a.sign, sb = b.sign;
  if (sa == sb) {
    s_mp_add(a, b, c);
    set_result_sign(c, sa);
    return;
  }
  switch (mp_cmp_mag(a, b)) {
    case 0:
      mp_zero(c);
      break;
    case -1:
      s_mp_sub(b, a, c);
      set_result_sign(c, sb);
      break;
    default:
      s_mp_sub(a, b, c);
      set_result_sign(c, sa);
      break;
  }
}

void mp_sub(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  const uint16_t sa = a.sign, sb = b.sign;
  if (sa != sb) {
    s_mp_add(a, b, c);
    set_result_sign(c, sa);
    return;
  }
  switch (mp_cmp_mag(a, b)) {
    case 0:
      mp_zero(c);
      break;
    case 1:
      s_mp_sub(a, b, c);
      set_result_sign(c, sa);
      break;
    default:
      s_mp_sub(b, a, c);
      set_result_sign(c, sa ^ 1);
      break;
  }
}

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
    pc[used] = mp_dv::add_1(pc, pa, used, d);  // the room was grown above
    c.used = static_cast<uint16_t>(used + 1);
    written = used + 1;
  } else {
    // a is negative with one digit smaller than d.
    pc[0] = d - pa[0];
    c.used = 1;
    written = 1;
  }
  clear_digits(c, written, olduse);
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
    mp_dv::sub_1(pc, pa, used, d);  // a > d: no borrow out
    written = used;
  }
  clear_digits(c, written, olduse);
  mp_clamp(c);
}

void mp_dec(mp_int& a) { mp_sub_d(a, 1, a); }

void mp_or(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  const uint32_t max = std::max(a.used, b.used);
  if (max == 0) {
    mp_zero(c);
    return;
  }
  if (a.used == 0) {
    mp_copy(b, c);
    return;
  }
  if (b.used == 0) {
    mp_copy(a, c);
    return;
  }
  if (c.alloc < max) {
    mp_grow(c, static_cast<uint16_t>(max));
    if (mp_failed()) return;
  }
  const uint32_t min = std::min(a.used, b.used);
  const mp_digit* longer = a.used > b.used ? a.pdigits : b.pdigits;
  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b.pdigits;
  mp_digit* pc = c.pdigits;
  const uint32_t olduse = c.used;
  const uint16_t sign = a.sign | b.sign;
  c.used = static_cast<uint16_t>(max);
  c.sign = sign;
  uint32_t i = 0;
  for (; i < min; ++i) pc[i] = pa[i] | pb[i];
  for (; i < max; ++i) pc[i] = longer[i];
  clear_digits(c, max, olduse);
  mp_clamp(c);
}
