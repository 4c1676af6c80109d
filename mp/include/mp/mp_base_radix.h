// Part of mp_base; included by mp/mp_base.h.
//
// Conversion to text in any radix from 2 to 36. Texts are byte strings of
// ASCII characters: an optional sign ("-" before negative values, "+" before
// non-negative ones when asked), then the digits without leading zeros.
#pragma once

#include <string>

#include "mp/mp_base.h"

// The digit of value v is character v; conversions take the upper-case
// alphabet when mp_uppercase is set. (36 characters and a terminating zero.)
inline constexpr char mp_lower_digits[37] = "0123456789abcdefghijklmnopqrstuvwxyz";
inline constexpr char mp_upper_digits[37] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Radix digits per bit, ln 2 / ln r rounded to the nearest double, indexed by
// the radix 3..36 (entries 0..2 are unused).
extern const double mp_digits_per_bit[37];

// The text of a in radix 10: mp_radix_str(a, 10).
std::string mp_decimal(const mp_int& a);
// mp_radix_astr(a, radix, mp_show_plus).
std::string mp_radix_str(const mp_int& a, uint16_t radix);
// The text of a in the given radix, with "+" before a non-negative value when
// plus is set. Empty while mp_error is set.
std::string mp_radix_astr(const mp_int& a, uint16_t radix, bool plus);
// An upper bound of the characters the text of a needs, counting a sign
// (negative a or mp_show_plus) and one terminating zero byte. 0 while mp_error
// is set.
int32_t mp_radix_size(const mp_int& a, uint16_t radix);

// The chunked writer: writes the text of a and a terminating zero byte at
// cursor, into a buffer of which maxlen characters (the zero byte included)
// are free. Both are advanced past the text (the cursor ends on the zero
// byte). When the buffer is too small for every digit, the sign and the
// lowest-order digits that fit are written.
void s_mp_toradix_n(const mp_int& a, uint16_t radix, bool plus, uint16_t& maxlen, char*& cursor);
// Reverses the first len characters of buf in place.
void s_mp_reverse(char* buf, uint16_t len);

// The state of one divide-and-conquer conversion, shared by the recursive
// steps that one mp_radix_astr call starts.
struct mp_radix_state {
  std::string text;      // sized once, never grown
  size_t pos = 0;        // index of the next character in text
  uint16_t radix = 10;
  mp_digit radix2 = 100;  // radix * radix
  bool started = false;   // a non-zero digit has been written
  const char* alphabet = mp_lower_digits;
  mp_int pw[20] = {};  // pw[j] = radix^(2^j)
};
// Appends the digits of x (0 <= x < pw[level]^2): exactly 2^(level+1) digits
// once st.started is set, without leading zeros before that.
void s_mp_toradix_rec(mp_radix_state& st, const mp_int& x, int32_t level);
// Appends count zero digits (none for count <= 0).
void s_mp_put_zeros(mp_radix_state& st, int32_t count);
