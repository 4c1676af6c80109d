// mp::integer: a signed multi-precision integer with value semantics.
//
//   #include "mp/integer.h"
//
//   mp::integer f = 1;
//   for (int i = 2; i <= 100; ++i) f *= i;
//   std::cout << f << '\n';                      // 100!
//   mp::integer x("-ff", 16);                     // -255
//   mp_sqr(x.raw(), x.raw());                     // any free function on the record
//
// An integer owns one mp_int and releases it when destroyed. Every operation
// is one call of the library's free functions on that record, so values,
// limits (up to MP_MAXDIGITS digits of 31 bits), the exceptions (MPXError and
// its kinds) and the state of a destination after a failure are exactly
// theirs; nothing here catches or translates an exception. The one addition:
// while the calling thread's mp_error is non-zero the free functions return
// without doing anything, so every operation that would call one raises
// MPXError naming itself instead of yielding a value nobody computed. In
// particular:
//   - / and % truncate toward zero; the remainder has the sign of the dividend;
//   - >> shifts the magnitude, so a negative value rounds toward zero;
//     a shift by a negative count leaves the value as it is;
//   - pow(0, e) is 0 for every e, pow(0, 0) included;
//   - to_string and << follow the library's text settings (mp_show_plus,
//     mp_uppercase).
//
// A zero that was never written (default-constructed, made from 0, or moved
// from) has no digit array yet: construction, moves and swaps never allocate
// and never throw. Such an integer is zero and fully usable; its array is
// allocated the first time a result is written into it.
#pragma once

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "mp/mp_base.h"
#include "mp/mp_numth.h"

namespace mp {

namespace detail {
// The record that stands for a zero without a digit array when an integer is
// read: initialised, never written, owning nothing.
inline mp_digit zero_digits[16] = {};
inline const mp_int zero_record{zero_digits, 16, 0, 0, MP_MAGIC};
}  // namespace detail

class integer {
 public:
  integer() noexcept = default;

  // From any built-in integer type (not bool).
  template <std::signed_integral T>
  integer(T v) {
    const uint64_t m = v < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(v))
                             : static_cast<uint64_t>(v);
    set_magnitude(m, v < 0);
  }
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  integer(T v) {
    set_magnitude(static_cast<uint64_t>(v), false);
  }

  // From text: an optional "+" or "-", then one or more digits of the radix
  // (2..36; the letters a..z or A..Z stand for 10..35), nothing else: no
  // blanks, no prefix. Raises MPXRange for a radix outside 2..36 and for any
  // other text, MPXMaxDigits for a value beyond the digit limit. The value is
  // built by products, and the library refuses a product whose operands
  // together exceed the limit, so a value of more than MP_MAXDIGITS - 2
  // digits may be refused too.
  explicit integer(std::string_view text, int radix = 10);

  integer(const integer& o) {
    if (o.v_.used == 0) return;
    check("mp::integer(const integer&)");
    mp_init_copy(v_, o.v_);
  }
  integer(integer&& o) noexcept : v_(o.v_) { o.v_ = mp_int{}; }
  integer& operator=(const integer& o) {
    if (this == &o) return *this;
    check("mp::integer::operator=");
    if (v_.pdigits == nullptr) {
      if (o.v_.used != 0) mp_init_copy(v_, o.v_);
    } else {
      mp_copy(o.in(), v_);
    }
    return *this;
  }
  integer& operator=(integer&& o) noexcept {
    if (this != &o) {
      mp_int old = v_;
      v_ = o.v_;
      o.v_ = mp_int{};
      mp_clear(old);
    }
    return *this;
  }
  ~integer() { mp_clear(v_); }

  friend void swap(integer& a, integer& b) noexcept { std::swap(a.v_, b.v_); }

  // The underlying record, for the library's free functions. The const form
  // may be a shared read-only zero (see above): never write through it. The
  // other form gives the integer its digit array first if it has none.
  const mp_int& raw() const noexcept { return in(); }
  mp_int& raw() { return out(); }

