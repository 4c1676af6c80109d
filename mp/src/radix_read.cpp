// Reading text: a value from its digits in radix 2..36 (mp::integer's
// constructor from text takes it).
//
// A text is read in blocks of 2^k characters, each by Horner's rule (one
// product by a digit per chunk of characters), and the blocks are paired by
// products with the powers radix^(2^j) that the conversion to text keeps
// (radix_powers.cpp), so that long texts cost a few long multiplications and
// repeated readings make no power twice.
#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "digit_span.h"
#include "mp/mp_base.h"
#include "mp_internal.h"
#include "radix_internal.h"

namespace {

// The value of every character as a digit, or mp_radix_max for one that is
// none (mp_radix_max): a table, read once per character by the check and once by the
// chunks, without the comparisons of three ranges.
constexpr std::array<uint8_t, 256> make_digit_values() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int v = mp_radix_max;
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

// A block holds at least this many chunks: shorter ones would make the
// pairing's products shorter than the Horner passes they replace.
constexpr size_t kHornerChunks = 48;

// How a text of one radix is cut: chunks of e radix digits, each below
// d = radix^e < 2^31 (one digit each), taken two at a time (dd = d²).
struct chunking {
  int radix;
  int e;
  uint64_t dd;
};

constexpr chunking chunking_of(int radix) {
  int e = 1;
  mp_digit d = static_cast<mp_digit>(radix);
  while (d <= MP_DIGIT_MASK / static_cast<mp_digit>(radix)) {
    d *= static_cast<mp_digit>(radix);
    ++e;
  }
  return {radix, e, uint64_t{d} * d};
}

// Every radix's chunking, made by the compiler (index 0 and 1 unused).
constexpr std::array<chunking, mp_radix_max + 1> make_chunkings() {
  std::array<chunking, mp_radix_max + 1> t{};
  for (int r = 2; r <= mp_radix_max; ++r) t[static_cast<size_t>(r)] = chunking_of(r);
  return t;
}
constexpr std::array<chunking, mp_radix_max + 1> kChunkings = make_chunkings();

// The value of the characters digits[at, at + len), len <= 2e.
uint64_t chunk(std::string_view digits, size_t at, size_t len, int radix) {
  uint64_t v = 0;
  for (size_t i = at; i < at + len; ++i)
    v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit_value(static_cast<unsigned char>(digits[i])));
  return v;
}

