// The parts of mp::integer that are not inline: construction from machine
// values and from text, the truncating remainder, text output and the hash.
#include "mp/integer.h"
#include "mp/mp_cores.h"

#include "digit_vector.h"
#include "digit_span.h"
#include "radix_internal.h"

#include <array>
#include <bit>
#include <cctype>
#include <exception>
#include <ostream>
#include <vector>

namespace mp {

namespace {

// Radixes 2 to 36: the digits 0-9 and the letters a-z (either case).
constexpr int kMaxRadix = 36;

// The value of every character as a digit, or kMaxRadix for one that is
// none: a table, read once per character by the check and once by the
// chunks, without the comparisons of three ranges.
constexpr std::array<uint8_t, 256> make_digit_values() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int v = kMaxRadix;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
    t[static_cast<size_t>(c)] = static_cast<uint8_t>(v);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kDigitValues = make_digit_values();

int digit_value(unsigned char c) { return kDigitValues[c]; }

// A refused input is echoed in its message cut to this many characters.
constexpr size_t kShownChars = 40;

// The text of a refused input for a message: at most kShownChars characters,
// anything that is not printable ASCII shown as '?'.
std::string shown(std::string_view text) {
  std::string s(text.substr(0, kShownChars));
  for (char& c : s)
    if (c < 0x20 || c > 0x7E) c = '?';
  if (text.size() > kShownChars) s += "...";
  return s;
}

MPXMaxDigits too_long() {
  return MPXMaxDigits("mp::integer: text too long for " + std::to_string(MP_MAXDIGITS) + " digits");
}

// A text is read in blocks of 2^k characters, each by Horner's rule (one
// product by a digit per chunk of characters), and the blocks are paired by
// products with the powers radix^(2^j) that the conversion to text keeps
// (radix_powers.cpp), so that long texts cost a few long multiplications and
// repeated readings make no power twice. A block holds at least this many
// chunks: shorter ones would make the pairing's products shorter than the
// Horner passes they replace.
constexpr size_t kHornerChunks = 48;

// A text's sign and its digits without sign and leading zeros (empty for
// zero); a text that is not an integer in the radix is refused.
struct integer_text {
  bool negative;
  std::string_view digits;
};

integer_text parse_integer_text(std::string_view text, int radix) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  // Every character is looked at, without a branch per character; up to
  // radix 10 the digits are one range of characters, which the compiler
  // checks many at a time.
  bool invalid = false;
  if (radix <= 10) {
    uint8_t bad = 0;
    for (const char c : digits) bad |= static_cast<uint8_t>(static_cast<uint8_t>(c - '0') >= radix);
    invalid = bad != 0;
  } else {
    for (const char c : digits) invalid |= digit_value(static_cast<unsigned char>(c)) >= radix;
  }
  if (digits.empty() || invalid)
    throw MPXRange("mp::integer: \"" + shown(text) + "\" is not an integer in radix " + std::to_string(radix));
  const size_t lead = digits.find_first_not_of('0');
  digits.remove_prefix(lead == std::string_view::npos ? digits.size() : lead);
  return {negative, digits};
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
  if (radix < 2 || radix > kMaxRadix) throw MPXRange("mp::integer: radix out of range");
  // Named members rather than a structured binding: the lambda below
  // captures the digits, which not every compiler we build with allows for
  // a binding.
  const integer_text parsed = parse_integer_text(text, radix);
  const bool negative = parsed.negative;
  const std::string_view digits = parsed.digits;
  if (digits.empty()) return;  // zero

  // A value of at least radix^(len - 1) >= 2^((len - 1) floor(log2 radix))
  // needs more bits than any record holds: refused before any work. (Values
  // nearer the limit are left to the arithmetic, which refuses them at the
  // step that crosses it.)
  size_t bits_per_digit = 0;
  while ((2 << bits_per_digit) <= radix) ++bits_per_digit;
  if ((digits.size() - 1) * bits_per_digit >= size_t{MP_MAXBIT}) throw too_long();

  // Chunks of e radix digits, each below d = radix^e < 2^31: one digit each.
  int e = 1;
  mp_digit d = static_cast<mp_digit>(radix);
  while (d <= MP_DIGIT_MASK / static_cast<mp_digit>(radix)) {
    d *= static_cast<mp_digit>(radix);
    ++e;
  }
  // The constructor does not finish when an operation below raises, so the
  // destructor will not run: the record is released here instead.
  struct release_on_throw {
    mp_int& v;
    int pending = std::uncaught_exceptions();
    ~release_on_throw() {
      if (std::uncaught_exceptions() > pending) mp_clear(v);
    }
  } guard{v_};

