// Assignment from machine integers, reading back, comparison, signs and sizes.
#include <bit>

#include "mp_internal.h"

// A d with only bit 31 set masks to 0 and leaves a at zero, before the array is checked.
void mp_set(mp_int& a, mp_digit d) {
  mp_zero(a);
  d &= MP_DIGIT_MASK;
  if (d == 0) return;
  if (mp_failed()) return;
  if (a.pdigits == nullptr || a.alloc == 0) throw MPXNotInit("mp_set");
  a.used = 1;
  a.pdigits[0] = d;
}

void mp_set1(mp_int& a) {
  mp_zero(a);
  if (mp_failed()) return;
  if (a.pdigits == nullptr || a.alloc == 0) throw MPXNotInit("mp_set1");
  a.used = 1;
  a.pdigits[0] = 1;
}

void mp_set_int(mp_int& a, int32_t v) {
  if (mp_failed()) return;
  if (v == 0) {
    mp_zero(a);
    return;
  }
  const bool negative = v < 0;
  // Negated as unsigned, since -v would overflow for v = -2^31; that v gives m = 0x80000000.
  const uint32_t m = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (m < 0x80000000u) {
    mp_set(a, m);
  } else {
    // Only v = -2^31: the magnitude 2^31 needs the two digits (0, 1).
    mp_set(a, 1);
    mp_lshd(a, 1);
    a.pdigits[0] = m & MP_DIGIT_MASK;
  }
  // Set last, because mp_set starts from mp_zero; v is non-zero here, so zero never gets a sign.
  if (negative) a.sign = 1;
}

void mp_init_set_int(mp_int& a, int32_t v) {
  if (mp_failed()) return;
  mp_init(a);
  if (mp_failed()) return;
  mp_set_int(a, v);
  if (mp_failed()) mp_clear(a);
}

void mp_2expt(mp_int& a, int32_t n) {
  mp_zero(a);
  mp_setbit(a, n);
}

// Sets bit n of the magnitude and leaves the sign alone. With 31-bit digits, n = 64 gives digit i
// = 2 and bit b = 2.
void mp_setbit(mp_int& a, int32_t n) {
  if (mp_failed()) return;
  if (n < 0 || n > MP_MAXBIT) throw MPXRange("mp_setbit: (n<0) or (n>MP_MAXBIT)");
  const uint32_t i = static_cast<uint32_t>(n) / DIGIT_BIT;
  const uint32_t b = static_cast<uint32_t>(n) % DIGIT_BIT;
  if (i >= a.used) {
    // i + 1 is at most MP_MAXDIGITS + 1 = 32641, which fits 16 bits, so
    // mp_grow sees the true request and refuses it.
    mp_grow(a, static_cast<uint16_t>(i + 1));
    if (mp_failed()) return;
    a.used = static_cast<uint16_t>(i + 1);  // digits in between are zero (invariant 5)
  }
  // After an extension this bit also makes the new top digit non-zero, so a stays clamped.
  a.pdigits[i] |= mp_digit{1} << b;
}

// Only the lowest digit is read, so a magnitude of 2^31 or more loses its upper part;
// mp_is_longint tells the cases apart.
int32_t mp_get_int(const mp_int& a) {
  if (mp_failed() || a.used == 0) return 0;
  const int32_t v = static_cast<int32_t>(a.pdigits[0]);
  return a.sign == 1 ? -v : v;
}

bool mp_is_longint(const mp_int& a, int32_t& v) {
  if (a.used == 0) {
    v = 0;
    return true;
  }
  if (a.used == 1) {
    const int32_t d = static_cast<int32_t>(a.pdigits[0]);
    v = a.sign == 1 ? -d : d;
    return true;
  }
  return false;
}

// False also means an error state or an unusable record, so it does not prove a non-zero value.
bool mp_iszero(const mp_int& a) {
  return !mp_failed() && a.magic == MP_MAGIC && a.pdigits != nullptr && a.used == 0;
}

int32_t mp_cmp_mag(const mp_int& a, const mp_int& b) {
  if (mp_failed()) return 0;
  // The longer number is larger only because top digits are non-zero. The 0 returned above in the
  // error state looks like equality.
  if (a.used != b.used) return a.used > b.used ? 1 : -1;
  for (int i = a.used - 1; i >= 0; --i) {
    if (a.pdigits[i] != b.pdigits[i]) return a.pdigits[i] > b.pdigits[i] ? 1 : -1;
  }
  return 0;
}

int32_t mp_cmp(const mp_int& a, const mp_int& b) {
  if (mp_failed()) return 0;
  if (a.sign != b.sign) return a.sign == 1 ? -1 : 1;
  // Swapped, as the larger magnitude is the smaller number: -5 against -3 compares 3 with 5 and
  // gives -1.
  if (a.sign == 1) return mp_cmp_mag(b, a);
  return mp_cmp_mag(a, b);
}

void mp_abs(const mp_int& a, mp_int& b) {
  mp_copy(a, b);
  if (!mp_failed()) b.sign = 0;
}

void mp_chs(const mp_int& a, mp_int& b) {
  const uint16_t sign = a.sign;  // read before the copy: b may be a
  mp_copy(a, b);
  if (!mp_failed() && b.used > 0) b.sign = sign ^ 1;
}

void mp_chs_inplace(mp_int& a) {
  if (mp_failed() || a.magic != MP_MAGIC) return;
  a.sign = a.used > 0 ? a.sign ^ 1 : 0;
}

int32_t bitsize32(uint32_t x) { return static_cast<int32_t>(std::bit_width(x)); }

int32_t mp_bitsize(const mp_int& a) {
  if (mp_failed() || a.used == 0) return 0;
  // 2^31 has digits (0, 1), so this gives 31 * 1 + 1 = 32.
  return DIGIT_BIT * (a.used - 1) + bitsize32(a.pdigits[a.used - 1]);
}

bool is_pow2_digit(int32_t d, int32_t& k) {
  // Clearing the lowest one bit leaves 0 only for a power of two: 8 & 7 = 0, then k = 3. On false,
  // k is untouched.
  if (d <= 0 || (d & (d - 1)) != 0) return false;
  k = std::countr_zero(static_cast<uint32_t>(d));
  return true;
}
