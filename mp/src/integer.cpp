// The parts of mp::integer that are not inline: construction from machine
// values and from text, the truncating remainder, text output and the hash.
#include "mp/integer.h"
#include "mp/mp_cores.h"

#include "radix_internal.h"

#include <exception>
#include <ostream>

namespace mp {

namespace {

MPXMaxDigits too_long() {
  return MPXMaxDigits("mp::integer: text too long for " + std::to_string(MP_MAXDIGITS) + " digits");
}

}  // namespace

// The magnitude goes in by digits, most significant first: m < 2^64 has at
// most three 31-bit digits.
void integer::set_magnitude(uint64_t m, bool negative) {
  if (m == 0) return;
  check("mp::integer(integer value)");
  mp_int& r = out();
  mp_set(r, static_cast<mp_digit>(m >> (2 * DIGIT_BIT)));
  for (int k = 1; k >= 0; --k) {
    mp_lshd(r, 1);
    mp_add_d(r, static_cast<mp_digit>(m >> (k * DIGIT_BIT)) & MP_DIGIT_MASK, r);
  }
  if (negative) mp_chs_inplace(r);
}

integer::integer(std::string_view text, int radix) {
  check("mp::integer(text)");
  if (radix < 2 || radix > mp_radix_max) throw MPXRange("mp::integer: radix out of range");
  const radix_text parsed = s_mp_parse_radix_text(text, radix);
  if (parsed.digits.empty()) return;  // zero
  // The constructor does not finish when an operation below raises, so the
  // destructor will not run: the record is released here instead.
  struct release_on_throw {
    mp_int& v;
    int pending = std::uncaught_exceptions();
    ~release_on_throw() {
      if (std::uncaught_exceptions() > pending) mp_clear(v);
    }
  } guard{v_};
  if (!s_mp_read_radix_digits(v_, parsed.digits, radix)) {
    check("mp::integer(text)");
    throw too_long();
  }
  if (parsed.negative) mp_chs_inplace(v_);
}

void integer::refuse(const char* op) {
  throw MPXError(std::string(op) + ": an earlier operation on this thread failed (mp_error = " +
                 std::to_string(mp_error) + "); the library does nothing until it is cleared");
}

void integer::remainder(const mp_int& a, const mp_int& b, mp_int& r) {
  if (b.used == 0) {
    mp_div(a, b, r);  // the library's refusal of a zero divisor, with its exception
    return;
  }
  if (b.used == 1) {
    // A one-digit divisor: the floored remainder w of a mod |b| (0 <= w < |b|)
    // needs no temporary; for a negative a the truncating one is w - |b|.
    const auto m = static_cast<int32_t>(b.pdigits[0]);
    int32_t w = 0;
    mp_mod_int(a, m, w);
    if (a.sign != 0 && w != 0) w -= m;
    mp_set_int(r, w);
    return;
  }
  // mp_divrem without a quotient floors; the core truncates.
  if (mp_error == MP_OKAY) s_mp_divrem(a, b, nullptr, &r);
}

std::string integer::to_string(int radix) const {
  check("mp::integer::to_string");
  // A radix that does not fit the library's parameter is refused by the
  // library itself, as radix 0.
  return mp_radix_str(in(), static_cast<uint16_t>(radix >= 2 && radix <= 36 ? radix : 0));
}

std::ostream& operator<<(std::ostream& os, const integer& a) {
  integer::check("mp::integer operator<<(std::ostream&)");
  const std::ios_base::fmtflags f = os.flags();
  const uint16_t radix = (f & std::ios_base::basefield) == std::ios_base::hex   ? 16
                         : (f & std::ios_base::basefield) == std::ios_base::oct ? 8
                                                                                : 10;
  std::string text = mp_radix_astr(a.raw(), radix, mp_show_plus || (f & std::ios_base::showpos) != 0);
  if ((f & std::ios_base::uppercase) != 0)
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return os << text;
}

}  // namespace mp

size_t std::hash<mp::integer>::operator()(const mp::integer& a) const noexcept {
  // The record is clamped, so equal values have equal digits.
  const mp_int& r = a.raw();
  uint64_t h = r.sign != 0 ? 0x9E3779B97F4A7C15u : 0;
  for (uint32_t i = 0; i < r.used; ++i) {
    h ^= r.pdigits[i];
    h *= 0x100000001B3u;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}