  bool is_zero() const noexcept { return v_.used == 0; }
  // -1, 0 or +1.
  int sign() const noexcept { return v_.used == 0 ? 0 : (v_.sign != 0 ? -1 : 1); }
  // The number of significant bits of the magnitude; 0 for zero.
  int32_t bit_length() const {
    check("mp::integer::bit_length");
    return mp_bitsize(in());
  }

  std::string to_string(int radix = 10) const;

  // ---- Arithmetic ------------------------------------------------------------

  integer& operator+=(const integer& b) {
    check("mp::integer::operator+=");
    mp_add(in(), b.in(), out());
    return *this;
  }
  integer& operator-=(const integer& b) {
    check("mp::integer::operator-=");
    mp_sub(in(), b.in(), out());
    return *this;
  }
  integer& operator*=(const integer& b) {
    check("mp::integer::operator*=");
    mp_mul(in(), b.in(), out());
    return *this;
  }
  integer& operator/=(const integer& b) {
    check("mp::integer::operator/=");
    mp_div(in(), b.in(), out());
    return *this;
  }
  integer& operator%=(const integer& b) {
    check("mp::integer::operator%=");
    remainder(in(), b.in(), out());
    return *this;
  }
  integer& operator<<=(int32_t n) {
    check("mp::integer::operator<<=");
    mp_shl(in(), n, out());
    return *this;
  }
  integer& operator>>=(int32_t n) {
    check("mp::integer::operator>>=");
    mp_shr(in(), n, out());
    return *this;
  }

  integer operator-() const& {
    check("mp::integer::operator-");
    integer r;
    if (v_.used != 0) mp_chs(v_, r.sized(v_.used));
    return r;
  }
  integer operator-() && {
    check("mp::integer::operator-");
    mp_chs_inplace(v_);  // nothing to do for a zero without an array
    return std::move(*this);
  }

  // The result is built in a fresh integer of the size it will need, or, when
  // an operand is a temporary, in that operand.
  friend integer operator+(const integer& a, const integer& b) {
    check("mp::integer operator+");
    integer r;
    mp_add(a.in(), b.in(), r.sized(std::max(a.v_.used, b.v_.used) + 1));
    return r;
  }
  friend integer operator+(integer&& a, const integer& b) {
    check("mp::integer operator+");
    return std::move(a += b);
  }
  friend integer operator+(const integer& a, integer&& b) {
    check("mp::integer operator+");
    mp_add(a.in(), b.in(), b.out());
    return std::move(b);
  }
  friend integer operator+(integer&& a, integer&& b) {
    check("mp::integer operator+");
    return std::move(a += b);
  }

  friend integer operator-(const integer& a, const integer& b) {
    check("mp::integer operator-");
    integer r;
    mp_sub(a.in(), b.in(), r.sized(std::max(a.v_.used, b.v_.used) + 1));
    return r;
  }
  friend integer operator-(integer&& a, const integer& b) {
    check("mp::integer operator-");
    return std::move(a -= b);
  }
  friend integer operator-(const integer& a, integer&& b) {
    check("mp::integer operator-");
    mp_sub(a.in(), b.in(), b.out());
    return std::move(b);
  }
  friend integer operator-(integer&& a, integer&& b) {
    check("mp::integer operator-");
    return std::move(a -= b);
  }

  friend integer operator*(const integer& a, const integer& b) {
    check("mp::integer operator*");
    integer r;
    mp_mul(a.in(), b.in(), r.sized(a.v_.used + b.v_.used));
    return r;
  }
  friend integer operator*(integer&& a, const integer& b) {
    check("mp::integer operator*");
    return std::move(a *= b);
  }
  friend integer operator*(const integer& a, integer&& b) {
    check("mp::integer operator*");
    mp_mul(a.in(), b.in(), b.out());
    return std::move(b);
  }
  friend integer operator*(integer&& a, integer&& b) {
    check("mp::integer operator*");
    return std::move(a *= b);
  }

