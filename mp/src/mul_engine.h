// Products on bare digit arrays, below the mp_int records: the one choice of
// method, the one entry for short products and squares, and the engine that
// runs the recursive methods.
//
// mp_mul's recursive methods need many short-lived intermediates: sums of
// halves and thirds, the partial products and their differences. Held as
// mp_int temporaries, each costs an allocation, a zero fill and the checks of
// a public operation, which for the short pieces near the cutoffs outweighs the
// arithmetic itself. The engine computes the same products by the same choice
// of method (below, decided by the same cutoffs on the same clamped lengths at
// every level), but on digit arrays carved from one work area, so that a whole
// product costs at most one allocation.
//
// Conventions: a digit array with its length; lengths passed in are clamped
// (no leading zero digit), 0 stands for the value zero. A product written to r
// fills all an + bn digits of r; r never overlaps an operand or the work area
// (the short products for operands of at most kPackedDigits digits excepted,
// as said there).
#pragma once

#include <cstdint>

#include <bit>
#include <cstring>

#include "digit_span.h"
#include "mp_internal.h"
#include "mul_method_counts.h"

namespace mp_internal::mul {

// The span helpers (digit_span.h), unqualified in the engine's sources.
using digit::clamp;
using digit::cmp;
using digit::copy;
using digit::digits_into;
using digit::zero;

// The methods. by_cutoffs stands for "whatever mul_method or sqr_method
// chooses"; the others name one method for the top level of a product, below
// which the sub-products choose again.
enum class method { by_cutoffs, by_digit, schoolbook, karatsuba, toom3, toom4, sliced, transform };

// The longest shorter operand that the transform takes (mul_transform.cpp).
inline constexpr uint32_t kMaxShort = 16384;

// ---- The choice of method ----------------------------------------------------
//
// The one choice of method, made here and nowhere else: for a product of an by
// bn digits and for a square of n digits (an, bn, n > 0). The record entries
// (mp_mul, mp_sqr and the s_mp_ methods) ask it at the top level, to know
// which limit a product meets first, and the engine at every level below.
//
// Products, by the length mn of the shorter operand and mx of the longer:
//   - the transform (mul_transform.cpp) from mp_transform_mul_cutoff up to a
//     shorter operand of kMaxShort digits, before every other method and the
//     slicing too: it cuts a long operand itself. Against a longer operand of
//     at least four times its length it takes a shorter one from half that
//     cutoff: there each piece costs two thirds of a product, the short
//     operand's transforms being made once for all, and measured it is ahead
//     by a third to a half there on both kernel sets, where the slices'
//     products are not yet by the transform;
//   - slices of mn digits (mul.cpp) when mn >= mp_mul_cutoff and mx >= 2·mn:
//     halves or thirds of both would multiply mostly empty pieces, so the
//     long operand is cut into slices, each multiplied by the short one;
//   - Toom-4 from mp_toom4_mul_cutoff, Toom-3 from mp_toom3_mul_cutoff,
//     Karatsuba from mp_mul_cutoff (mul_toom4.cpp, mul_toom3.cpp,
//     mul_karatsuba.cpp);
//   - below every cutoff the short product (mul_short below): by a digit when
//     mn is 1, the schoolbook method otherwise.
// Squares: the transform from mp_transform_sqr_cutoff (up to kMaxShort
// digits), Toom-4 from mp_toom4_sqr_cutoff, Toom-3 from mp_toom3_sqr_cutoff,
// Karatsuba from mp_sqr_cutoff, the short square (sqr_short) below. Toom-4
// and the transform are left unused by the start-up values of their cutoffs
// (mp_never); mp_set_tuned_cutoffs brings them in.
// (Inline: a product of a few digits costs about as much as the choice.)
//
// below_every_mul_cutoff(mn) tells, from the shorter length alone, that the
// choice is the short product whatever the longer length: mn is below every
// product cutoff and below half the transform's; below_every_sqr_cutoff(n)
// the same for a square. The records' short paths ask these instead of the
// whole choice.
inline bool below_every_mul_cutoff(uint32_t mn) {
  return mn < mp_mul_cutoff && mn < mp_toom3_mul_cutoff && mn < mp_toom4_mul_cutoff &&
         mn < mp_transform_mul_cutoff / 2u;
}

inline bool below_every_sqr_cutoff(uint32_t n) {
  return n < mp_sqr_cutoff && n < mp_toom3_sqr_cutoff && n < mp_toom4_sqr_cutoff && n < mp_transform_sqr_cutoff;
}

inline method mul_method(uint32_t an, uint32_t bn) {
  const uint32_t mn = an < bn ? an : bn;
  const uint32_t mx = an < bn ? bn : an;
  if (mn <= kMaxShort && (mn >= mp_transform_mul_cutoff || (mx >= 4 * mn && mn >= mp_transform_mul_cutoff / 2)))
    return method::transform;
  if (mn >= mp_mul_cutoff && mx >= 2 * mn) return method::sliced;
  if (mn >= mp_toom4_mul_cutoff) return method::toom4;
  if (mn >= mp_toom3_mul_cutoff) return method::toom3;
  if (mn >= mp_mul_cutoff) return method::karatsuba;
  return mn == 1 ? method::by_digit : method::schoolbook;
}

inline method sqr_method(uint32_t n) {
  if (n >= mp_transform_sqr_cutoff && n <= kMaxShort) return method::transform;
  if (n >= mp_toom4_sqr_cutoff) return method::toom4;
  if (n >= mp_toom3_sqr_cutoff) return method::toom3;
  if (n >= mp_sqr_cutoff) return method::karatsuba;
  return method::schoolbook;
}

// ---- The short products -------------------------------------------------------
//
// The one entry for the products that the choice above leaves to the short
// method, and for the schoolbook method wherever it is asked for by name
// (s_mp_mul_digs, s_mp_sqr): the record entries and the engine's recursion
// at its base all come here. Below kPackedDigits digits two neighbouring
// digits are joined into one 62-bit word and the product is formed on the
// words (mul_short.cpp explains how); above, the layer's vector kernels
// (digit::mul_schoolbook, digit::sqr_schoolbook), or the product by a digit
// when one operand has one digit. Up to four digits each the product is
// inline: a call costs about as much as the product there.

// How often each method ran on this thread (mul_method_counts.h).
extern thread_local constinit mp_mul_method_counts counts;

// Products and squares of operands of at most this many digits are formed
// in 62-bit words (mul_short.cpp): below it the vector kernels' set-up (a
// padded copy of one operand, the lanes turned into digits) and the engine's
// work area cost more than the digit products themselves.
inline constexpr uint32_t kPackedDigits = 32;

// Word k of the digits x[0..n) for the products in 62-bit words: two
// digits lo + hi·2^31, the last one alone, or zero past them. On a
// little-endian processor the two digits are one 64-bit load v = lo + hi·2^32,
// and the word is v − hi·2^31.
inline uint64_t packed_word(const mp_digit* x, uint32_t n, uint32_t k) {
  if (2 * k + 1 < n) {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t v;
      std::memcpy(&v, x + 2 * k, sizeof v);
      return v - ((v >> 32) << DIGIT_BIT);
    } else {
      return x[2 * k] | (uint64_t{x[2 * k + 1]} << DIGIT_BIT);
    }
  }
  return 2 * k < n ? x[2 * k] : 0;
}