// r := the value of the characters [begin, end) by Horner's rule in 64-bit
// words, two chunks at a time: w := w·d² + (the next 2e characters), one pass
// of word products per 2e characters (d² < 2^62, so a word times d² plus a
// word fits 128 bits); then the words are cut into r's digits (r has room for
// one digit per chunk of e characters). A block of 2^k characters is below
// 2^(6·2^k), at most 50 words in every radix (radix 32: 512 characters of 5
// bits).
void horner(mp_int& r, std::string_view digits, size_t begin, size_t end, const chunking& c) {
  if (mp_error != MP_OKAY || r.pdigits == nullptr) return;
  constexpr uint32_t kWords = 64;
  uint64_t w[kWords];
  uint32_t n = 0;
  const size_t e2 = 2 * static_cast<size_t>(c.e);
  const size_t lead = (end - begin) % e2;
  const uint64_t top = chunk(digits, begin, lead, c.radix);
  if (top != 0) w[n++] = top;
  for (size_t pos = begin + lead; pos < end; pos += e2) {
    uint64_t carry = chunk(digits, pos, e2, c.radix);
    for (uint32_t j = 0; j < n; ++j) {
      const mp_u128 t = mp_u128{w[j]} * c.dd + carry;
      w[j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    if (carry != 0) w[n++] = carry;
  }
  const uint32_t bits = n == 0 ? 0 : 64 * (n - 1) + static_cast<uint32_t>(std::bit_width(w[n - 1]));
  const uint32_t nd = (bits + DIGIT_BIT - 1) / DIGIT_BIT;
  mp_internal::digit::to_digits(r.pdigits, nd, w, n, 0);
  r.used = static_cast<uint16_t>(nd);
  r.sign = 0;
}

// A record that releases its digits, for the blocks.
struct block {
  mp_int v{};
  block() = default;
  block(block&& o) noexcept : v(std::exchange(o.v, mp_int{})) {}
  block& operator=(block&& o) noexcept {
    std::swap(v, o.v);
    return *this;
  }
  ~block() { mp_clear(v); }
};

// r := the text of several blocks: blocks from the least significant end, the
// top one holding the rest, then paired level by level. False when a power
// is beyond the digit limit or a step failed.
bool read_blocks(mp_int& r, std::string_view digits, const chunking& c, int32_t k) {
  const size_t block_chars = size_t{1} << k;
  const auto e = static_cast<size_t>(c.e);
  std::vector<block> parts;
  parts.reserve((digits.size() + block_chars - 1) / block_chars);
  const auto block_room = static_cast<uint16_t>(block_chars / e + 2);
  size_t end = digits.size();
  for (; end > block_chars; end -= block_chars) {
    parts.emplace_back();
    mp_init_size(parts.back().v, block_room);
    horner(parts.back().v, digits, end - block_chars, end, c);
  }
  parts.emplace_back();
  mp_init_size(parts.back().v, static_cast<uint16_t>(end / e + 2));
  horner(parts.back().v, digits, 0, end, c);
  // Level j pairs groups of 2^j characters: the upper one times
  // radix^(2^j) plus the lower one. The power is below the value (the upper
  // group holds its top digit), so it is within the limit whenever the value
  // is.
  for (int32_t j = k; parts.size() > 1; ++j) {
    const mp_int* power = s_mp_radix_power(static_cast<uint16_t>(c.radix), j);
    if (power == nullptr || mp_failed()) return false;
    size_t n = 0;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      mp_int& hi = parts[i + 1].v;
      mp_mul(hi, *power, hi);
      mp_add(hi, parts[i].v, hi);
      parts[n++] = std::move(parts[i + 1]);
    }
    if (parts.size() % 2 == 1) parts[n++] = std::move(parts.back());
    parts.resize(n);
  }
  std::swap(r, parts.front().v);
  return true;
}

}  // namespace

radix_text s_mp_parse_radix_text(std::string_view text, int radix) {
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

bool s_mp_read_radix_digits(mp_int& r, std::string_view digits, int radix) {
  // A value of at least radix^(len - 1) >= 2^((len - 1) floor(log2 radix))
  // needs more bits than any record holds: refused before any work. (Values
  // nearer the limit are left to the arithmetic, which refuses them at the
  // step that crosses it.)
  size_t bits_per_digit = 0;
  while ((2 << bits_per_digit) <= radix) ++bits_per_digit;
  if ((digits.size() - 1) * bits_per_digit >= size_t{MP_MAXBIT}) return false;
  const chunking& c = kChunkings[static_cast<size_t>(radix)];
  // Blocks of 2^k characters, at least kHornerChunks chunks each; a text of
  // at most kHornerChunks chunks is one block whatever k is.
  const auto e = static_cast<size_t>(c.e);
  int32_t k = 0;
  if (digits.size() > kHornerChunks * e)
    while ((size_t{1} << k) < kHornerChunks * e) ++k;
  if (digits.size() <= (size_t{1} << k) || digits.size() <= kHornerChunks * e) {
    const size_t count = (digits.size() + e - 1) / e;
    mp_init_size(r, static_cast<uint16_t>(std::min<size_t>(count + 1, MP_MAXDIGITS)));
    horner(r, digits, 0, digits.size(), c);
  } else if (!read_blocks(r, digits, c, k)) {
    return false;
  }
  // A sum into a record with spare room may carry beyond the limit, which the
  // library allows; a value read from text stays within it.
  return r.used <= MP_MAXDIGITS;
}
