// Greatest common divisor by the binary method on magnitudes.
//
// Invariant of the loop: gcd(a, b) = 2^k gcd(u, v) with u and v odd, where
// 2^k is the power of two common to a and b. Subtracting the smaller from the
// larger keeps the gcd, the difference of two odd numbers is even and its
// factors of two are not in the (odd) gcd, so they are shifted out and both
// stay odd. Each pass removes at least one bit from the larger operand.
//
// Two accelerations: when one operand is at least two digits longer than the
// other, one long remainder brings it below the other at once, where the loop
// would need a pass per bit of difference; and as soon as the smaller operand
// fits one digit, a remainder by a 32-bit integer and the 32-bit routine
// finish.
#include <algorithm>
#include <array>
#include <bit>

#include "mp/mp_numth.h"
#include "mp_internal.h"

bool mp_gcd_use_mod = true;

namespace {

// Trailing zero bits of a 4-bit value, with 4 for the value 0 so that a scan
// nibble by nibble can add it and go on.
constexpr std::array<uint16_t, 16> make_lsb_table() {
  std::array<uint16_t, 16> t{};
  t[0] = 4;
  for (uint16_t n = 1; n < 16; ++n) t[n] = static_cast<uint16_t>(std::countr_zero(n));
  return t;
}
constexpr std::array<uint16_t, 16> kLsbTable = make_lsb_table();
static_assert(kLsbTable == std::array<uint16_t, 16>{4, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0});

uint32_t magnitude32(int32_t a) { return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a); }

}  // namespace

int32_t mp_cnt_lsb(const mp_int& a) {
  if (mp_failed() || a.used == 0) return 0;
  uint32_t i = 0;
  while (a.pdigits[i] == 0) ++i;
  int32_t r = DIGIT_BIT * static_cast<int32_t>(i);
  mp_digit x = a.pdigits[i];
  if (x & 1) return r;
  mp_digit n;
  do {
    n = x & 15;
    r += kLsbTable[n];
    x >>= 4;
  } while (n == 0);
  return r;
}

uint32_t gcd32u(uint32_t a, uint32_t b) {
  if (a == b) return a;
  if (a < b) std::swap(a, b);
  if (b == 0) return a;
  const int za = std::countr_zero(a);
  const int zb = std::countr_zero(b);
  const int k = std::min(za, zb);
  a >>= za;
  b >>= zb;
  while (a != b) {
    // The borrow of a - b, spread to a mask, picks the minimum and the
    // absolute difference without a branch.
    const uint32_t t = a - b;
    const uint32_t borrow = 0u - static_cast<uint32_t>(a < b);
    b += t & borrow;
    a = (t ^ borrow) - borrow;
    a >>= std::countr_zero(a);
  }
  return a << k;
}

namespace {

// v := (v - u) / 2^z for odd u < v, where 2^z is the largest power of two
// dividing v - u: the subtraction in place, then the shift, each one pass
// (wide where the processor allows). Only when the lowest difference digit is
// 0 (z of 31 or more) is the shift left to the caller, which then gets false.
bool sub_and_shift(mp_int& v, const mp_int& u) {
  mp_digit* pv = v.pdigits;
  const uint32_t vn = v.used, un = u.used;
  mp_digit borrow = s_mp_sub_digits(pv, pv, u.pdigits, un);
  for (uint32_t i = un; i < vn && borrow != 0; ++i) {
    const mp_digit t = pv[i] - borrow;
    pv[i] = t & MP_DIGIT_MASK;
    borrow = t >> DIGIT_BIT;
  }
  mp_clamp(v);
  if (pv[0] == 0) return false;  // v - u is not zero, so v.used > 0
  s_mp_shr_digits(pv, v.used, std::countr_zero(pv[0]));
  mp_clamp(v);
  return true;
}

}  // namespace

uint32_t gcd32(int32_t a, int32_t b) { return gcd32u(magnitude32(a), magnitude32(b)); }

void mp_gcd(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  if (mp_iszero(a)) {
    mp_abs(b, c);
    return;
  }
  if (mp_iszero(b)) {
    mp_abs(a, c);
    return;
  }
  mp_int u{}, v{};
  mp_clear_guard guard(u, v);
  mp_init2(u, v);
  if (mp_failed()) return;
  // The inputs are read only here, so c may be either of them.
  mp_abs(a, u);
  mp_abs(b, v);
  if (mp_failed()) return;

  if (mp_gcd_use_mod) {
    if (u.used < v.used || (u.used == v.used && mp_cmp_mag(u, v) < 0)) mp_exch(u, v);
    if (u.used > v.used + 1) {
      mp_mod(u, v, u);
      if (mp_failed()) return;
      if (mp_iszero(u)) {
        mp_exch(c, v);  // the guard releases c's former array
        return;
      }
      int32_t x;
      if (mp_is_longint(u, x)) {
        int32_t y;
        mp_mod_int(v, x, y);
        mp_set_int(c, static_cast<int32_t>(gcd32(x, y)));
        return;
      }
    }
  }

  const int32_t k1 = mp_cnt_lsb(u);
  const int32_t k2 = mp_cnt_lsb(v);
  const int32_t k = std::min(k1, k2);
  if (k1 > 0) mp_shr(u, k1, u);
  if (k2 > 0) mp_shr(v, k2, v);

  while (!mp_failed() && v.used != 0) {
    int32_t y;
    if (mp_is_longint(v, y)) {
      int32_t x;
      mp_mod_int(u, y, x);
      mp_set_int(u, static_cast<int32_t>(gcd32(x, y)));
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
  mp_shl(u, k, c);
}