// Word k (below 2^62) of a product into its digits 2k and 2k + 1, as far as
// r[0..n) goes; little-endian, one 64-bit store of lo + hi·2^32 = w + hi·2^31.
inline void packed_put(mp_digit* r, uint32_t n, uint32_t k, uint64_t w) {
  if (2 * k + 1 < n) {
    if constexpr (std::endian::native == std::endian::little) {
      const uint64_t v = w + ((w >> DIGIT_BIT) << DIGIT_BIT);
      std::memcpy(r + 2 * k, &v, sizeof v);
    } else {
      r[2 * k] = static_cast<mp_digit>(w) & MP_DIGIT_MASK;
      r[2 * k + 1] = static_cast<mp_digit>(w >> DIGIT_BIT);
    }
  } else if (2 * k < n) {
    r[2 * k] = static_cast<mp_digit>(w) & MP_DIGIT_MASK;
  }
}

// r[0..an+bn) := a·b for 0 < an, bn <= 4 (two words each); with room for
// eight digits in r, the four words are stored whole (the product's digits
// from an + bn up are zero), which saves the tests of the length. Every
// operand digit is read before r is written.
inline void mul_two_words(mp_digit* r, uint32_t room, const mp_digit* a, uint32_t an, const mp_digit* b,
                          uint32_t bn) {
  constexpr uint64_t kWordMask = (uint64_t{1} << (2 * DIGIT_BIT)) - 1;
  const uint64_t a0 = packed_word(a, an, 0), a1 = packed_word(a, an, 1);
  const uint64_t b0 = packed_word(b, bn, 0), b1 = packed_word(b, bn, 1);
  // Word products are below 2^124, so each carry fits 64 bits and the middle
  // column, two products and a carry, stays below 2^126.
  const unsigned __int128 low = static_cast<unsigned __int128>(a0) * b0;
  const unsigned __int128 mid = static_cast<unsigned __int128>(a0) * b1 + static_cast<unsigned __int128>(a1) * b0 +
                                static_cast<uint64_t>(low >> (2 * DIGIT_BIT));
  const unsigned __int128 high = static_cast<unsigned __int128>(a1) * b1 + static_cast<uint64_t>(mid >> (2 * DIGIT_BIT));
  const uint32_t n = room >= 8 ? 8 : an + bn;
  packed_put(r, n, 0, static_cast<uint64_t>(low) & kWordMask);
  packed_put(r, n, 1, static_cast<uint64_t>(mid) & kWordMask);
  packed_put(r, n, 2, static_cast<uint64_t>(high) & kWordMask);
  packed_put(r, n, 3, static_cast<uint64_t>(high >> (2 * DIGIT_BIT)));
}

