// The span core: what every algorithm on bare digit arrays needs besides the
// arithmetic of digit_vector.h, written once. A span is a pointer and a
// length, least significant element first, of 31-bit digits or of 64-bit
// words (the schoolbook division and the gcd keep their working values in
// words). The products, the division, the gcd and the text conversion take
// these and define none of their own.
//
// clamp(x, n)              the length of x[0..n) without its leading zeros.
// cmp(a, an, b, bn)        -1, 0 or 1 as a < b, a = b, a > b, for clamped
//                          lengths.
// cmp_n(a, b, n)           the same for two spans of one length n.
// zero(r, n), copy(r, a, n)   memset and memcpy for spans, n may be 0.
// from_digits, to_digits   digits to words and back with a shift (below).
// digits_into, words_into  a record from a span.
// work                     the work area of an operation on spans.
#pragma once

#include <cstdint>
#include <cstring>

#include "mp/mp_types.h"
#include "mp_assert.h"
#include "mp_internal.h"
#include "word_divisor.h"

namespace mp_internal::digit {

// The work area: digits [w, end) and, for the steps that run on 64-bit words
// (the schoolbook division), words [ww, ww_end), kept apart so that no memory
// is read as both; a product needs no words. Each method takes its own
// intermediates from the front and hands the rest to the steps below it. The
// size that the operation's bound promises is checked at every level, so that
// a wrong bound is a failed consistency check and never a write past the area.
struct work {
  mp_digit* w;
  mp_digit* end;
  uint64_t* ww = nullptr;
  uint64_t* ww_end = nullptr;
  mp_digit* take(uint32_t n) const {
    MP_ASSERT(n <= static_cast<size_t>(end - w), check::product_work_area);
    return w;
  }
  work after(uint32_t n) const { return {w + n, end, ww, ww_end}; }
};

template <class T>
inline uint32_t clamp(const T* x, uint32_t n) {
  while (n > 0 && x[n - 1] == 0) --n;
  return n;
}

template <class T>
inline int32_t cmp_n(const T* a, const T* b, uint32_t n) {
  for (uint32_t i = n; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

template <class T>
inline int32_t cmp(const T* a, uint32_t an, const T* b, uint32_t bn) {
  if (an != bn) return an > bn ? 1 : -1;
  return cmp_n(a, b, an);
}

template <class T>
inline void zero(T* r, uint32_t n) {
  if (n > 0) std::memset(r, 0, size_t{n} * sizeof(T));
}

template <class T>
inline void copy(T* r, const T* a, uint32_t n) {
  if (n > 0) std::memcpy(r, a, size_t{n} * sizeof(T));
}

// w[0..) := x[0..n) 2^s in 64-bit words, for 0 <= s < 64; returns the number
// of words written, ceil((31 n + s) / 64). Two digits (62 bits) go into the
// word being filled at `bits` (below 64) per step; what does not fit starts
// the next word. Plain 64-bit shifts: a division of a few digits spends as
// much on these conversions as on its steps.
inline uint32_t from_digits(uint64_t* w, const mp_digit* x, uint32_t n, int s) {
  uint64_t acc = 0;
  int bits = s;
  uint64_t* out = w;
  const mp_digit* const pairs_end = x + (n & ~1u);
  for (; x != pairs_end; x += 2) {
    const uint64_t pair = x[0] | (uint64_t{x[1]} << DIGIT_BIT);
    acc |= pair << bits;
    if (bits >= kPairSlack) [[likely]] {
      *out++ = acc;
      // 64 - bits is 1 .. 62: the pair's bits beyond the word.
      acc = pair >> (kWordBits - bits);
      bits -= kPairSlack;
    } else {
      bits += kPairBits;
    }
  }
  if ((n & 1) != 0) {
    const uint64_t d = x[0];
    acc |= d << bits;
    if (bits >= kWordBits - DIGIT_BIT) {
      *out++ = acc;
      acc = d >> (kWordBits - bits);
      bits -= kWordBits - DIGIT_BIT;
    } else {
      bits += DIGIT_BIT;
    }
  }
  if (bits > 0) *out++ = acc;
  return static_cast<uint32_t>(out - w);
}

// d[0..nd) := the digits of (w[0..nw) div 2^s), for 0 <= s < 64; words
// beyond nw count as zero. Digit pair i is bits s + 62 i .. of w: from the
// word holding its low bit and, when it crosses into the next, that one's
// low bits.
inline void to_digits(mp_digit* d, uint32_t nd, const uint64_t* w, uint32_t nw, int s) {
  mp_digit* const end = d + nd;
  uint32_t j = 0;
  int off = s;
  // While the next word exists, no bounds to check.
  for (; end - d >= 2 && j + 1 < nw; d += 2) {
    uint64_t pair = w[j] >> off;
    if (off > kPairSlack) pair |= w[j + 1] << (kWordBits - off);
    d[0] = static_cast<mp_digit>(pair) & MP_DIGIT_MASK;
    d[1] = static_cast<mp_digit>(pair >> DIGIT_BIT) & MP_DIGIT_MASK;
    off += kPairBits;
    if (off >= kWordBits) [[likely]] {
      off -= kWordBits;
      ++j;
    }
  }
  // The rest one digit at a time.
  for (; d != end; ++d) {
    uint64_t v = j < nw ? w[j] >> off : 0;
    if (off > kWordBits - DIGIT_BIT && j + 1 < nw) v |= w[j + 1] << (kWordBits - off);
    *d = static_cast<mp_digit>(v) & MP_DIGIT_MASK;
    off += DIGIT_BIT;
    if (off >= kWordBits) {
      off -= kWordBits;
      ++j;
    }
  }
}

// c := the value of x[0..n) (zeros on top allowed) with the given sign when
// not zero. Plain loops: the few digits of a short division cost less than
// calls.
inline void digits_into(mp_int& c, const mp_digit* x, uint32_t n, uint16_t sign) {
  n = clamp(x, n);
  if (!mp_reserve(c, n)) return;
  const uint32_t old = c.used;
  mp_digit* out = c.pdigits;
  for (uint32_t i = 0; i < n; ++i) out[i] = x[i];
  for (uint32_t i = n; i < old; ++i) out[i] = 0;
  c.used = static_cast<uint16_t>(n);
  c.sign = n != 0 ? sign : 0;
}

// c := the digits of (w[0..nw) div 2^s) with the given sign when not zero,
// for a value of at most nd digits.
inline void words_into(mp_int& c, const uint64_t* w, uint32_t nw, int s, uint32_t nd, uint16_t sign) {
  if (!mp_reserve(c, nd)) return;
  const uint32_t old = c.used;
  to_digits(c.pdigits, nd, w, nw, s);
  uint32_t len = nd;
  while (len > 0 && c.pdigits[len - 1] == 0) --len;
  mp_clear_digits(c, nd, old);
  c.used = static_cast<uint16_t>(len);
  c.sign = len != 0 ? sign : 0;
}

}  // namespace mp_internal::digit
