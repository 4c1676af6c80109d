// Part of mp_base; included by mp/mp_base.h.
//
// Conversion to text in any radix from 2 to 36. Texts are byte strings of
// ASCII characters: an optional sign ("-" before negative values, "+" before
// non-negative ones when asked), then the digits without leading zeros; the
// digits 10..35 are letters, upper-case when mp_uppercase is set. The cores
// (s_mp_toradix_n and the steps of the divide-and-conquer conversion) are
// declared in mp/mp_cores.h.
#pragma once

#include <string>

#include "mp/mp_base.h"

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
// Releases the powers of radices that the conversions of the calling thread
// keep for later conversions (at most a few radices, each bounded by the
// digit limit). They are also released when the thread ends; a conversion
// after this call makes them again.
void mp_radix_release_cache();
