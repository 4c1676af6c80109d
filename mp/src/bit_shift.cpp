// Shifts by bits, doubling and halving in place, and remainders modulo powers
// of two. Shifts act on the magnitude; the sign stays with the value, so a
// right shift truncates toward zero.
#include <cstring>

#include "digit_vector.h"
#include "mp_internal.h"

void mp_shl(const mp_int& a, int32_t n, mp_int& b) {
  mp_copy(a, b);
  if (mp_failed()) return;
  if (b.used == 0 || n <= 0) return;
  if (n > MP_MAXBIT) throw MPXRange("mp_shl: b>MP_MAXBIT");
  const int32_t q = n / DIGIT_BIT;
  const int32_t r = n % DIGIT_BIT;
  // Reserve the digit that the bit shift may carry into.
  const int64_t need = int64_t{b.used} + q + 1;
  if (b.alloc < need) {
    if (need > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
    mp_grow(b, static_cast<uint16_t>(need));
    if (mp_failed()) return;
  }
  if (q > 0) {
    mp_lshd(b, q);
    if (mp_failed()) return;
  }
  if (r != 0 && q < b.used) {
    // The digits below q are zero and stay so.
    mp_digit* p = b.pdigits + q;
    const mp_digit carry = mp_internal::digit::shl(p, p, b.used - static_cast<uint32_t>(q), r);
    if (carry != 0) b.pdigits[b.used++] = carry;
  }
  mp_clamp(b);
}

void mp_shr(const mp_int& a, int32_t n, mp_int& b) {
  if (mp_failed()) return;
  if (n <= 0 || a.used == 0) {
    mp_copy(a, b);
    return;
  }
  if (n > MP_MAXBIT) {
    mp_zero(b);
    return;
  }
  mp_copy(a, b);
  if (mp_failed()) return;
  if (n >= DIGIT_BIT) mp_rshd(b, n / DIGIT_BIT);
  const int32_t r = n % DIGIT_BIT;
  if (r != 0 && b.used != 0) mp_internal::digit::shr(b.pdigits, b.pdigits, b.used, r);
  mp_clamp(b);
}

void mp_shl1(mp_int& a) {
  if (mp_failed()) return;
  if (a.used == 0) return;
  // Only a top digit with its highest bit set carries into a new digit.
  constexpr mp_digit kHighestBit = mp_digit{1} << (DIGIT_BIT - 1);
  if (a.alloc < a.used + 1 && a.pdigits[a.used - 1] >= kHighestBit) {
    mp_grow(a, static_cast<uint16_t>(a.used + 1));
    if (mp_failed()) return;
  }
  if (mp_internal::digit::shl(a.pdigits, a.pdigits, a.used, 1) != 0) a.pdigits[a.used++] = 1;
}

void mp_shr1(mp_int& a) {
  if (mp_failed()) return;
  if (a.used == 0) return;
  mp_internal::digit::shr(a.pdigits, a.pdigits, a.used, 1);
  mp_clamp(a);
}

void mp_mod_2d(const mp_int& a, int32_t n, mp_int& b) {
  if (n <= 0) {
    mp_zero(b);
    return;
  }
  const uint16_t aused = a.used;  // b may be a
  mp_copy(a, b);
  if (mp_failed()) return;
  if (int64_t{n} >= int64_t{DIGIT_BIT} * aused) return;
  const uint32_t q = static_cast<uint32_t>(n) / DIGIT_BIT;
  const uint32_t r = static_cast<uint32_t>(n) % DIGIT_BIT;
  b.pdigits[q] &= (mp_digit{1} << r) - 1;
  if (q + 1 < b.used) {
    std::memset(b.pdigits + q + 1, 0, size_t{b.used - q - 1} * sizeof(mp_digit));
    b.used = static_cast<uint16_t>(q + 1);
  }
  mp_clamp(b);
}

void mp_mod_2d_pos(const mp_int& a, int32_t n, mp_int& b) {
  mp_mod_2d(a, n, b);
  if (mp_failed() || b.sign == 0) return;
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  mp_2expt(t, n);
  mp_add(t, b, t);  // 2^n + b lies in 1 .. 2^n - 1
  mp_mod_2d(t, n, b);
}
