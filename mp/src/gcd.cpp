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
#include <bit>

#include "digit_vector.h"
#include "mp/mp_numth.h"
#include "mp_internal.h"
#include "word_divisor.h"

bool mp_gcd_use_mod = true;

namespace {

uint32_t magnitude32(int32_t a) { return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a); }

}  // namespace

int32_t mp_cnt_lsb(const mp_int& a) {
  if (mp_failed() || a.used == 0) return 0;
  uint32_t i = 0;
  while (a.pdigits[i] == 0) ++i;
  return DIGIT_BIT * static_cast<int32_t>(i) + std::countr_zero(a.pdigits[i]);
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
  const mp_digit borrow = mp_dv::sub_n(pv, pv, u.pdigits, un);
  // No borrow out: u < v. Mostly there is none to pass on at all.
  if (borrow != 0) mp_dv::sub_1(pv + un, pv + un, vn - un, borrow);
  mp_clamp(v);
  if (pv[0] == 0) return false;  // v - u is not zero, so v.used > 0
  mp_dv::shr(pv, pv, v.used, std::countr_zero(pv[0]));
  mp_clamp(v);
  return true;
}

// c := gcd(|l|, |s|) for an s that fits a signed 32-bit integer: one
// remainder by s, then the 32-bit routine.
void gcd_with_int(const mp_int& l, int32_t s, mp_int& c) {
  int32_t m;
  mp_mod_int(l, s, m);
  mp_set_int(c, static_cast<int32_t>(gcd32(m, s)));
}

}  // namespace

uint32_t gcd32(int32_t a, int32_t b) { return gcd32u(magnitude32(a), magnitude32(b)); }

namespace {

using u128 = mp_u128;

// The greatest common divisor of two words, as gcd32u on 64 bits.
uint64_t gcd64(uint64_t a, uint64_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int k = std::countr_zero(a | b);
  a >>= std::countr_zero(a);
  b >>= std::countr_zero(b);
  while (a != b) {
    const uint64_t t = a - b;
    const uint64_t borrow = 0 - static_cast<uint64_t>(a < b);
    b += t & borrow;
    a = (t ^ borrow) - borrow;
    a >>= std::countr_zero(a);
  }
  return a << k;
}

int ctz128(u128 x) {
  const auto lo = static_cast<uint64_t>(x);
  return lo != 0 ? std::countr_zero(lo) : 64 + std::countr_zero(static_cast<uint64_t>(x >> 64));
}

// The same on two-word values, by subtraction and shift until both fit one
// word.
u128 gcd128(u128 a, u128 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int k = ctz128(a | b);
  a >>= ctz128(a);
  b >>= ctz128(b);
  while ((a >> 64) != 0 || (b >> 64) != 0) {
    if (a > b) std::swap(a, b);
    b -= a;  // even, and zero only when a = b
    if (b == 0) return a << k;
    b >>= ctz128(b);
  }
  return u128{gcd64(static_cast<uint64_t>(a), static_cast<uint64_t>(b))} << k;
}

// a[0..n) mod s for 2^62 <= s < 2^124, two digits (62 bits) per step: the
// running remainder r < s becomes (r 2^62 + x) mod s, which scaled by 2^sh
// (d = s 2^sh normalised) is a three-word value whose top two words lie below
// d, one three-by-two remainder.
// Kept out of line: inlined into mp_gcd, the loop lost registers to the rest
// of it and ran 5 % slower.
[[gnu::noinline]] u128 remainder_by_two_words(const mp_digit* a, uint32_t n, u128 s) {
  const auto hi = static_cast<uint64_t>(s >> 64);
  const int sh = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(s));
  const two_word_reciprocal div(s << sh);
  u128 r = 0;  // scaled by 2^sh
  uint32_t i = n;
  if (i % 2 != 0) {
    --i;
    r = u128{a[i]} << sh;  // one digit is below s
  }
  while (i != 0) {
    i -= 2;
    const u128 x = (u128{(uint64_t{a[i + 1]} << DIGIT_BIT) | a[i]}) << sh;  // below 2^127
    // <u2, u1, u0> = r 2^62 + x
    const u128 top = r >> (64 - kPairBits);
    uint64_t u0 = static_cast<uint64_t>(r) << kPairBits;
    const u128 low = u128{u0} + static_cast<uint64_t>(x);
    u0 = static_cast<uint64_t>(low);
    const u128 mid = (top & ~uint64_t{0}) + (x >> 64) + (low >> 64);
    const uint64_t u1 = static_cast<uint64_t>(mid);
    const uint64_t u2 = static_cast<uint64_t>(top >> 64) + static_cast<uint64_t>(mid >> 64);
    r = div.rem(u2, u1, u0);
  }
  return r >> sh;
}

