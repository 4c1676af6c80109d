// Helpers shared by the library's sources; not part of the public interface.
#pragma once

#include <cstddef>
#include <cstring>

#include "mp/mp_base.h"
#include "mp/mp_cores.h"

// True while the calling thread's error state forbids any further work.
inline bool mp_failed() { return mp_error != MP_OKAY; }

// Clears the given records when the scope ends, on every path: normal return
// or an exception passing through. Clearing a record twice is harmless, so an
// operation may still clear explicitly or exchange a temporary out first.
template <size_t N>
class mp_clear_guard {
 public:
  template <class... T>
  explicit mp_clear_guard(T&... a) : p_{&a...} {}
  mp_clear_guard(const mp_clear_guard&) = delete;
  mp_clear_guard& operator=(const mp_clear_guard&) = delete;
  ~mp_clear_guard() {
    for (mp_int* p : p_) mp_clear(*p);
  }

 private:
  mp_int* p_[N];
};
template <class... T>
mp_clear_guard(T&...) -> mp_clear_guard<sizeof...(T)>;

// Clears the digits from .. to-1 of c that a shorter result gave up.
inline void mp_clear_digits(mp_int& c, uint32_t from, uint32_t to) {
  if (to > from) std::memset(c.pdigits + from, 0, size_t{to - from} * sizeof(mp_digit));
}

// For an operation to which zero is neutral (a sum, an OR): when a or b is
// zero, c := the other one and true; otherwise false, with c untouched.
inline bool mp_copy_other_of_zero(const mp_int& a, const mp_int& b, mp_int& c) {
  if (a.used != 0 && b.used != 0) return false;
  mp_copy(a.used == 0 ? b : a, c);
  return true;
}

// Gives c room for n digits when it has less; false when that failed, c then
// as it was. Callers take digit pointers only after it: c may be an operand,
// whose array moves when it grows.
inline bool mp_reserve(mp_int& c, uint32_t n) {
  if (c.alloc >= n) return true;
  mp_grow(c, static_cast<uint16_t>(n));
  return !mp_failed();
}

// A non-owning copy of a record with its sign cleared: the magnitude of x,
// sharing x's digits. Only ever read.
inline mp_int mp_magnitude_alias(const mp_int& x) {
  mp_int m = x;
  m.sign = 0;
  return m;
}

// The widest vector instruction set the digit kernels may use: what the
// processor offers, capped by the environment variable MP_VECTOR_ISA
// ("avx2" or "scalar"), so that every kernel can be tested on one machine.
enum class mp_vector_isa { scalar = 0, avx2 = 1, avx512 = 2 };
mp_vector_isa mp_vector_level();

// The vector kernels exist only where the target is x86-64 (and the compiler
// has GCC's function-level target attributes); elsewhere the scalar kernels
// alone are compiled and mp_vector_level() is always scalar.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MP_X86_VECTORS 1
#else
#define MP_X86_VECTORS 0
#endif

// Digit-level helpers: a 64-bit intermediate splits into the stored digit
// (low 31 bits) and the carry (the rest).
inline mp_digit mp_lo(uint64_t t) { return static_cast<mp_digit>(t) & MP_DIGIT_MASK; }
inline uint64_t mp_hi(uint64_t t) { return t >> DIGIT_BIT; }

// Division by a word (div_digit.cpp), by the reciprocals of word_divisor.h.
//
// q[0..n) := a[0..n) div b for 2 <= b < 2^62, two digits per step; returns
// a mod b. q may be a.
uint64_t s_mp_divrem_word(const mp_digit* a, uint32_t n, uint64_t b, mp_digit* q);
// a[0..n) mod s for 2 <= s < 2^62, without a quotient.
uint64_t s_mp_mod_word(const mp_digit* a, uint32_t n, uint64_t s);
// *q := |a| div b with a's sign (clamped), for 2 <= b < 2^62 and an a that is
// not zero, returning |a| mod b; q may be a, or null for the remainder alone.
uint64_t s_mp_div_word(const mp_int& a, uint64_t b, mp_int* q);
// The same with a quotient, for callers whose divisions are mostly exact: the
// quotient is first tried as an exact one (by the inverse of b's odd part from
// below and by the reciprocal from above, in one pass), and only a division
// that turns out not to be exact runs s_mp_div_word.
uint64_t s_mp_div_word_exact_first(const mp_int& a, uint64_t b, mp_int& q);

// The add-backs the schoolbook division has made on the calling thread so
// far: a quotient word estimated one too large. For tests that build such
// words on purpose.
uint64_t s_mp_div_add_backs();

// c := a·b (b given) or c := a² (b null) with the given sign for a non-zero
// result, by the product engine on digit arrays with `top` as the method of
// the top level (mul_engine.h). Both lengths are non-zero and the caller has
// checked the digit limit. c may be an operand.
namespace mp_internal::mul {
enum class method;
}
void s_mp_mul_engine(const mp_int& a, const mp_int* b, mp_int& c, uint16_t sign, mp_internal::mul::method top);

// c := a·b, the same as mp_mul; kept for the library's own callers.
void s_mp_mul_arrays(const mp_int& a, const mp_int& b, mp_int& c);
