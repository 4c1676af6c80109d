// Signed addition and subtraction and their magnitude cores.
//
// Every loop reads position i of its inputs before it writes position i of the
// destination and runs upward, so the destination may be either input or both.
#include <algorithm>

#include "digit_vector.h"
#include "mp_assert.h"
#include "mp_internal.h"

namespace {

// Gives the result its sign once the magnitude core has run. Set before, a
// core whose growth fails would leave c with its old digits under the new
// sign, or as a negative zero; this way a failed core leaves c as it was.
void set_result_sign(mp_int& c, uint16_t sign) {
  if (!mp_failed() && c.used > 0) c.sign = sign;
}

}  // namespace

void s_mp_add(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  const uint32_t min = std::min(a.used, b.used);
  const uint32_t max = std::max(a.used, b.used);
  if (!mp_reserve(c, max + 1)) return;
  // Only now take the digit arrays: a grown c that is also an input is read
  // from its new array.
  const mp_digit* longer = a.used > b.used ? a.pdigits : b.pdigits;
  mp_digit* pc = c.pdigits;
  const uint32_t olduse = c.used;
  c.used = static_cast<uint16_t>(max + 1);

  const mp_digit carry = mp_internal::digit::add_n(pc, a.pdigits, b.pdigits, min);
  pc[max] = mp_internal::digit::add_1(pc + min, longer + min, max - min, carry);
  mp_clear_digits(c, max + 1, olduse);
  mp_clamp(c);
}

void s_mp_sub(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  // Counts first: when c is b, c.used is overwritten below.
  const uint32_t min = b.used;
  const uint32_t max = a.used;
  MP_ASSERT(mp_cmp_mag(a, b) != -1, mp_internal::check::s_mp_sub_order);
  if (!mp_reserve(c, max)) return;
  const uint32_t olduse = c.used;
  c.used = static_cast<uint16_t>(max);
  const mp_digit* pa = a.pdigits;
  mp_digit* pc = c.pdigits;

  const mp_digit borrow = mp_internal::digit::sub_n(pc, pa, b.pdigits, min);
  mp_internal::digit::sub_1(pc + min, pa + min, max - min, borrow);  // |a| >= |b|: no borrow out
  mp_clear_digits(c, max, olduse);
  mp_clamp(c);
}

namespace {

// c := a plus the magnitude of b under the sign sb (b's own sign for a sum,
// the flipped one for a difference): the sum of the magnitudes under a common
// sign, or else the smaller magnitude taken from the larger under the larger
// one's sign. Both signs are read before c, which may be a or b, is written.
void add_signed(const mp_int& a, const mp_int& b, uint16_t sb, mp_int& c) {
  const uint16_t sa = a.sign;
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

}  // namespace

void mp_add(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  if (mp_copy_other_of_zero(a, b, c)) return;
  add_signed(a, b, b.sign, c);
}

void mp_sub(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  add_signed(a, b, static_cast<uint16_t>(b.sign ^ 1), c);
}
