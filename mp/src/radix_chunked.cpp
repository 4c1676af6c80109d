// The chunked conversion to text. One division by d = radix^e, the largest
// power of the radix that fits one digit, takes e radix digits off the number
// at once (nine decimal digits per division); for the power-of-two radices the
// chunk is a mask and a shift. Every chunk but the top one is written with all
// its e digits, zeros included; the top one without leading zeros.
//
// In the other radices the chunks are taken off a local copy of the digits by
// machine division (a reciprocal instead of a divide instruction, no mp_int
// temporaries), and the text is written in order, two decimal characters at a
// time. The power-of-two radices keep the shift, their digits come out least
// significant first and are reversed at the end.
#include <array>
#include <cstring>
#include <vector>

#include "mp_internal.h"
#include "radix_internal.h"

namespace {

// "00" "01" ... "99": two decimal characters per table entry.
constexpr auto make_pairs() {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}
constexpr std::array<char, 200> decimal_pairs = make_pairs();

}  // namespace

// The chunks are taken off two at a time: b = d² (below 2^62) divides pairs
// of digits, a remainder and the next pair giving two quotient digits at once
// (pair_divisor, word_divisor.h), so that a sweep over the value costs half
// the steps per digit that a division by d costs. Two divisions by b run in
// one sweep from the top pair down: the quotient pair of the first is the
// next input pair of the second, so the two chains of dependent
// multiplications overlap instead of running one after the other (with
// four, the chains' registers no longer fit and the sweep was slower: 1000
// decimal digits in 6.2 us with three, 5.7 us with two, 9.0 us with one).
// Each sweep takes off two remainders below b, each split into two chunks;
// the top ones may be zero once the value runs out, and are dropped at the
// end.
int32_t s_mp_radix_chunks(mp_digit* x, int32_t n, uint16_t radix, mp_digit* chunks) {
  const auto d = static_cast<uint64_t>(mp_radix_pow[radix]);
  const pair_divisor pair(d * d);
  const mp_chunk_divisor half(d);
  while (n > 0 && x[n - 1] == 0) --n;
  int32_t count = 0;
  while (n > 0) {
    uint64_t r[2] = {0, 0};  // scaled remainders
    const int32_t pairs = n / 2;
    if ((n & 1) != 0) {
      // The top digit alone is below b: its quotient is 0 in every chain,
      // and it is the first chain's remainder.
      pair.first_digit(x[n - 1], r[0]);
      x[n - 1] = 0;
    }
    for (int32_t i = pairs - 1; i >= 0; --i) {
      uint64_t q = x[2 * i] | (uint64_t{x[2 * i + 1]} << DIGIT_BIT);
#pragma GCC unroll 2
      for (auto& rk : r) q = pair.pair(q, rk);
      x[2 * i] = static_cast<mp_digit>(q) & MP_DIGIT_MASK;
      x[2 * i + 1] = static_cast<mp_digit>(q >> DIGIT_BIT);
    }
    for (const uint64_t rk : r) {
      uint64_t lo = 0;
      const uint64_t hi = s_mp_chunk_step(pair.unscaled(rk), half, lo);
      chunks[count++] = static_cast<mp_digit>(lo);
      chunks[count++] = static_cast<mp_digit>(hi);
    }
    while (n > 0 && x[n - 1] == 0) --n;
  }
  while (count > 0 && chunks[count - 1] == 0) --count;
  return count;
}

void s_mp_put_chunk(char* end, mp_digit w, uint16_t radix, const char* alphabet) {
  if (radix == 10) {
    // Nine characters: four pairs and the leading one.
    for (int k = 0; k < 4; ++k) {
      const mp_digit p = w % 100;
      w /= 100;
      end -= 2;
      std::memcpy(end, &decimal_pairs[2 * p], 2);
    }
    *--end = static_cast<char>('0' + w);
    return;
  }
  for (int32_t k = mp_radix_exp[radix]; k > 0; --k) {
    *--end = alphabet[w % radix];
    w /= radix;
  }
}