// Operands of at most this many digits (124 bits) are taken as a value of two
// words, the widest that gcd_with_small takes.
constexpr uint16_t kShortDigits = 4;

// The magnitude of x, which has at most kShortDigits digits.
u128 small_magnitude(const mp_int& x) {
  u128 v = 0;
  for (uint32_t i = x.used; i-- > 0;) v = (v << DIGIT_BIT) | x.pdigits[i];
  return v;
}

// gcd(|l|, s) for 0 < s < 2^124 given as the value of an operand of at most
// four digits: one remainder straight from l's digits, then a word-sized gcd.
u128 gcd_with_small(const mp_int& l, u128 s) {
  if (s == 1) return 1;
  if ((s >> kPairBits) == 0) {  // the divisors that s_mp_mod_word takes
    const auto w = static_cast<uint64_t>(s);
    return gcd64(w, s_mp_mod_word(l.pdigits, l.used, w));
  }
  return gcd128(s, remainder_by_two_words(l.pdigits, l.used, s));
}

// c := g for a g below 2^124, never negative.
void set_small_result(mp_int& c, u128 g) {
  if (g <= MP_DIGIT_MASK) {
    mp_set(c, static_cast<mp_digit>(g));
    return;
  }
  uint16_t n = 0;
  mp_digit d[(128 + DIGIT_BIT - 1) / DIGIT_BIT];  // enough for any 128-bit value
  for (; g != 0; g >>= DIGIT_BIT) d[n++] = static_cast<mp_digit>(g) & MP_DIGIT_MASK;
  mp_zero(c);
  mp_grow(c, n);
  if (mp_failed()) return;
  for (uint16_t i = 0; i < n; ++i) c.pdigits[i] = d[i];
  c.used = n;
}

// When u is at least two digits longer than v, one remainder brings it below
// v at once, where the binary loop would need a pass per bit of difference;
// u is made the larger first. Returns true when that settled the gcd, which
// is then in c, or the remainder failed.
bool shorten_by_remainder(mp_int& u, mp_int& v, mp_int& c) {
  if (u.used < v.used || (u.used == v.used && mp_cmp_mag(u, v) < 0)) mp_exch(u, v);
  if (u.used <= v.used + 1) return false;
  mp_mod(u, v, u);
  if (mp_failed()) return true;
  if (mp_iszero(u)) {
    mp_exch(c, v);  // the caller's guard releases c's former array
    return true;
  }
  int32_t x;
  if (mp_is_longint(u, x)) {
    gcd_with_int(v, x, c);
    return true;
  }
  return false;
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

}  // namespace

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
  // One operand of at most four digits: its value is a machine word or two,
  // and the other one is only read for one remainder.
  if (mp_gcd_use_mod && (a.used <= kShortDigits || b.used <= kShortDigits)) {
    const bool a_short = a.used <= b.used;
    const mp_int& s = a_short ? a : b;
    const mp_int& l = a_short ? b : a;
    set_small_result(c, gcd_with_small(l, small_magnitude(s)));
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
  if (mp_gcd_use_mod && shorten_by_remainder(u, v, c)) return;
  const int32_t k = binary_loop(u, v);
  mp_shl(u, k, c);
}
