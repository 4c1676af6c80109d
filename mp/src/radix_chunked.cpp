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

// Four divisions by d in one sweep from the top digit down: the quotient
// digit of the first is the next input digit of the second, and so on, so the
// four chains of dependent multiplications overlap instead of running one
// after the other. Each sweep takes off four chunks; the top ones may be zero
// once the value runs out, and are dropped at the end.
int32_t s_mp_radix_chunks(mp_digit* x, int32_t n, uint16_t radix, mp_digit* chunks) {
  const mp_chunk_divisor dv(static_cast<uint64_t>(mp_radix_pow[radix]));
  while (n > 0 && x[n - 1] == 0) --n;
  int32_t count = 0;
  while (n > 0) {
    uint64_t r0 = 0, r1 = 0, r2 = 0, r3 = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
      const uint64_t q0 = s_mp_chunk_step((r0 << 31) | x[i], dv, r0);
      const uint64_t q1 = s_mp_chunk_step((r1 << 31) | q0, dv, r1);
      const uint64_t q2 = s_mp_chunk_step((r2 << 31) | q1, dv, r2);
      x[i] = static_cast<mp_digit>(s_mp_chunk_step((r3 << 31) | q2, dv, r3));
    }
    chunks[count++] = static_cast<mp_digit>(r0);
    chunks[count++] = static_cast<mp_digit>(r1);
    chunks[count++] = static_cast<mp_digit>(r2);
    chunks[count++] = static_cast<mp_digit>(r3);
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
