// Shifts by whole digits: multiplication and truncating division by powers
// of 2^31. The sign stays with the value.
#include <cstring>

#include "mp_internal.h"

void mp_lshd(mp_int& a, int32_t cnt) {
  if (mp_failed()) return;
  if (cnt <= 0 || a.used == 0) return;
  const int64_t n = int64_t{a.used} + cnt;
  if (n > MP_MAXDIGITS) throw MPXMaxDigits("mp_lshd");
  if (a.alloc < n) {
    mp_grow(a, static_cast<uint16_t>(n));
    if (mp_failed()) return;
  }
  std::memmove(a.pdigits + cnt, a.pdigits, size_t{a.used} * sizeof(mp_digit));
  std::memset(a.pdigits, 0, size_t(cnt) * sizeof(mp_digit));
  a.used = static_cast<uint16_t>(n);
}

void mp_lshd2(const mp_int& a, int32_t cnt, mp_int& b) {
  if (mp_failed()) return;
  if (cnt <= 0 || a.used == 0) {
    mp_copy(a, b);
    return;
  }
  const int64_t n = int64_t{a.used} + cnt;
  if (n > MP_MAXDIGITS) throw MPXMaxDigits("mp_lshd2");
  const uint16_t used = a.used;  // read before b, which may be a, changes
  // The sign is written after the growth, so that a failed growth leaves b
  // as it was.
  if (b.alloc < n) {
    mp_grow(b, static_cast<uint16_t>(n));
    if (mp_failed()) return;
  } else if (n < b.used) {
    std::memset(b.pdigits + n, 0, size_t(b.used - n) * sizeof(mp_digit));
  }
  // a's array is read only after b's growth: when b is a it has moved.
  std::memmove(b.pdigits + cnt, a.pdigits, size_t{used} * sizeof(mp_digit));
  std::memset(b.pdigits, 0, size_t(cnt) * sizeof(mp_digit));
  b.used = static_cast<uint16_t>(n);
  b.sign = a.sign;
  mp_clamp(b);
}

void mp_rshd(mp_int& a, int32_t cnt) {
  if (mp_failed()) return;
  if (cnt <= 0) return;
  if (cnt >= a.used) {
    mp_zero(a);
    return;
  }
  const uint32_t keep = a.used - static_cast<uint32_t>(cnt);
  std::memmove(a.pdigits, a.pdigits + cnt, size_t{keep} * sizeof(mp_digit));
  std::memset(a.pdigits + keep, 0, size_t(cnt) * sizeof(mp_digit));
  a.used = static_cast<uint16_t>(keep);
}
