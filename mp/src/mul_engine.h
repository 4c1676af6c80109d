// Products on bare digit arrays, below the mp_int records.
//
// mp_mul's recursive methods need many short-lived intermediates: sums of
// halves and thirds, the partial products and their differences. Held as
// mp_int temporaries, each costs an allocation, a zero fill and the checks of
// a public operation, which for the short pieces near the cutoffs outweighs the
// arithmetic itself. The routines here compute the same products by the same
// choice of method (schoolbook, Karatsuba, Toom-3, slicing, decided by the
// same cutoffs on the same clamped lengths at every level), but on digit
// arrays carved from one work area, so that a whole product costs at most one
// allocation.
//
// Conventions: a digit array with its length; lengths passed in are clamped
// (no leading zero digit), 0 stands for the value zero. A product written to r
// fills all an + bn digits of r; r never overlaps an operand or the work area.
#pragma once

#include <cstdint>

#include "digit_span.h"
#include "mp_internal.h"

namespace mp_digits {

// The span helpers (digit_span.h), unqualified in the engine's sources.
using mp_dv::clamp;
using mp_dv::cmp;
using mp_dv::copy;
using mp_dv::zero;

// The methods. by_cutoffs stands for "whatever mul_method or sqr_method
// chooses"; the others name one method for the top level of a product, below
// which the sub-products choose again.
enum class method { by_cutoffs, by_digit, schoolbook, karatsuba, toom3, toom4, sliced, transform };

// The longest shorter operand that the transform takes (mul_transform.cpp).
inline constexpr uint32_t kMaxShort = 16384;

// The one choice of method, made here and nowhere else: for a product of an by
// bn digits and for a square of n digits (an, bn, n > 0). mp_mul and mp_sqr
// ask it at the top level, to know which limit a product meets first, and the
// engine at every level below. By the length mn of the shorter operand and mx
// of the longer one: slices of mn digits when mn >= mp_mul_cutoff and
// mx >= 2·mn; otherwise Toom-3 from mp_toom3_mul_cutoff, Karatsuba from
// mp_mul_cutoff, and below it a product by a digit when mn is 1, the
// schoolbook method otherwise. Squares: Toom-3 from mp_toom3_sqr_cutoff,
// Karatsuba from mp_sqr_cutoff, the schoolbook square below. Toom-4, which
// the start-up leaves unused, comes before Toom-3 from mp_toom4_mul_cutoff
// (mp_toom4_sqr_cutoff for squares). The transform, also unused at start-up,
// comes before all of them, the slicing too, from mp_transform_mul_cutoff
// (mp_transform_sqr_cutoff) up to a shorter operand of kMaxShort digits: it
// cuts a long operand itself. Against a longer operand of at least four
// times its length it takes a shorter one from half that cutoff: there each
// piece costs two thirds of a product, the short operand's transforms being
// made once for all, and measured it is ahead by a third to a half there on
// both kernel sets, where the slices' products are not yet by the transform.
// (Inline: a product of a few digits costs about as much as the choice.)
//
// below_every_mul_cutoff(mn) tells, from the shorter length alone, that the
// choice is the product by a digit or the schoolbook method whatever the
// longer length: mn is below every product cutoff and below half the
// transform's. The short paths of mp_mul ask it instead of the whole choice.
inline bool below_every_mul_cutoff(uint32_t mn) {
  return mn < mp_mul_cutoff && mn < mp_toom3_mul_cutoff && mn < mp_toom4_mul_cutoff &&
         mn < mp_transform_mul_cutoff / 2u;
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

// Work area, in digits, that mul() and sqr() may use for operands of an and
// bn digits (for a square: n and n) with the method top at the top level
// (by_cutoffs: the one mul_method chooses); checked as it is used.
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

}  // namespace mp_digits

// The entries of the mp_int level that run one method at the top level. Each
// does nothing in the error state, gives zero for an empty operand and refuses
// a result beyond the digit limit before any work, with the exception the
// method raises there: the recursive methods grow the result to its length
// first ("mp_grow"), the schoolbook ones ask for one digit more
// ("mp_init_size").
//
// c := |a|·|b| by Karatsuba or Toom-3 (top) at the top level.
void s_mp_mul_recursive(const mp_int& a, const mp_int& b, mp_int& c, mp_digits::method top);
// b := a² with top at the top level; method::by_cutoffs chooses as mp_sqr.
void s_mp_sqr_by(const mp_int& a, mp_int& b, mp_digits::method top);