namespace {

// s_mp_toradix_n for a non-zero a in a radix that is not a power of two, with
// the same output: the sign, then the digits; where maxlen runs short, the
// lowest maxlen - 1 of them (the writer produces the digits from the least
// significant end). The chunks come from a local copy of the digits by
// machine division.
void put_by_chunks(const mp_int& a, uint16_t radix, bool plus, uint16_t& maxlen, char*& cursor) {
  constexpr int32_t kLocal = 64;
  mp_digit x_local[kLocal];
  mp_digit c_local[mp_radix_chunks_max(kLocal)];
  std::vector<mp_digit> x_heap, c_heap;
  mp_digit* x = x_local;
  mp_digit* c = c_local;
  if (a.used > kLocal) {
    x_heap.resize(static_cast<size_t>(a.used));
    c_heap.resize(static_cast<size_t>(mp_radix_chunks_max(a.used)));
    x = x_heap.data();
    c = c_heap.data();
  }
  std::memcpy(x, a.pdigits, sizeof(mp_digit) * static_cast<size_t>(a.used));
  const int32_t k = s_mp_radix_chunks(x, a.used, radix, c);

  if (a.sign == 1) {
    *cursor++ = '-';
    --maxlen;
  } else if (plus) {
    *cursor++ = '+';
    --maxlen;
  }
  const char* alphabet = mp_uppercase ? mp_upper_digits : mp_lower_digits;
  const int32_t e = mp_radix_exp[radix];
  char top[32];
  s_mp_put_chunk(top + e, c[k - 1], radix, alphabet);
  int32_t lead = 0;  // the top chunk is non-zero: it has a non-zero character
  while (top[lead] == '0') ++lead;
  const int32_t top_len = e - lead;
  const int64_t total = int64_t{k - 1} * e + top_len;
  const int64_t room = int64_t{maxlen} - 1;

  std::string cut;
  char* out = cursor;
  if (total > room) {
    cut.resize(static_cast<size_t>(total));
    out = cut.data();
  }
  std::memcpy(out, top + lead, static_cast<size_t>(top_len));
  char* p = out + top_len;
  for (int32_t i = k - 2; i >= 0; --i) {
    p += e;
    s_mp_put_chunk(p, c[i], radix, alphabet);
  }
  const int64_t written = total > room ? room : total;
  if (total > room) std::memcpy(cursor, out + (total - room), static_cast<size_t>(room));
  cursor += written;
  maxlen = static_cast<uint16_t>(maxlen - written);
  *cursor = '\0';
}

}  // namespace

void s_mp_toradix_n(const mp_int& a, uint16_t radix, bool plus, uint16_t& maxlen, char*& cursor) {
  if (mp_failed()) return;
  const uint16_t m = a.sign == 1 || plus ? 3 : 2;
  if (radix < 2 || radix > 36 || maxlen < m)
    throw MPXRange("s_mp_toradix_n: radix out of range or maxlen too small");
  if (a.used == 0) {
    char* p = cursor;
    if (plus) *p++ = '+';
    *p++ = '0';
    *p = '\0';
    cursor = p;
    return;
  }

  const int32_t e = mp_radix_exp[radix];
  const mp_digit d = static_cast<mp_digit>(mp_radix_pow[radix]);
  int32_t s = 0;
  const bool pow2 = is_pow2_digit(static_cast<int32_t>(d), s);
  if (!pow2) {
    put_by_chunks(a, radix, plus, maxlen, cursor);
    return;
  }

  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  mp_abs(a, t);
  if (mp_failed()) return;

  // m above guarantees room for the sign, one digit and the zero byte.
  if (a.sign == 1) {
    *cursor++ = '-';
    --maxlen;
  } else if (plus) {
    *cursor++ = '+';
    --maxlen;
  }

  const char* alphabet = mp_uppercase ? mp_upper_digits : mp_lower_digits;
  char* const start = cursor;
  uint16_t count = 0;

  while (!mp_failed() && t.used != 0 && maxlen > 1) {
    mp_digit w = t.pdigits[0] & (d - 1);
    mp_shr(t, s, t);
    const bool last = t.used == 0;
    for (int32_t k = 0; k < e; ++k) {
      *cursor++ = alphabet[w % radix];
      w /= radix;
      ++count;
      --maxlen;
      if ((last && w == 0) || maxlen <= 1) break;
    }
  }
  if (mp_failed()) return;
  s_mp_reverse(start, count);
  *cursor = '\0';
}
