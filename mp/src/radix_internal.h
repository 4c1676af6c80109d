// The text conversion's tables and the state of its divide-and-conquer
// method, shared by the conversion's sources and their tests; not part of the
// public interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mp/mp_base.h"
#include "word_divisor.h"

// The largest radix of a text: the digits 0-9 and the letters a-z.
inline constexpr int mp_radix_max = 36;

// The digit of value v is character v; conversions take the upper-case
// alphabet when mp_uppercase is set. (36 characters and a terminating zero.)
inline constexpr char mp_lower_digits[37] = "0123456789abcdefghijklmnopqrstuvwxyz";
inline constexpr char mp_upper_digits[37] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Radix digits per bit, ln 2 / ln r rounded to the nearest double, indexed by
// the radix 3..36 (entries 0..2 are unused).
extern const double mp_digits_per_bit[37];

// The state of one divide-and-conquer conversion, shared by the recursive
// steps (s_mp_toradix_rec, s_mp_put_zeros) that one mp_radix_astr call starts.
struct mp_radix_state {
  std::string text;      // sized once, never grown
  size_t pos = 0;        // index of the next character in text
  uint16_t radix = 10;
  mp_digit radix2 = 100;  // radix * radix
  bool started = false;   // a non-zero digit has been written
  const char* alphabet = mp_lower_digits;
  mp_int pw[20] = {};  // pw[j] = radix^(2^j)
  // Set by the conversion: the powers are the thread's cached ones (read
  // through s_mp_radix_power and divided by s_mp_radix_divrem), and pw is
  // unused.
  bool cached = false;
};

// Appends the digits of x (0 <= x < radix^(2^(level+1))): exactly 2^(level+1) digits
// once a non-zero digit has been written, without leading zeros before that.
void s_mp_toradix_rec(mp_radix_state& st, const mp_int& x, int32_t level);
// Appends count zero digits (none for count <= 0).
void s_mp_put_zeros(mp_radix_state& st, int32_t count);

// The chunks are taken off by the divisions of word_divisor.h. Every chunk
// divisor is at least 2^25 (36^5 is the smallest), so a value of n digits
// has at most 31 n / 25 + 1 chunks; they are taken four at a time.
constexpr int32_t mp_radix_chunks_max(int32_t n) { return n * 31 / 25 + 5; }

// Splits the value x[0..n) into its radix chunks, least significant first:
// chunks[k] holds mp_radix_exp[radix] radix digits. x is consumed (left zero).
// Returns the number of chunks, 0 for the value 0; chunks needs room for
// mp_radix_chunks_max(n) entries.
int32_t s_mp_radix_chunks(mp_digit* x, int32_t n, uint16_t radix, mp_digit* chunks);

// Writes the chunk w as exactly e = mp_radix_exp[radix] characters, zeros
// included, ending just before end.
void s_mp_put_chunk(char* end, mp_digit w, uint16_t radix, const char* alphabet);

// Pieces of the divide-and-conquer conversion with at most this many digits
// are converted by machine division (s_mp_radix_chunks) instead of being
// split further; below it the quadratic chunk loop beats the divisions
// (decimal text of 500 and 1301 digits: 40 and 170 us with 64, 45 and 183 us
// with 128, about the same with 32, whose divisions' products are short ones).
inline constexpr int32_t mp_radix_base_digits = 64;

// The calling thread's cached power radix^(2^j) (radix_powers.cpp), made on
// first use; null beyond the largest power any value within the digit limit
// needs, or in the error state. The power stays where it is until the cache
// is released or gives the radix's place to another radix.
const mp_int* s_mp_radix_power(uint16_t radix, int32_t j);
// The digit arrays the calling thread's cache holds (for checks that count
// the arrays alive).
long s_mp_radix_cache_arrays();
// q, r := x div P, x mod P for P = s_mp_radix_power(radix, j), already made,
// and 0 <= x < P², through P's cached reciprocal. q and r are distinct
// records, neither of them x.
void s_mp_radix_divrem(uint16_t radix, int32_t j, const mp_int& x, mp_int& q, mp_int& r);

// The divide-and-conquer conversion of a non-zero a into a text of at most n
// characters (n from the size bound); the strategy mp_radix_astr takes for
// large values in radices that are not powers of two.
std::string s_mp_radix_astr_dc(const mp_int& a, uint16_t radix, bool plus, int32_t n);

// Reading text (radix_read.cpp). A text's sign and its digits without sign
// and leading zeros (empty for zero), for 2 <= radix <= mp_radix_max; a text
// that is not an integer in the radix is refused by MPXRange.
struct radix_text {
  bool negative;
  std::string_view digits;
};
radix_text s_mp_parse_radix_text(std::string_view text, int radix);
// r := the value of digits (as s_mp_parse_radix_text leaves them, not empty)
// for a record r that holds no array yet. False when the value is beyond the
// digit limit or a step failed (mp_error is then set); r may hold an array
// then, which the caller releases.
bool s_mp_read_radix_digits(mp_int& r, std::string_view digits, int radix);
