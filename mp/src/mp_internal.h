// Helpers shared by the library's sources; not part of the public interface.
#pragma once

#include <cstddef>

#include "mp/mp_base.h"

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

// A non-owning copy of a record with its sign cleared: the magnitude of x,
// sharing x's digits. Only ever read.
inline mp_int mp_magnitude_alias(const mp_int& x) {
  mp_int m = x;
  m.sign = 0;
  return m;
}

// Digit-level helpers: a 64-bit intermediate splits into the stored digit
// (low 31 bits) and the carry (the rest).
inline mp_digit mp_lo(uint64_t t) { return static_cast<mp_digit>(t) & MP_DIGIT_MASK; }
inline uint64_t mp_hi(uint64_t t) { return t >> DIGIT_BIT; }
