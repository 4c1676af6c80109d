// Conversion to text: the size bound and the entry points, which choose
// between the chunked writer (radix_chunked.cpp) and the divide-and-conquer
// conversion (radix_dc.cpp); the radices 2, 4, 8, 16 and 32 read their
// characters straight from the bits (pow2_text).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "mp_internal.h"
#include "radix_internal.h"

const double mp_digits_per_bit[37] = {
    0.0,                    0.0,                    0.0,
    0x1.430939835353dp-1,  // 3
    0x1.0000000000000p-1,  // 4
    0x1.b903469050f73p-2,  // 5
    0x1.8c23246dc0a9fp-2,  // 6
    0x1.6cc193acea9b5p-2,  // 7
    0x1.5555555555555p-2,  // 8: just below 1/3
    0x1.430939835353dp-2,  // 9
    0x1.34413509f79ffp-2,  // 10: 0.30102999566398120
    0x1.28009c1dd6454p-2,  // 11
    0x1.1da3383416064p-2,  // 12
    0x1.14b94f8d9641fp-2,  // 13
    0x1.0cf3ffed2d6acp-2,  // 14
    0x1.0619dc46d3e15p-2,  // 15
    0x1.0000000000000p-2,  // 16
    0x1.f50b57eac5885p-3,  // 17
    0x1.eb22cc68aa6e2p-3,  // 18
    0x1.e21e1180c5dabp-3,  // 19
    0x1.d9dcd21439835p-3,  // 20
    0x1.d244c78367a0dp-3,  // 21
    0x1.cb40589ac173ep-3,  // 22
    0x1.c4bd95ba8d72bp-3,  // 23
    0x1.bead76898f8cep-3,  // 24
    0x1.b903469050f73p-3,  // 25
    0x1.b3b433f2eb06fp-3,  // 26
    0x1.aeb6f759c46fcp-3,  // 27
    0x1.aa038eb0e3bfdp-3,  // 28
    0x1.a593062b38d8cp-3,  // 29
    0x1.a15f4c32b95a3p-3,  // 30
    0x1.9d630dccc7ddfp-3,  // 31
    0x1.999999999999ap-3,  // 32
    0x1.95fec808a6094p-3,  // 33
    0x1.928ee7b0b4f23p-3,  // 34
    0x1.8f46acf8c06e3p-3,  // 35
    0x1.8c23246dc0a9fp-3,  // 36
};

