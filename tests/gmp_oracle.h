// The GMP side of the checks, shared by the tests and the fuzzer: a scoped
// GMP integer, an mp_int's value in GMP, GMP's text of a value, the record's
// invariants, and a scope that restores the text flags. No test framework
// here, so that the fuzzer can include it too.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>

#include "mp/mp_base.h"

namespace mpt {

// A GMP integer released at the end of its scope.
struct Z {
  mpz_t z;
  Z() { mpz_init(z); }
  explicit Z(const char* dec) { mpz_init_set_str(z, dec, 10); }
  Z(const Z& o) { mpz_init_set(z, o.z); }
  Z& operator=(const Z&) = delete;
  ~Z() { mpz_clear(z); }
  operator mpz_ptr() { return z; }
  operator mpz_srcptr() const { return z; }
};

// z := the value of x (31-bit digits: one nail bit per 32-bit word).
inline void to_mpz(const mp_int& x, mpz_ptr z) {
  mpz_import(z, x.used, -1, sizeof(mp_digit), 0, 1, x.pdigits);
  if (x.sign == 1) mpz_neg(z, z);
}

// GMP's text of z in the given base; a negative base asks for upper-case
// letters.
inline std::string gmp_text(mpz_srcptr z, int base) {
  char* s = mpz_get_str(nullptr, base, z);
  std::string r(s);
  void (*freefunc)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(s, r.size() + 1);
  return r;
}

inline std::string gmp_text(const mp_int& x, int base) {
  Z z;
  to_mpz(x, z);
  return gmp_text(z, base);
}

// Empty string when x keeps every invariant of the record, else what is wrong.
inline std::string invariant_violation(const mp_int& x) {
  if (x.magic != MP_MAGIC) return "magic";
  if (x.pdigits == nullptr) return "no digit array";
  if (x.used > x.alloc) return "used > alloc";
  if (x.sign > 1) return "sign not 0 or 1";
  for (uint32_t i = 0; i < x.alloc; ++i)
    if (x.pdigits[i] > MP_DIGIT_MASK) return "digit " + std::to_string(i) + " has bit 31 set";
  if (x.used > 0 && x.pdigits[x.used - 1] == 0) return "not clamped";
  if (x.used == 0 && x.sign != 0) return "negative zero";
  for (uint32_t i = x.used; i < x.alloc; ++i)
    if (x.pdigits[i] != 0) return "digit " + std::to_string(i) + " above used is not zero";
  return "";
}

// Restores mp_uppercase and mp_show_plus at the end of a scope, however it
// ends.
struct text_flag_scope {
  bool upper = mp_uppercase, plus = mp_show_plus;
  text_flag_scope() = default;
  text_flag_scope(const text_flag_scope&) = delete;
  text_flag_scope& operator=(const text_flag_scope&) = delete;
  ~text_flag_scope() {
    mp_uppercase = upper;
    mp_show_plus = plus;
  }
};

}  // namespace mpt
