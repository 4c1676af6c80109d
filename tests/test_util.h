// Shared test helpers: those on records alone (record_util.h), and converting
// to and from GMP (the independent oracle, see gmp_oracle.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gmp_oracle.h"
#include "mp/mp_base.h"
#include "mp/mp_cores.h"
#include "record_util.h"

namespace mpt {

// x := the value of z.
inline void from_mpz(mpz_srcptr z, mp_int& x) {
  const size_t bits = mpz_sizeinbase(z, 2);
  std::vector<mp_digit> d((bits + 30) / 31 + 1, 0);
  size_t count = 0;
  mpz_export(d.data(), &count, -1, sizeof(mp_digit), 0, 1, z);
  d.resize(count);
  set_digits(x, d, mpz_sgn(z) < 0);
}

inline std::string to_dec(mpz_srcptr z) { return gmp_text(z, 10); }

inline std::string to_dec(const mp_int& x) {
  Z z;
  to_mpz(x, z);
  return to_dec(z.z);
}

inline void set_dec(mp_int& x, const char* dec) {
  Z z(dec);
  from_mpz(z, x);
}

}  // namespace mpt
