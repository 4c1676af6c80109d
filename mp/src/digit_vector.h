// The digit-vector layer: arithmetic on bare arrays of 31-bit digits, the
// loops that every algorithm above it runs instead of its own carry and borrow
// loops. Which instructions carry them out is decided behind this header and
// nowhere above it: the primitives (digit_vector.cpp, digit_vector_w64.cpp,
// digit_schoolbook.cpp) run short vectors in plain inline loops and call the
// kernel set in force for long ones, the portable, the AVX2 or the AVX-512
// set, each in files of its own (digit_kernels.h lists them). The set is
// chosen once per process, on first use: the widest the processor has,
// capped by the environment variable MP_VECTOR_ISA ("avx2" or "scalar";
// mp_vector_level()).
//
// Common rules for every primitive:
// - A vector is a pointer and a length n, least significant digit first; each
//   digit is below 2^31 (bit 31 clear) and every digit written is too. n may
//   be 0: nothing is read or written and the carry in is returned as it came.
// - "c may be a" means that c == a exactly is allowed (in place); any other
//   overlap of an output with an input is not, unless a primitive says so.
// - A carry or borrow returned is what leaves the top digit; the result is
//   then the low n digits plus that value times 2^(31 n).
//
// add_n(c, a, b, n)        c := a + b over n digits; returns the carry, 0 or 1.
//                          c may be a or b.
// sub_n(c, a, b, n)        c := a − b modulo 2^(31 n); returns the borrow, 0 or
//                          1 (1 exactly when a < b). c may be a or b.
// add_1(c, a, n, d)        c := a + d for a digit d; returns the carry, 0 or 1
//                          (d itself for n = 0). c may be a. The carry stops
//                          early: digits above it are copied or, in place,
//                          neither read nor written.
// sub_1(c, a, n, d)        c := a − d for a digit d; returns the borrow, 0 or 1
//                          (d itself for n = 0). c may be a; the digits above
//                          the borrow as for add_1.
// mul_1(c, a, n, d, k)     c := a·d + k for a digit d and k < 2^34; returns
//                          what lies above c's n digits. c may be a.
// addmul_1(c, a, n, d)     c := c + a·d; returns the carry out, below 2^31.
//                          c and a must not overlap.
// submul_1(c, a, n, d)     c := c − a·d modulo 2^(31 n); returns the borrow b,
//                          at most d: the true difference is c − b·2^(31 n).
//                          c and a must not overlap.
// lincomb(c, a, x, b, y, n) c := x·a + y·b for digits x, y; returns the digits
//                          above c's n, below 2^33. c may be a or b.
// shl(c, a, n, z)          c := a·2^z for 0 < z < 31; returns the z bits shifted
//                          out of the top digit. c may be a.
// shr(c, a, n, z)          c := a div 2^z for 0 < z < 31; returns the z bits
//                          shifted out of the bottom digit (a mod 2^z). c may be a.
// divrem_1(q, a, n, d)     q := a div d for 2 <= d < 2^31; returns a mod d.
//                          q may be a.
// mul_schoolbook(r, a, an, b, bn, cols)
//                          r[0..cols) := the low cols digits of a·b by the
//                          schoolbook method, for an, bn > 0 and below 2^16 and
//                          cols <= an + bn; every one of the cols digits is
//                          written. r overlaps neither operand.
// sqr_schoolbook(r, a, n)  r[0..2n) := a² for 0 < n < 2^16, each cross product
//                          formed once and doubled, the squares of the digits
//                          added; every digit written. r does not overlap a.
#pragma once

#include <cstdint>

#include "mp/mp_types.h"

namespace mp_internal::digit {

mp_digit add_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n);
mp_digit sub_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n);
mp_digit add_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d);
mp_digit sub_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d);
uint64_t mul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k = 0);
mp_digit addmul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d);
mp_digit submul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d);
uint64_t lincomb(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n);
mp_digit shl(mp_digit* c, const mp_digit* a, uint32_t n, int z);
mp_digit shr(mp_digit* c, const mp_digit* a, uint32_t n, int z);
mp_digit divrem_1(mp_digit* q, const mp_digit* a, uint32_t n, mp_digit d);
void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols);
void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n);

}  // namespace mp_internal::digit

// Vectors of 64-bit words.
//
// For running products of machine words (the binomial coefficients): a pass
// that multiplies by a word costs one 64 x 64-bit product per word, a quarter
// of the digit products of the same pass on 31-bit digits. The common rules
// above hold with every element a full 64-bit word and 2^64 in place of 2^31.
// No vector kernels (the 128-bit product has no vector form); on x86-64 the
// vector sets run submul_1 as assembly on base instructions, the portable set
// the same plain loop as every other processor.
//
// w64::mul_1(c, a, n, d)     c := a·d for a word d; returns the word above c's
//                            n. c may be a.
// w64::mul_4(c, n, x)        c[0..n+4) := c[0..n)·x[0]·x[1]·x[2]·x[3] in place,
//                            for four words whose product with c fits n + 4
//                            words. One pass: each word goes through the four
//                            products in turn, so that their carry chains run
//                            side by side.
// w64::submul_1(c, a, n, d)  c := c − a·d modulo 2^(64 n); returns the borrow b,
//                            at most d: the true difference is c − b·2^(64 n).
//                            c and a must not overlap.
// w64::add_n(c, a, b, n)     c := a + b over n words; returns the carry, 0 or 1.
//                            c may be a or b.
// w64::sub_1(c, a, n, d)     c := a − d for a word d; returns the borrow, 0 or 1
//                            (d itself for n = 0). c may be a; the digits above
//                            the borrow as for sub_1.
// w64::divexact_1(q, a, n, d) q := a / d for an odd word d that divides a
//                            exactly, from the lowest word up (no division
//                            instruction). q may be a.
namespace mp_internal::digit::w64 {

uint64_t mul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d);
void mul_4(uint64_t* c, uint32_t n, const uint64_t* x);
uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d);
uint64_t add_n(uint64_t* c, const uint64_t* a, const uint64_t* b, uint32_t n);
uint64_t sub_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d);
void divexact_1(uint64_t* q, const uint64_t* a, uint32_t n, uint64_t d);

}  // namespace mp_internal::digit::w64

// The kernel of submul_1 in the set in force, for a loop that calls it once
// per word of a quotient.
namespace mp_internal::digit::w64 {
using submul_kernel = uint64_t (*)(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d);
submul_kernel submul_1_kernel();
}  // namespace mp_internal::digit::w64
