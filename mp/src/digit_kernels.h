// The kernel sets of the digit-vector layer: one table of every kernel that
// has a form per processor, filled by exactly one of three sets, and the one
// choice among them.
//
// - The portable set (digit_kernels_portable.cpp, mul_transform_portable.cpp):
//   plain C++, on every target.
// - The AVX2 set (digit_kernels_avx2.cpp, digit_schoolbook_avx2.cpp,
//   mul_transform_avx2.cpp, div_digit_avx2.cpp), with the product of 64-bit
//   words by a word in assembly on base x86-64 instructions.
// - The AVX-512 set (digit_kernels_avx512.cpp, digit_schoolbook_avx512.cpp): its
//   own kernels where 512-bit vectors pay, the AVX2 set's elsewhere (every
//   processor with AVX-512 has AVX2).
// The x86 sets' files compile to nothing on other targets (MP_X86_VECTORS),
// where the portable set is the only one. Each x86 kernel carries its
// instruction set as a function attribute, never as a file-wide option: the
// inline helpers that such a file also emits stay plain code, whichever copy
// the linker keeps.
//
// The set in force is the widest the processor has, capped by MP_VECTOR_ISA
// (mp_vector_level()), chosen on first use and kept for the process. The primitives of digit_vector.h run short vectors in their own
// inline loops (digit_kernels_portable.h) and call through the table only for
// long ones; nothing else asks for the level. Every entry keeps the contract
// of the primitive of its name in digit_vector.h (or of mul_transform.h's
// kernels) for every length, so that a test can run each set the processor
// has on the same inputs (kernel_set_for).
//
// The methods of the vector kernels.
//
// Addition and subtraction of equal lengths. A digit-by-digit loop is bound
// by its carry: every digit waits for the one below. The vector kernels add
// a vector of digits at once and find their carries by mask arithmetic, as a
// carry-lookahead adder does. Per lane the sum s = a + b either generates a
// carry (s >= 2^31: mask G) or would pass an incoming one on (its digit is
// 2^31 − 1: mask P), never both. The lanes that receive a carry are then
// C = (P + A) xor P with A = (G << 1) | carry_in: adding A to P lets each
// incoming carry run through a stretch of P lanes, clearing them, and set the
// lane after it; the xor with P marks exactly the lanes that were reached.
// The bit above the top lane of P + A is the carry out of the vector.
// Subtraction is the same with borrows: a lane generates one when a < b and
// passes one on when its difference digit is 0.
//
// The sum of two products by digits, x a + y b (and with y = 0 the product by
// a digit). Digit i of the sum is t_i = x a_i + y b_i plus what digit i − 1
// carries. A digit-by-digit loop waits at every digit for the carry from
// below. The vector kernels split the work so that almost nothing waits:
//  1. For every digit, t_i = x a_i + y b_i as a 64-bit product sum. With
//     x + y < 2^31 it stays below 2^62, so its high part h_i = t_i >> 31 is
//     below 2^31.
//  2. r_i = (t_i mod 2^31) + h_(i−1) < 2^32 − 1: at most 2^31 too large, so
//     it passes a carry of 0 or 1 to the next digit.
//  3. Digit i is (r_i mod 2^31) plus the carry of r_(i−1). Only when that sum
//     reaches 2^31 (the digit was 2^31 − 1 and receives a carry) would a
//     carry travel further; then the block is redone by the plain loop, which
//     is exact, and the vector loop goes on from its carry. For digits that
//     are not specially made that happens about once in 2^31 digits.
// So nothing but the values of neighbouring digits ties one block to the
// next. Factors with x + y >= 2^31 take the plain loop, whose 64-bit
// accumulator has room for any digits. The kernels hold a block's digits in
// 64-bit lanes split by parity: E holds the even digits 0, 2, 4, ... and O
// the odd ones, so that a 64-bit lane of memory is one lane of E (its low
// half) and the same lane of O (its high half), and a digit times a factor
// fits its lane. What digit i passes up goes to digit i + 1: from E to the
// same lane of O, from O to the next lane of E (from the top lane to lane 0
// of the next block). A block is stored as E | O << 32, the digits in order.
#pragma once

#include <atomic>
#include <cstdint>

#include "mp/mp_types.h"
#include "mp_internal.h"

namespace mp_internal::mul::ntt {
struct kernels;
}  // namespace mp_internal::mul::ntt

namespace mp_internal::div {
struct fold_kernels;
}  // namespace mp_internal::div

namespace mp_internal::digit {

struct kernel_set {
  const char* name;  // "portable", "avx2" or "avx512"
  mp_digit (*add_n)(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n);
  mp_digit (*sub_n)(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n);
  uint64_t (*mul_1)(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k);
  uint64_t (*lincomb)(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n);
  mp_digit (*shl)(mp_digit* c, const mp_digit* a, uint32_t n, int z);
  mp_digit (*shr)(mp_digit* c, const mp_digit* a, uint32_t n, int z);
  void (*mul_schoolbook)(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn,
                         uint32_t cols);
  void (*sqr_schoolbook)(mp_digit* r, const mp_digit* a, uint32_t n);
  uint64_t (*w64_submul_1)(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d);
  const mul::ntt::kernels* transform;  // the transform's kernels (mul_transform.h)
  // The folds of the remainder by a digit or a two-digit word, and their
  // block sizes (div_digit_fold.h).
  const div::fold_kernels* fold;
};

// The set of a level where this processor has it, whatever MP_VECTOR_ISA
// says; null where it lacks it.
const kernel_set* kernel_set_for(mp_vector_isa level);

// The set in force, chosen on the first call of a kernel (not at static
// initialisation, which another unit's initialisers might precede): until
// then set_in_force points at a set whose every kernel makes the choice, then
// runs the chosen set's kernel. Every set is constant data, so the pointer
// needs no ordering; a race of first calls stores the same value.
extern std::atomic<const kernel_set*> set_in_force;

// The table to call a kernel through: one load, no test.
inline const kernel_set& kernels() { return *set_in_force.load(std::memory_order_relaxed); }

// The chosen set itself, chosen now if no kernel has run yet: for a caller
// that keeps a kernel for later calls, or names the set.
const kernel_set& chosen_kernels();

// The sets, and the kernels that one set's file takes from another's.
extern const kernel_set portable_set;
extern const kernel_set avx2_set;    // x86-64 only
extern const kernel_set avx512_set;  // x86-64 only

namespace portable {
void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols);
void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n);
}  // namespace portable

namespace avx2 {
uint64_t mul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k);
uint64_t lincomb(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n);
mp_digit shl(mp_digit* c, const mp_digit* a, uint32_t n, int z);
void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols);
void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n);
}  // namespace avx2

namespace avx512 {
void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols);
}  // namespace avx512

}  // namespace mp_internal::digit

// The product of 64-bit words by a word subtracted from a vector of them
// (digit_vector.h's w64::submul_1): the plain loop, and assembly on base
// x86-64 instructions, which both x86 sets take.
namespace mp_internal::digit::w64::portable {
uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d);
}  // namespace mp_internal::digit::w64::portable

namespace mp_internal::digit::w64::x86 {
uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d);
}  // namespace mp_internal::digit::w64::x86