  friend integer operator/(const integer& a, const integer& b) {
    check("mp::integer operator/");
    integer q;
    mp_div(a.in(), b.in(), q.sized(a.v_.used >= b.v_.used ? a.v_.used - b.v_.used + 1 : 0));
    return q;
  }
  friend integer operator%(const integer& a, const integer& b) {
    check("mp::integer operator%");
    integer r;
    remainder(a.in(), b.in(), r.sized(b.v_.used));
    return r;
  }
  friend integer operator<<(const integer& a, int32_t n) {
    check("mp::integer operator<<");
    integer r;
    if (a.v_.used != 0) mp_shl(a.v_, n, r.sized(a.v_.used + (n > 0 ? n / DIGIT_BIT + 1 : 0)));
    return r;
  }
  friend integer operator>>(const integer& a, int32_t n) {
    check("mp::integer operator>>");
    integer r;
    if (a.v_.used != 0) mp_shr(a.v_, n, r.sized(a.v_.used));
    return r;
  }

  friend bool operator==(const integer& a, const integer& b) {
    check("mp::integer operator==");
    return mp_cmp(a.in(), b.in()) == 0;
  }
  friend std::strong_ordering operator<=>(const integer& a, const integer& b) {
    check("mp::integer operator<=>");
    return mp_cmp(a.in(), b.in()) <=> 0;
  }

  // ---- Functions (defined below the class) -------------------------------------

  friend integer abs(const integer& a);
  friend integer pow(const integer& a, uint32_t e);
  friend integer gcd(const integer& a, const integer& b);
  friend integer binomial(int32_t n, int32_t k);
  friend std::ostream& operator<<(std::ostream& os, const integer& a);

 private:
  mp_int v_{};  // all zero (no digit array) while the value is an unwritten zero

  const mp_int& in() const noexcept { return v_.pdigits != nullptr ? v_ : detail::zero_record; }
  mp_int& out() {
    if (v_.pdigits == nullptr) mp_init(v_);
    return v_;
  }
  // The record of a fresh integer, with room for n digits (within the limit,
  // so that any refusal is the operation's own).
  mp_int& sized(uint32_t n) {
    mp_init_size(v_, static_cast<uint16_t>(std::min<uint32_t>(n, MP_MAXDIGITS)));
    return v_;
  }
  void set_magnitude(uint64_t m, bool negative);
  // Raises MPXError naming the operation op while the calling thread's
  // mp_error is non-zero.
  static void check(const char* op) {
    if (mp_error != MP_OKAY) [[unlikely]]
      refuse(op);
  }
  [[noreturn]] static void refuse(const char* op);
  // r := a - q b with q = a / b truncated: the remainder with the sign of a.
  static void remainder(const mp_int& a, const mp_int& b, mp_int& r);
};

std::ostream& operator<<(std::ostream& os, const integer& a);

inline integer abs(const integer& a) {
  integer::check("mp::abs");
  integer r;
  if (a.v_.used != 0) mp_abs(a.v_, r.sized(a.v_.used));
  return r;
}
// a^e; a zero base gives 0 for every exponent.
inline integer pow(const integer& a, uint32_t e) {
  integer::check("mp::pow");
  integer r;
  // An exponent above 2^31 - 1 is replaced by one of the same parity that
  // fits: the result is the same for a base of magnitude 0 or 1, and any
  // other base exceeds the digit limit either way, which the library reports.
  const int32_t e32 =
      e <= uint32_t{INT32_MAX} ? static_cast<int32_t>(e) : INT32_MAX - 1 + static_cast<int32_t>(e & 1);
  mp_expt_int(a.in(), e32, r.out());
  return r;
}
// The greatest common divisor of |a| and |b|, never negative; 0 for 0 and 0.
inline integer gcd(const integer& a, const integer& b) {
  integer::check("mp::gcd");
  integer r;
  mp_gcd(a.in(), b.in(), r.sized(std::max(a.v_.used, b.v_.used)));
  return r;
}
// C(n, k), extended to negative arguments as mp_binomial is.
inline integer binomial(int32_t n, int32_t k) {
  integer::check("mp::binomial");
  integer r;
  mp_binomial(n, k, r.out());
  return r;
}

}  // namespace mp

template <>
struct std::hash<mp::integer> {
  size_t operator()(const mp::integer& a) const noexcept;
};
