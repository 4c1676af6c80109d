// Helpers shared by the text conversion's sources; not part of the public
// interface.
#pragma once

#include <string>

#include "mp/mp_base.h"

// The divide-and-conquer conversion of a non-zero a into a text of at most n
// characters (n from the size bound); the strategy mp_radix_astr takes for
// large values in radices that are not powers of two.
std::string s_mp_radix_astr_dc(const mp_int& a, uint16_t radix, bool plus, int32_t n);
