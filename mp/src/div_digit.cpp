// Division by a single digit, by a 16-bit word, and the remainder by a signed
// 32-bit integer.
//
// The digit loops run from the top digit down with a 64-bit running remainder
// w. Before each step w < b, so w * 2^31 + digit < b * 2^31 < 2^63 and the
// quotient digit (w * 2^31 + digit) div b is below 2^31: it is a valid digit
// and needs no carry handling.
#include <bit>

#include "mp_internal.h"

namespace {

// q[i] := the quotient digits of a[0..n-1] by b (q may be a); returns the
// remainder.
uint64_t divide_digits(const mp_digit* a, uint32_t n, uint64_t b, mp_digit* q) {
  const digit_divisor div(b);
  uint64_t w = 0;
  for (uint32_t i = n; i-- > 0;) q[i] = static_cast<mp_digit>(div.divrem((w << DIGIT_BIT) | a[i], w));
  return w;
}

// a[0..n) mod m for 2 <= m <= 2^31, building no quotient. Four digits are
// taken per step: with p_j = 2^(31 j) mod m, the running remainder w < m
// becomes (w p4 + a[i+3] p3 + a[i+2] p2 + a[i+1] p1 + a[i]) mod m. Every
// factor is at most 2^31 - 1, so the sum stays below 4 (2^31 - 1)^2 + 2^31
// < 2^64, and one reduction serves four digits: the chain of dependent
// steps is a quarter as long.
uint64_t remainder_digits(const mp_digit* a, uint32_t n, uint64_t m) {
  const digit_divisor div(m);
  uint64_t w = 0;
  uint32_t i = n;
  for (; i % 4 != 0; --i) div.divrem((w << DIGIT_BIT) | a[i - 1], w);
  if (i == 0) return w;
  uint64_t p1, p2, p3, p4;
  div.divrem(uint64_t{1} << DIGIT_BIT, p1);
  div.divrem(p1 * p1, p2);
  div.divrem(p2 * p1, p3);
  div.divrem(p3 * p1, p4);
  for (; i > 0; i -= 4) div.divrem(w * p4 + a[i - 1] * p3 + a[i - 2] * p2 + a[i - 3] * p1 + a[i - 4], w);
  return w;
}

// The general path shared by the digit and the word division: the quotient is
// built in a temporary and exchanged into q, so that q may be a.
uint64_t divide_general(const mp_int& a, uint64_t b, mp_int* q) {
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init_size(t, a.used);
  if (mp_failed()) return 0;
  t.used = a.used;
  t.sign = a.sign;
  const uint64_t w = divide_digits(a.pdigits, a.used, b, t.pdigits);
  if (q != nullptr) {
    mp_clamp(t);
    mp_exch(t, *q);
  }
  return w;
}

}  // namespace

bool is_pow2_word(uint16_t w, int32_t& k) {
  if (w == 0 || (w & (w - 1)) != 0) return false;
  k = std::countr_zero(static_cast<uint32_t>(w));
  return true;
}

void s_mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r) {
  if (b == 0) throw MPXRange("s_mp_div_d: b=0");
  if (b == 1 || a.used == 0) {
    r = 0;
    if (q != nullptr) mp_copy(a, *q);
    return;
  }
  int32_t k;
  if (is_pow2_digit(static_cast<int32_t>(b), k)) {
    r = a.pdigits[0] & (b - 1);
    if (q != nullptr) mp_shr(a, k, *q);
    return;
  }
  if (mp_failed()) return;  // the temporary below would not be made
  const uint64_t w = divide_general(a, b, q);
  if (mp_failed()) return;
  r = static_cast<mp_digit>(w);
}

void mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r) {
  if (mp_failed()) return;
  s_mp_div_d(a, b, q, r);
}

void mp_div_w(const mp_int& a, uint16_t b, mp_int* q, uint16_t& r) {
  if (mp_failed()) return;
  if (b == 0) throw MPXRange("mp_div_w: b=0");
  if (b == 1 || a.used == 0) {
    r = 0;
    if (q != nullptr) mp_copy(a, *q);
    return;
  }
  int32_t k;
  if (is_pow2_word(b, k)) {
    r = static_cast<uint16_t>(a.pdigits[0] & 0xFFFFu & (b - 1u));
    if (q != nullptr) mp_shr(a, k, *q);
    return;
  }
  const uint64_t w = divide_general(a, b, q);
  if (mp_failed()) return;
  r = static_cast<uint16_t>(w);
}

void mp_mod_int(const mp_int& a, int32_t b, int32_t& r) {
  if (mp_failed()) return;
  // |b| as unsigned, so that b = -2^31 gives m = 2^31.
  const uint32_t m = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  if (m == 0) throw MPXRange("mp_mod_int: b=0");
  if (m == 1 || a.used == 0) {
    r = 0;
    return;
  }
  uint32_t u;
  int32_t v;
  if ((m & (m - 1)) == 0) {
    u = a.pdigits[0] & (m - 1);
  } else if (mp_is_longint(a, v)) {
    u = (v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v)) % m;
  } else {
    u = static_cast<uint32_t>(remainder_digits(a.pdigits, a.used, m));
  }
  // Turn the remainder of the magnitudes into the floored one: give it the
  // sign of a, then move it into the range of b's sign. |u| < |b| <= 2^31, so
  // the 64-bit sum always fits 32 bits.
  int64_t s = u;
  if (s != 0) {
    if (a.sign == 1) s = -s;
    if ((s < 0) != (b < 0)) s += b;
  }
  r = static_cast<int32_t>(s);
}
