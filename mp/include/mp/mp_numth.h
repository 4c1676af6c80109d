// mp_numth: greatest common divisors and binomial coefficients.
#pragma once

#include <cstdint>

#include "mp/mp_base.h"

// ---- Greatest common divisor ----------------------------------------------------

// Lets mp_gcd reduce an operand that is at least two digits longer than the
// other by one remainder before the binary loop. True after start-up.
extern bool mp_gcd_use_mod;

// Operands of at least this many digits each, after that remainder, go to
// Lehmer's method (a quotient sequence from the leading words, applied as a
// matrix to both operands) instead of the binary loop; it runs only where
// mp_gcd_use_mod lets mp_gcd divide. 0, the start-up value, means never;
// mp_set_tuned_cutoffs sets the value measured best. Same results either way.
extern uint16_t mp_gcd_lehmer_cutoff;
// Operands of at least this many digits each are first reduced by the
// half-gcd (the leading halves reduced recursively, the matrices applied by
// the product engine) to below it, then finished as above; it runs only where
// mp_gcd_use_mod lets mp_gcd divide. mp_never (mp_types.h), the start-up
// value, means never; mp_set_tuned_cutoffs sets the value measured best.
// Same results either way.
extern uint16_t mp_gcd_hgcd_cutoff;

// c := gcd(|a|, |b|), never negative; 0 when both are zero. c may be a or b.
void mp_gcd(const mp_int& a, const mp_int& b, mp_int& c);
// The number of trailing zero bits of |a|; 0 for zero.
int32_t mp_cnt_lsb(const mp_int& a);
// gcd(a, b) of unsigned 32-bit values; gcd32u(x, 0) = x.
uint32_t gcd32u(uint32_t a, uint32_t b);
// gcd32u(|a|, |b|) with the magnitudes taken as unsigned, so -2^31 counts as
// 2^31 (and gcd32(-2^31, 0) = 2^31 is representable).
uint32_t gcd32(int32_t a, int32_t b);

// ---- Binomial coefficients ---------------------------------------------------------

// (The running product for small k, s_mp_binomial_small, is among the cores
// of mp/mp_cores.h.)
// c := C(n, k) for all signed 32-bit n and k, extended to negative arguments:
// C(n, k) = (-1)^k C(k - n - 1, k) for n < 0 <= k, and
// C(n, k) = (-1)^(n-k) C(-k - 1, n - k) for k <= n < 0; 0 otherwise outside
// 0 <= k <= n.
void mp_binomial(int32_t n, int32_t k, mp_int& c);
// The exponent of the prime p in C(n, k) for 0 <= k <= n: the number of
// borrows when k is subtracted from n in base p. 0 for p < 2.
int32_t binom_prime_exponent(int32_t p, int32_t n, int32_t k);
// The number of one bits of x.
int32_t popcount32(uint32_t x);

// ---- Start-up -------------------------------------------------------------------------

// mp_gcd_use_mod := true, mp_gcd_lehmer_cutoff := 0 (never), mp_gcd_hgcd_cutoff
// := mp_never
void mp_numth_startup();
