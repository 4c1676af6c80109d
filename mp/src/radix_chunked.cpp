// The chunked conversion to text. One division by d = radix^e, the largest
// power of the radix that fits one digit, takes e radix digits off the number
// at once (nine decimal digits per division); for the power-of-two radices the
// chunk is a mask and a shift. The digits come out least significant first and
// are reversed at the end. Every chunk but the top one is written with all its
// e digits, zeros included; the top one without leading zeros.
#include "mp_internal.h"
#include "radix_internal.h"

void s_mp_toradix_n(const mp_int& a, uint16_t radix, bool plus, uint16_t& maxlen, char*& cursor) {
  if (mp_failed()) return;
  const uint16_t m = a.sign == 1 || plus ? 3 : 2;
  if (radix < 2 || radix > 36 || maxlen < m)
    throw MPXRange("s_mp_toradix_n: radix out of range or maxlen too small");
  if (a.used == 0) {
    char* p = cursor;
    if (plus) *p++ = '+';
    *p++ = '0';
    *p = '\0';
    cursor = p;
    return;
  }

  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  mp_abs(a, t);
  if (mp_failed()) return;

  // m above guarantees room for the sign, one digit and the zero byte.
  if (a.sign == 1) {
    *cursor++ = '-';
    --maxlen;
  } else if (plus) {
    *cursor++ = '+';
    --maxlen;
  }

  const char* alphabet = mp_uppercase ? mp_upper_digits : mp_lower_digits;
  const int32_t e = mp_radix_exp[radix];
  const mp_digit d = static_cast<mp_digit>(mp_radix_pow[radix]);
  char* const start = cursor;
  uint16_t count = 0;
  int32_t s = 0;
  const bool pow2 = is_pow2_digit(static_cast<int32_t>(d), s);

  while (!mp_failed() && t.used != 0 && maxlen > 1) {
    mp_digit w;
    if (pow2) {
      w = t.pdigits[0] & (d - 1);
      mp_shr(t, s, t);
    } else {
      s_mp_div_d(t, d, &t, w);
    }
    const bool last = t.used == 0;
    for (int32_t k = 0; k < e; ++k) {
      *cursor++ = alphabet[w % radix];
      w /= radix;
      ++count;
      --maxlen;
      if ((last && w == 0) || maxlen <= 1) break;
    }
  }
  if (mp_failed()) return;
  s_mp_reverse(start, count);
  *cursor = '\0';
}
