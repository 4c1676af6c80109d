// mp_types: the settings, the per-thread error state, the exception classes
// and the radix tables shared by the whole multi-precision library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// ---- Digits -----------------------------------------------------------------

// One digit holds DIGIT_BIT bits in the low part of an unsigned 32-bit word;
// bit 31 of a stored digit is always clear.
using mp_digit = uint32_t;

inline constexpr int32_t DIGIT_BIT = 31;
inline constexpr mp_digit MP_DIGIT_MASK = 0x7FFFFFFFu;
inline constexpr uint16_t MP_MAXDIGITS = 32640;                  // 0x7F80
inline constexpr int32_t MP_MAXBIT = int32_t{MP_MAXDIGITS} * 31;  // 1011840
inline constexpr uint16_t MP_MAGIC = 0xBAF5;

// ---- Error state ------------------------------------------------------------

inline constexpr int32_t MP_OKAY = 0;

// Non-zero means an earlier operation on this thread failed: every operation
// that reads or writes an mp_int then returns at once and changes nothing.
extern thread_local constinit int32_t mp_error;

void set_mp_error(int32_t v);

// ---- Settings (process-wide, written only by the start-up) -------------------

extern uint16_t mp_mul_cutoff;        // schoolbook -> Karatsuba for products
extern uint16_t mp_sqr_cutoff;        // schoolbook -> Karatsuba for squares
extern uint16_t mp_recdiv_cutoff;     // divisor length above which division recurses
extern uint16_t mp_toom3_mul_cutoff;  // Karatsuba -> Toom-3 for products
extern uint16_t mp_toom3_sqr_cutoff;  // Karatsuba -> Toom-3 for squares
// Methods beyond the documented ones, each with its own cutoff, which the
// start-up sets to mp_never (the method is not used) and mp_set_tuned_cutoffs
// to its measured value.
inline constexpr uint16_t mp_never = 0xFFFF;
extern uint16_t mp_toom4_mul_cutoff;  // Toom-3 -> Toom-4 for products
extern uint16_t mp_toom4_sqr_cutoff;  // Toom-3 -> Toom-4 for squares
// Recursive -> Newton division: the quotient from a reciprocal of the divisor
// when the divisor is longer than this many digits and the quotient longer
// than three times the divisor.
extern uint16_t mp_newton_div_cutoff;
// The number-theoretic transform for products (squares) whose shorter operand
// has at least this many digits (and at most 16384), unbalanced ones
// included: it cuts a long operand itself, before the slicing. A product
// whose longer operand has at least four times the shorter one's digits takes
// it from half this length.
extern uint16_t mp_transform_mul_cutoff;
extern uint16_t mp_transform_sqr_cutoff;
extern bool mp_show_plus;             // text conversion writes "+" before non-negative values
extern bool mp_uppercase;             // digit values 10..35 as upper-case letters
extern bool mp_clear_wipe;            // mp_clear zeroes the digits in use before release

// ---- Radix tables -------------------------------------------------------------

// Indexed by the radix 2..36: mp_radix_exp[r] is the largest k with
// r^k <= 2^31 - 1 and mp_radix_pow[r] = r^k, the largest chunk of radix
// digits one mp_digit holds. Entries 0 and 1 are unused.
extern int32_t mp_radix_pow[37];
extern int32_t mp_radix_exp[37];

void mp_init_radix_tables();

// ---- Exceptions ---------------------------------------------------------------

// The common base by which callers catch every library error; what() is the
// message, which begins with the name of the raising operation.
class MPXError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class MPXMemory : public MPXError {  // memory for digits cannot be obtained
 public:
  using MPXError::MPXError;
};
class MPXRange : public MPXError {  // an argument lies outside its domain
 public:
  using MPXError::MPXError;
};
class MPXMaxDigits : public MPXError {  // more than MP_MAXDIGITS digits needed
 public:
  using MPXError::MPXError;
};
class MPXNotInit : public MPXError {  // a record without a digit array
 public:
  using MPXError::MPXError;
};

// An internal consistency check failed: a fault inside the library, never a
// user error. The message carries the check's text, the unit and the line,
// e.g. "|a| >= |b| in s_mp_sub (mp_base, line 9802)".
class MPAssertionFailure : public std::logic_error {
 public:
  MPAssertionFailure(const std::string& text, const char* unit, int line);
  const std::string& text() const { return text_; }
  const char* unit() const { return unit_; }
  int line() const { return line_; }

 private:
  std::string text_;
  const char* unit_;
  int line_;
};

// ---- Start-up -----------------------------------------------------------------

// Sets every setting of this unit to its default, clears mp_error on the
// calling thread, checks the processor and fills the radix tables. The settings
// are constant-initialised to the same values, so the library also works when
// no start-up has run.
void mp_types_startup();

// Sets the five cutoffs, the gcd's mp_gcd_lehmer_cutoff and
// mp_gcd_hgcd_cutoff (mp_numth.h) and those of the methods the start-up
// leaves unused (mp_toom4_mul_cutoff, mp_toom4_sqr_cutoff,
// mp_newton_div_cutoff, mp_transform_mul_cutoff, mp_transform_sqr_cutoff) to
// the values measured best for the digit kernels this processor runs (one row
// per kernel set: AVX-512, AVX2, scalar, as capped by MP_VECTOR_ISA). The
// start-up leaves them at their documented defaults; a program that wants the
// faster values calls this once after the units' start-up, before any
// computation and before other threads start. Values and errors of every
// operation are the same under either set.
void mp_set_tuned_cutoffs();
