// The GMP side of the checks, shared by the tests and the fuzzer: a scoped
// GMP integer, an mp_int's value in GMP and GMP's text of a value, with the
// helpers on records alone (record_util.h). No test framework here, so that
// the fuzzer can include it too.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>

#include "mp/mp_base.h"
#include "record_util.h"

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

}  // namespace mpt
