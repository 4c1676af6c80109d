// Test helpers on the library's records alone, with neither GMP nor a test
// framework, shared by every suite and the fuzzer: a scoped record, records
// from digits, the record's invariants, a scope that restores the text flags,
// and random operands with long runs of one and zero bits. The suites that
// include only this header need no GMP and also run on other processors
// (tools/cross_check.sh).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mp/mp_base.h"

namespace mpt {

// An initialised mp_int released at the end of its scope.
struct Int {
  mp_int v{};
  Int() { mp_init(v); }
  explicit Int(int32_t x) { mp_init_set_int(v, x); }
  Int(const Int& o) { mp_init_copy(v, o.v); }
  Int& operator=(const Int&) = delete;
  ~Int() { mp_clear(v); }
  operator mp_int&() { return v; }
  operator const mp_int&() const { return v; }
};

// Writes the given digits (least significant first) and sign into x,
// then clamps.
inline void set_digits(mp_int& x, const std::vector<mp_digit>& d, bool negative = false) {
  mp_zero(x);
  if (d.empty()) return;
  mp_grow(x, static_cast<uint16_t>(d.size()));
  for (size_t i = 0; i < d.size(); ++i) x.pdigits[i] = d[i] & MP_DIGIT_MASK;
  x.used = static_cast<uint16_t>(d.size());
  x.sign = negative ? 1 : 0;
  mp_clamp(x);
}

inline std::vector<mp_digit> digits_of(const mp_int& x) {
  return std::vector<mp_digit>(x.pdigits, x.pdigits + x.used);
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

// For a suite with GoogleTest: x keeps every invariant of the record.
#define EXPECT_MP_VALID(x) EXPECT_EQ(::mpt::invariant_violation(x), "")

// Random operands in the shapes that find carry and borrow faults: uniform
// digits, long runs of one bits and of zero bits, and all-ones digits.
class Rng {
 public:
  explicit Rng(uint64_t seed) : g_(seed) {}
  uint64_t next() { return g_(); }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(g_() % n); }
  bool coin() { return (g_() & 1) != 0; }

  std::vector<mp_digit> digits(size_t n) {
    std::vector<mp_digit> d(n, 0);
    if (n == 0) return d;
    switch (below(4)) {
      case 0:
        for (auto& x : d) x = static_cast<mp_digit>(g_()) & MP_DIGIT_MASK;
        break;
      case 1:  // all ones
        for (auto& x : d) x = MP_DIGIT_MASK;
        break;
      default: {  // runs of ones and zeros of random lengths
        const size_t bits = n * 31;
        size_t pos = 0;
        bool one = coin();
        while (pos < bits) {
          size_t len = 1 + below(coin() ? 8 : 200);
          for (size_t k = pos; k < bits && k < pos + len; ++k)
            if (one) d[k / 31] |= mp_digit{1} << (k % 31);
          pos += len;
          one = !one;
        }
      }
    }
    if (d.back() == 0) d.back() = 1 + below(MP_DIGIT_MASK);  // exactly n digits
    return d;
  }

  // Sets x to a random value of exactly n digits (zero for n = 0) and random sign.
  void fill(mp_int& x, size_t n, bool allow_negative = true) {
    set_digits(x, digits(n), allow_negative && coin());
  }

 private:
  std::mt19937_64 g_;
};

}  // namespace mpt