// The kernels in 62-bit words (mul_short.cpp) for 0 < an, bn, n <=
// kPackedDigits: r[0..an+bn) := a·b, r[0..2n) := a². Every operand digit is
// read before any digit of r is written, so r may overlap the operands.
void mul_packed(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn);
void sqr_packed(mp_digit* r, const mp_digit* a, uint32_t n);

// The entries' out-of-line part (mul_short.cpp): the same contract for the
// operands longer than kPackedDigits and for a part of a product.
uint32_t mul_short_long(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols);
uint32_t sqr_short_long(mp_digit* r, const mp_digit* a, uint32_t n);

// r[0..cols) := the low cols digits of a·b (0 < an, bn; cols <= an + bn, all
// of them by default) by the schoolbook method, or by a digit when one operand
// has one digit; returns the clamped length of r[0..cols). room (at least
// cols) is what r can take: digits from cols up to room may be written with
// zeros. When neither operand is longer than kPackedDigits, every operand
// digit is read before r is written, so that r may overlap the operands;
// otherwise it must not.
inline uint32_t mul_short(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn,
                          uint32_t cols, uint32_t room) {
  if (an > kPackedDigits || bn > kPackedDigits || cols != an + bn) return mul_short_long(r, a, an, b, bn, cols);
  if ((an | bn) == 1) [[unlikely]] {  // a digit by a digit, without the words
    const uint64_t t = uint64_t{a[0]} * b[0];
    r[0] = mp_lo(t);
    r[1] = static_cast<mp_digit>(mp_hi(t));
    return r[1] != 0 ? 2 : r[0] != 0 ? 1 : 0;
  }
  if (an > 1 && bn > 1) ++counts.schoolbook;
  if (an <= 4 && bn <= 4)
    mul_two_words(r, room, a, an, b, bn);
  else
    mul_packed(r, a, an, b, bn);
  return clamp(r, cols);
}

inline uint32_t mul_short(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  return mul_short(r, a, an, b, bn, an + bn, an + bn);
}

