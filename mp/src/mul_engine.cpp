// The product engine: the dispatch that follows the one choice of method
// (mul_engine.h, which explains it) at every level of the recursion, the
// bound of the work area and the entries that run a product or a square on
// digit arrays. Each method lives beside the explanation of its algorithm
// (mul_short.cpp, mul_karatsuba.cpp, mul_toom3.cpp, mul_toom4.cpp,
// mul_transform.cpp, the slicing in mul.cpp, sqr_karatsuba.cpp,
// sqr_toom3.cpp, sqr_toom4.cpp).
#include "mul_engine.h"

#include "mul_engine_internal.h"

namespace mp_internal::mul {

thread_local constinit mp_mul_method_counts counts{};

namespace {

uint32_t mul_by(method m, mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  switch (m) {
    case method::karatsuba:
      return karatsuba(r, a, an, b, bn, w);
    case method::toom3:
      return toom3(r, a, an, b, bn, w);
    case method::toom4:
      return toom4(r, a, an, b, bn, w);
    case method::sliced:
      return bn > an ? sliced(r, b, bn, a, an, w) : sliced(r, a, an, b, bn, w);
    case method::transform:
      return transform(r, a, an, b, bn, w);
    default:  // by_digit, schoolbook
      return mul_short(r, a, an, b, bn);
  }
}

uint32_t sqr_by(method m, mp_digit* r, const mp_digit* a, uint32_t n, work w) {
  switch (m) {
    case method::karatsuba:
      return karatsuba_sqr(r, a, n, w);
    case method::toom3:
      return toom3_sqr(r, a, n, w);
    case method::toom4:
      return toom4_sqr(r, a, n, w);
    case method::transform:
      return transform_sqr(r, a, n, w);
    default:
      return sqr_short(r, a, n);
  }
}

}  // namespace

uint32_t mul_at(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, work w) {
  return mul_by(mul_method(an, bn), r, a, an, b, bn, w);
}

uint32_t sqr_at(mp_digit* r, const mp_digit* a, uint32_t n, work w) { return sqr_by(sqr_method(n), r, a, n, w); }

// The bound, for a product of total length t = an + bn, is S(t) = 12t + 2048.
// One level takes, with n the longer length and B its half or third:
//   Karatsuba  4B + 4 <= 4t/3 + 6       (n < 2t/3, as the shorter is over n/2)
//   Toom-3     16(B + 4) <= 32t/9 + 96
//   slices     2·mn <= 2t/3             (mn <= t/3)
// and hands its sub-products totals of at most 2t/3 + 3, 4t/9 + 10 and 2t/3.
// By induction S covers each level plus its sub-products once t >= 70
// (Toom-3: 32t/9 + 96 + 12(4t/9 + 10) <= 12t); below that a few levels of at
// most a few hundred digits each stay within the constant. Squares take less
// than products of the same length. The transform takes 4n digits for one
// piece and 6n for several (its square 3n), for a length n below twice the
// total (mul_transform.cpp), and a product that wraps past a length n < t
// at most 26s + 2048 for its excess s <= n/4 besides: below S(t) wherever it
// runs as a sub-product, and
// at the top level the work area is its alone. work::take checks the bound as
// it goes.
uint32_t mul_work_bound(uint32_t an, uint32_t bn) { return 12 * (an + bn) + 2048; }

uint32_t mul_work_size(uint32_t an, uint32_t bn, method top) {
  if (top == method::by_cutoffs) top = mul_method(an, bn);
  if (top == method::transform) return transform_work_size(an, bn);
  if (top == method::by_digit || top == method::schoolbook) return 0;
  return mul_work_bound(an, bn);
}

uint32_t mul(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, mp_digit* w,
             mp_digit* w_end, method top) {
  if (an == 0 || bn == 0) {
    zero(r, an + bn);
    return 0;
  }
  return mul_by(top == method::by_cutoffs ? mul_method(an, bn) : top, r, a, an, b, bn, work{w, w_end});
}

uint32_t sqr(mp_digit* r, const mp_digit* a, uint32_t n, mp_digit* w, mp_digit* w_end, method top) {
  if (n == 0) return 0;
  return sqr_by(top == method::by_cutoffs ? sqr_method(n) : top, r, a, n, work{w, w_end});
}

[[gnu::cold]] void set_result_clearing(mp_int& c, uint32_t len, uint32_t written, uint16_t sign) {
  mp_clear_digits(c, written, c.used);
  c.used = static_cast<uint16_t>(len);
  c.sign = len > 0 ? sign : 0;
}

}  // namespace mp_internal::mul

mp_mul_method_counts& mp_mul_methods() { return mp_internal::mul::counts; }
