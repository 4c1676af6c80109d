// One Bernoulli number by residues modulo many word primes.
//
// For even n >= 2 the denominator D(n) is the product of the primes q with
// q - 1 | n (von Staudt and Clausen), and the numerator N = D(n) B(n) is an
// integer of known size: |B(n)| = 2 n! zeta(n) / (2 pi)^n. For every prime p
// with p - 1 not dividing n, B(n) has a residue mod p, which a sum over the
// group of units mod p gives in O(p) word steps without any long number
// (bernoulli_modular.cpp). The numerator follows from enough such residues,
// the product of the primes above 2 |N|, by the Chinese remainder theorem
// along a product tree, taken as the residue of least absolute value.
//
// Every value is checked before it is returned: its residues modulo a few
// primes above 2^16 that did not build it (at least 64 bits together; each by
// an independent form of the sum), its size against the bound, its sign, and
// that it is prime to D(n). A value that fails raises internal_error
// (tangent_table.h); it can only come from a fault in the arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mp/integer.h"
#include "mp/mp_base.h"
#include "tangent_table.h"

namespace bz {

// The largest index the modular method accepts, the same as the zeta method's:
// the product of the primes stays below the library's digit limit.
inline constexpr int32_t modular_max_upper = 82618;

// B(n) = numerator / denominator in lowest terms, denominator > 0.
struct modular_value {
  mp::integer numerator;
  mp::integer denominator;
};

// How the numerator is found:
//  - residues: from its residues alone, independently of any real number;
//  - hybrid: its leading bits from a value of 2 D n! zeta(n) / (2 pi)^n to a
//    few times n bits (zeta(n) from its first terms; long_real.h, with a proven
//    error bound), the rest from residues modulo primes whose product covers
//    only that error: far fewer primes for a large n.
enum class modular_form { residues, hybrid };

// B(n) for 2 <= n <= modular_max_upper (an odd n gives 0/1), the residues
// computed on `threads` threads (at least 1; any number gives the same value).
// Raises internal_error when a check fails, std::invalid_argument for an index
// outside the range, and passes a library error through.
modular_value bernoulli_modular(int32_t n, int32_t threads, modular_form form = modular_form::residues);

// ---- The parts, for tests and benchmarks -------------------------------------------

// B(n) mod p for even n >= 2 and a prime 5 <= p < 2^31 with p - 1 not dividing
// n. The fast form runs over the binary expansions of x / p by tables, 128
// terms per step; where it does not apply (p >= 2^21, or 2^n = 1 mod p) it
// takes the plain form, the sum over the powers of a primitive root, one term
// per step.
uint32_t bernoulli_residue(int32_t n, uint32_t p);
uint32_t bernoulli_residue_plain(int32_t n, uint32_t p);

// The primes that build the numerator of B(n): the smallest primes from 5 on
// with p - 1 not dividing n whose product exceeds 2^(numerator_bound(n) + 1),
// or 2^bits when bits is given.
std::vector<uint32_t> modular_primes(int32_t n);
std::vector<uint32_t> modular_primes(int32_t n, int32_t bits);

// The hybrid form's plan for B(n): the bits of the real value (its precision)
// and the bits the primes' product must exceed. A form of residues alone
// where the real value would not pay (small n).
struct hybrid_plan {
  int32_t precision = 0;   // 0: residues alone
  int32_t last_term = 0;   // zeta(n) from the terms j^-n for j <= last_term
  int32_t prime_bits = 0;  // the primes' product exceeds 2^prime_bits
};
hybrid_plan plan_hybrid(int32_t n);

// An upper bound on the bit length of the numerator of B(n), even n >= 2.
int32_t numerator_bound(int32_t n);

// The x with x = residues[i] mod primes[i] for every i and |x| <= M / 2, M the
// product of the primes (distinct primes below 2^31, residues below them),
// along a product tree whose levels run on `threads` threads. M in *modulus
// when given.
mp::integer crt_symmetric(const std::vector<uint32_t>& primes, const std::vector<uint32_t>& residues,
                          int32_t threads = 1, mp::integer* modulus = nullptr);

// The prime of the text check, 2^61 - 1.
inline constexpr uint64_t text_check_prime = (uint64_t{1} << 61) - 1;

// The value modulo text_check_prime of the integer a decimal text writes: an
// optional "-", then digits, blanks between them skipped (so the grouped text
// of the report serves as well). Horner's rule over the digits, eight at a
// time where eight digits follow each other.
// Raises std::invalid_argument for any other character or a text without digits.
uint64_t decimal_text_mod(std::string_view text);

// Checks that a written decimal text (as decimal_text_mod reads it) is the
// text of value, modulo text_check_prime; cost linear in the text. Raises
// internal_error naming B(n) when it is not.
void check_decimal_text(int32_t n, std::string_view text, const mp_int& value);

// The decimal text of value (mp_decimal), checked by check_decimal_text: how
// every method writes the numerators and denominators of B(n), so that a
// fault in the conversion is caught before it is written.
std::string checked_decimal(int32_t n, const mp_int& value);

// For tests: when set, called with every text checked_decimal makes before it
// is checked; a test alters it there to stand for a fault in the conversion.
extern void (*decimal_text_hook)(int32_t n, std::string& text);

// Checks N(n) = D(n) B(n), however it was found, modulo the first four primes
// q >= at_least with q - 1 not dividing n (more than 64 bits together for
// at_least > 2^16), each residue by the plain form of the sum. Raises
// internal_error naming B(n) when one differs.
void check_numerator_by_residues(int32_t n, const mp_int& numerator, uint32_t at_least);

// For tests: when set, called with every residue of the numerator mod p before
// the reconstruction uses it; a test alters it there to stand for a fault.
extern void (*modular_residue_hook)(int32_t n, uint32_t p, uint32_t& residue);

}  // namespace bz