// r[0..2n) := a² (0 < n) by the schoolbook square; returns its clamped
// length. room as for mul_short. r may overlap a when n <= kPackedDigits;
// otherwise it must not.
inline uint32_t sqr_short(mp_digit* r, const mp_digit* a, uint32_t n, uint32_t room) {
  if (n > kPackedDigits) return sqr_short_long(r, a, n);
  ++counts.sqr_schoolbook;
  if (n <= 4)
    mul_two_words(r, room, a, n, a, n);
  else
    sqr_packed(r, a, n);
  return clamp(r, 2 * n);
}

inline uint32_t sqr_short(mp_digit* r, const mp_digit* a, uint32_t n) { return sqr_short(r, a, n, 2 * n); }

// ---- The engine ---------------------------------------------------------------

// Work area, in digits, that mul() and sqr() may use for operands of an and
// bn digits (for a square: n and n) with the method top at the top level
// (by_cutoffs: the one mul_method chooses; none for the short product);
// checked as it is used.
uint32_t mul_work_size(uint32_t an, uint32_t bn, method top);

// Work area, in digits, that covers a product of an by bn digits whichever
// method it takes, and every product of a smaller total: for callers that
// clamp or cut their operands after sizing the area.
uint32_t mul_work_bound(uint32_t an, uint32_t bn);

// r[0..an+bn) := a·b; returns the product's clamped length. The work area is
// [w, w_end), at least mul_work_size(an, bn) digits. An empty operand gives
// zero.
uint32_t mul(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, mp_digit* w,
             mp_digit* w_end, method top = method::by_cutoffs);

// r[0..2n) := a²; returns its clamped length. The work area as for mul.
uint32_t sqr(mp_digit* r, const mp_digit* a, uint32_t n, mp_digit* w, mp_digit* w_end,
             method top = method::by_cutoffs);

// ---- Results into records ------------------------------------------------------
//
// The one end of every product stored into a record: c's digits [0, len)
// hold the result, clamped, and [len, written) are zero; the digits above,
// up to c's former length, are cleared and c takes the length and, unless
// the result is zero, the sign.
// (The clearing, seldom needed in a loop of products, is a call of its own,
// which keeps the short products' path free of a frame.)
void set_result_clearing(mp_int& c, uint32_t len, uint32_t written, uint16_t sign);

inline void set_result(mp_int& c, uint32_t len, uint32_t written, uint16_t sign) {
  if (c.used > written) [[unlikely]] {
    set_result_clearing(c, len, written, sign);
    return;
  }
  c.used = static_cast<uint16_t>(len);
  c.sign = len > 0 ? sign : 0;
}

// c := the n-digit result (n <= 2·kPackedDigits) that form(r, room) writes
// to r[0..n), returning its clamped length, with the given sign: for the
// short products, which read their operands whole before they write. form may
// write zeros up to the room it is given. Straight into c's array when it has
// room (even when it holds an operand), otherwise into locals and then into
// c, grown (which would move an operand that c holds).
template <class Form>
[[gnu::noinline]] void short_into_locals(mp_int& c, uint16_t sign, Form form) {
  mp_digit p[2 * kPackedDigits];
  const uint32_t len = form(p, 2 * kPackedDigits);
  digits_into(c, p, len, sign);
}

template <class Form>
inline void short_into(mp_int& c, uint32_t n, uint16_t sign, Form form) {
  if (c.alloc >= n) [[likely]] {
    set_result(c, form(c.pdigits, c.alloc), n, sign);
    return;
  }
  short_into_locals(c, sign, form);
}

}  // namespace mp_internal::mul

// The entries of the mp_int level that run one method at the top level. Each
// does nothing in the error state, gives zero for an empty operand and refuses
// a result beyond the digit limit before any work, with the exception the
// method raises there: the recursive methods grow the result to its length
// first ("mp_grow"), the schoolbook ones ask for one digit more
// ("mp_init_size").
//
// c := |a|·|b| by Karatsuba or Toom-3 (top) at the top level.
void s_mp_mul_recursive(const mp_int& a, const mp_int& b, mp_int& c, mp_internal::mul::method top);
// b := a² with top at the top level; method::by_cutoffs chooses as mp_sqr.
void s_mp_sqr_by(const mp_int& a, mp_int& b, mp_internal::mul::method top);
