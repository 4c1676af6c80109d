// The binary gcd.
//
// The binary method: gcd(a, b) = 2^k gcd(u, v) with u and v odd, where 2^k
// is the power of two common to a and b. Subtracting the smaller from the
// larger keeps the gcd, the difference of two odd numbers is even and its
// factors of two are not in the (odd) gcd, so they are shifted out and both
// stay odd. Each pass removes at least one bit from the larger operand; as
// soon as the smaller operand fits one digit, a remainder by a 32-bit integer
// and the 32-bit routine finish.
#include <algorithm>
#include <bit>

#include "digit_vector.h"
#include "gcd_internal.h"
#include "mp/mp_numth.h"
#include "mp_internal.h"

namespace mp_internal::gcd {

namespace {

// v := (v - u) / 2^z for odd u < v, where 2^z is the largest power of two
// dividing v - u: the subtraction in place, then the shift, each one pass
// (wide where the processor allows). Only when the lowest difference digit is
// 0 (z of 31 or more) is the shift left to the caller, which then gets false.
bool sub_and_shift(mp_int& v, const mp_int& u) {
  mp_digit* pv = v.pdigits;
  const uint32_t vn = v.used, un = u.used;
  const mp_digit borrow = digit::sub_n(pv, pv, u.pdigits, un);
  // No borrow out: u < v. Mostly there is none to pass on at all.
  if (borrow != 0) digit::sub_1(pv + un, pv + un, vn - un, borrow);
  mp_clamp(v);
  if (pv[0] == 0) return false;  // v - u is not zero, so v.used > 0
  digit::shr(pv, pv, v.used, std::countr_zero(pv[0]));
  mp_clamp(v);
  return true;
}

}  // namespace

// c := gcd(|l|, |s|) for an s that fits a signed 32-bit integer: one
// remainder by s, then the 32-bit routine.
void gcd_with_int(const mp_int& l, int32_t s, mp_int& c) {
  int32_t m;
  mp_mod_int(l, s, m);
  mp_set_int(c, static_cast<int32_t>(gcd32(m, s)));
}

// The binary loop on u and v, odd after their common power of two 2^k is
// taken out, which is returned: gcd(u, v) = 2^k u afterwards. v is used up.
int32_t binary_loop(mp_int& u, mp_int& v) {
  const int32_t k1 = mp_cnt_lsb(u);
  const int32_t k2 = mp_cnt_lsb(v);
  if (k1 > 0) mp_shr(u, k1, u);
  if (k2 > 0) mp_shr(v, k2, v);

  while (!mp_failed() && v.used != 0) {
    int32_t y;
    if (mp_is_longint(v, y)) {
      gcd_with_int(u, y, u);
      break;
    }
    if (u.used >= v.used) {
      const int32_t cmp = mp_cmp_mag(u, v);
      if (cmp == 0) break;
      if (cmp > 0) mp_exch(u, v);
    }
    // u < v, both odd: v - u is even and not zero.
    if (!sub_and_shift(v, u)) mp_shr(v, mp_cnt_lsb(v), v);
  }
  return std::min(k1, k2);
}

}  // namespace mp_internal::gcd