namespace {

// trunc(b * d) with the product rounded to a 64-bit significand (to nearest,
// ties to even) before the truncation, for 0 <= b < 2^31 and 0 < d < 1. This
// is the extended-precision product, computed exactly in integers so that the
// result does not depend on the platform's long double: for radix 8, 3 times
// the double just below 1/3 must stay below 1.
int32_t trunc_product_ext(int32_t b, double d) {
  if (b <= 0) return 0;
  int ex = 0;
  const double f = std::frexp(d, &ex);  // d = f 2^ex, 0.5 <= f < 1
  const auto m = static_cast<uint64_t>(std::ldexp(f, 53));
  ex -= 53;  // d = m 2^ex exactly
  using u128 = unsigned __int128;
  u128 p = u128{static_cast<uint64_t>(b)} * m;  // exact, below 2^84
  const int bits = 128 - (static_cast<uint64_t>(p >> 64) != 0
                              ? std::countl_zero(static_cast<uint64_t>(p >> 64))
                              : 64 + std::countl_zero(static_cast<uint64_t>(p)));
  if (bits > 64) {
    const int sh = bits - 64;
    const u128 rem = p & ((u128{1} << sh) - 1);
    const u128 half = u128{1} << (sh - 1);
    p >>= sh;
    if (rem > half || (rem == half && (p & 1) != 0)) ++p;
    ex += sh;
  }
  // ex < 0: d < 1 and the rounding shift is at most 31 bits.
  return static_cast<int32_t>(p >> -ex);
}

// The text is sized once, at the size bound plus this slack, and never grown
// while a conversion writes it.
constexpr int32_t kTextSlack = 16;

// The chunked writer counts its room in 16 bits: longer texts always take the
// divide-and-conquer conversion. The limit stays clear of 2^16 − 1.
constexpr int32_t kChunkedMaxText = 65000;

// Texts shorter than this are written chunk by chunk in every radix: a power
// table would cost more than the few word divisions it saves.
constexpr int32_t kShortText = 80;

// Numbers of at most this many times e digits (e radix digits per chunk) are
// written chunk by chunk too: their quadratic count of word divisions stays
// below the cost of the divide-and-conquer conversion's powers. In radix 10
// (e = 9) that is up to 45 digits, 1395 bits.
constexpr int32_t kChunkedDigitsPerE = 5;

// Cuts the text after its last non-zero character.
void cut_at_zero_bytes(std::string& s) {
  size_t len = s.size();
  while (len > 0 && s[len - 1] == '\0') --len;
  s.resize(len);
}

// Two hexadecimal characters per byte value, the high nibble's first, in
// either alphabet: radix 16 takes its characters from a group of digits two
// at a time.
struct hex_pairs {
  char lower[256][2];
  char upper[256][2];
};
constexpr hex_pairs make_hex_pairs() {
  hex_pairs t{};
  for (int b = 0; b < 256; ++b) {
    t.lower[b][0] = mp_lower_digits[b >> 4];
    t.lower[b][1] = mp_lower_digits[b & 15];
    t.upper[b][0] = mp_upper_digits[b >> 4];
    t.upper[b][1] = mp_upper_digits[b & 15];
  }
  return t;
}
constexpr hex_pairs kHexPairs = make_hex_pairs();

// The text of a non-zero a in a radix 2^s: each character is s bits of the
// magnitude, read straight from the digits, so the text costs one pass over
// the value whatever its length. s digits hold 31·s bits, exactly 31
// characters: for s <= 4 (radices 2 to 16) each group of s digits is read
// into one 128-bit word and its 31 characters shifted out of it; radix 32
// takes each character's bits on their own.
std::string pow2_text(const mp_int& a, uint16_t radix, bool plus) {
  const int32_t s = std::countr_zero(static_cast<uint32_t>(radix));
  const int64_t bits = mp_bitsize(a);
  const int64_t chars = (bits + s - 1) / s;
  const size_t sign = a.sign == 1 || plus ? 1 : 0;
  std::string text(static_cast<size_t>(chars) + sign, '0');
  if (a.sign == 1) {
    text[0] = '-';
  } else if (plus) {
    text[0] = '+';
  }
  const char* alphabet = mp_uppercase ? mp_upper_digits : mp_lower_digits;
  const mp_digit* d = a.pdigits;
  const uint32_t mask = radix - 1u;
  char* const last = text.data() + text.size() - 1;  // character 0, the lowest
  if (s <= 4) {
    using u128 = unsigned __int128;
    for (int64_t first = 0, g = 0; first < chars; first += DIGIT_BIT, ++g) {
      u128 w = 0;
      for (int32_t k = s - 1; k >= 0; --k) {
        const int64_t i = g * s + k;
        w = (w << DIGIT_BIT) | (i < a.used ? d[i] : 0u);
      }
      const int64_t n = std::min<int64_t>(DIGIT_BIT, chars - first);
      char* out = last - first;
      int64_t c = 0;
      if (s == 4) {
        const auto& pairs = mp_uppercase ? kHexPairs.upper : kHexPairs.lower;
        for (; c + 2 <= n; c += 2) {
          std::memcpy(out - 1, pairs[static_cast<uint32_t>(w) & 0xFF], 2);
          out -= 2;
          w >>= 8;
        }
      }
      for (; c < n; ++c) {
        *out-- = alphabet[static_cast<uint32_t>(w) & mask];
        w >>= s;
      }
    }
    return text;
  }
  for (int64_t k = 0; k < chars; ++k) {
    // Bits [k s, k s + s) of the magnitude; they may straddle two digits.
    const int64_t bit = k * s;
    const auto i = static_cast<uint32_t>(bit / DIGIT_BIT);
    const auto off = static_cast<int32_t>(bit % DIGIT_BIT);
    uint64_t w = d[i];
    if (i + 1u < a.used) w |= uint64_t{d[i + 1]} << DIGIT_BIT;
    last[-k] = alphabet[(w >> off) & mask];
  }
  return text;
}

}  // namespace

void s_mp_reverse(char* buf, uint16_t len) {
  if (len <= 1) return;
  for (uint32_t i = 0, j = len - 1u; j > i; ++i, --j) {
    const char c = buf[i];
    buf[i] = buf[j];
    buf[j] = c;
  }
}

int32_t mp_radix_size(const mp_int& a, uint16_t radix) {
  if (mp_failed()) return 0;
  if (radix < 2 || radix > 36) throw MPXRange("mp_radix_size: radix out of range");
  const int32_t s = a.sign == 1 || mp_show_plus ? 2 : 1;
  const int32_t b = mp_bitsize(a);
  // In radix 2 every bit is a digit, and zero still has its one digit "0".
  if (radix == 2) return s + (b > 0 ? b : 1);
  return s + trunc_product_ext(b, mp_digits_per_bit[radix]) + 1;
}

std::string mp_radix_astr(const mp_int& a, uint16_t radix, bool plus) {
  std::string text;
  const int32_t n = mp_radix_size(a, radix) + kTextSlack;
  if (mp_failed()) return text;
  if (a.used == 0) {
    text = plus ? "+0" : "0";
    return text;
  }
  const int32_t e = mp_radix_exp[radix];
  const bool pow2_radix = (radix & (radix - 1)) == 0;
  if (pow2_radix) return pow2_text(a, radix, plus);
  const bool chunked = n <= kChunkedMaxText && (n < kShortText || kChunkedDigitsPerE * e >= a.used);
  if (!chunked) return s_mp_radix_astr_dc(a, radix, plus, n);

  text.assign(static_cast<size_t>(n), '\0');
  uint16_t maxlen = static_cast<uint16_t>(n);
  char* cursor = text.data();
  s_mp_toradix_n(a, radix, plus, maxlen, cursor);
  if (mp_failed()) {
    text.clear();  // no partial text: the buffer holds nothing meaningful
    return text;
  }
  cut_at_zero_bytes(text);
  return text;
}

std::string mp_radix_str(const mp_int& a, uint16_t radix) {
  return mp_radix_astr(a, radix, mp_show_plus);
}

std::string mp_decimal(const mp_int& a) { return mp_radix_str(a, 10); }