  const size_t count = (digits.size() + e - 1) / e;
  // r := the value of the characters [begin, end) by Horner's rule in 64-bit
  // words, two chunks at a time: w := w·d² + (the next 2e characters), one
  // pass of word products per 2e characters (d² < 2^62, so a word times d²
  // plus a word fits 128 bits); then the words are cut into r's digits (r
  // has room for one digit per chunk of e characters). A block of 2^k
  // characters is below 2^(6·2^k), at most 50 words in every radix (radix
  // 32: 512 characters of 5 bits).
  const uint64_t dd = uint64_t{d} * d;
  const size_t e2 = 2 * static_cast<size_t>(e);
  auto horner = [&](mp_int& r, size_t begin, size_t end) {
    if (mp_error != MP_OKAY || r.pdigits == nullptr) return;
    constexpr uint32_t kWords = 64;
    uint64_t w[kWords];
    uint32_t n = 0;
    auto chunk = [&](size_t at, size_t len) {
      uint64_t v = 0;
      for (size_t i = at; i < at + len; ++i)
        v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit_value(static_cast<unsigned char>(digits[i])));
      return v;
    };
    const size_t lead = (end - begin) % e2;
    const uint64_t top = chunk(begin, lead);
    if (top != 0) w[n++] = top;
    for (size_t pos = begin + lead; pos < end; pos += e2) {
      uint64_t carry = chunk(pos, e2);
      for (uint32_t j = 0; j < n; ++j) {
        const mp_u128 t = mp_u128{w[j]} * dd + carry;
        w[j] = static_cast<uint64_t>(t);
        carry = static_cast<uint64_t>(t >> 64);
      }
      if (carry != 0) w[n++] = carry;
    }
    const uint32_t bits = n == 0 ? 0 : 64 * (n - 1) + static_cast<uint32_t>(std::bit_width(w[n - 1]));
    const uint32_t nd = (bits + DIGIT_BIT - 1) / DIGIT_BIT;
    mp_dv::to_digits(r.pdigits, nd, w, n, 0);
    r.used = static_cast<uint16_t>(nd);
    r.sign = 0;
  };
  // Blocks of 2^k characters, at least kHornerChunks chunks each.
  int32_t k = 0;
  while ((size_t{1} << k) < kHornerChunks * static_cast<size_t>(e)) ++k;
  const size_t block_chars = size_t{1} << k;
  if (digits.size() <= block_chars) {
    horner(sized(static_cast<uint32_t>(count) + 1), 0, digits.size());
  } else {
    // Blocks from the least significant end; the top one holds the rest.
    std::vector<integer> parts;
    parts.reserve((digits.size() + block_chars - 1) / block_chars);
    const auto block_room = static_cast<uint32_t>(block_chars / static_cast<size_t>(e) + 2);
    size_t end = digits.size();
    for (; end > block_chars; end -= block_chars) {
      integer block;
      horner(block.sized(block_room), end - block_chars, end);
      parts.push_back(std::move(block));
    }
    integer top;
    horner(top.sized(static_cast<uint32_t>(end / static_cast<size_t>(e)) + 2), 0, end);
    parts.push_back(std::move(top));
    // Level j pairs groups of 2^j characters: the upper one times
    // radix^(2^j) plus the lower one. The power is below the value (the
    // upper group holds its top digit), so it is within the limit whenever
    // the value is.
    for (int32_t j = k; parts.size() > 1; ++j) {
      const mp_int* power = s_mp_radix_power(static_cast<uint16_t>(radix), j);
      check("mp::integer(text)");
      if (power == nullptr) throw too_long();
      size_t n = 0;
      for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        mp_int& hi = parts[i + 1].raw();
        mp_mul(hi, *power, hi);
        mp_add(hi, parts[i].raw(), hi);
        parts[n++] = std::move(parts[i + 1]);
      }
      if (parts.size() % 2 == 1) parts[n++] = std::move(parts.back());
      parts.resize(n);
    }
    *this = std::move(parts.front());
  }
  // A sum into a record with spare room may carry beyond the limit, which the
  // library allows; a value read from text stays within it.
  if (v_.used > MP_MAXDIGITS) throw too_long();
  if (negative) mp_chs_inplace(v_);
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
