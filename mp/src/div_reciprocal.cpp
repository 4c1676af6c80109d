// Division by a reciprocal (Barrett's reduction), for a divisor that many
// divisions share (the text conversion's powers of a radix, radix_powers.cpp,
// which keeps each reciprocal with its power).
//
// The division. For P of n digits (top digit non-zero) and
// R = floor(B^(2n) / P), B = 2^31, and any 0 <= x < B^(2n):
//   q' = floor(floor(x / B^(n−1)) · R / B^(n+1))
// satisfies q − 2 <= q' <= q for the true quotient q = floor(x / P) (the
// classical bound of Barrett's reduction: each of the two floors loses less
// than one unit of the quotient). Two products of about n digits replace a
// long division; the products run at the product engine's pace, the long
// division at the schoolbook's. For x well below B^(2n) the first product
// takes only as many of R's top digits as x has digits above B^(n−1), which
// costs at most one unit more (see below): x − q'·P is non-negative
// and below 4P, and at most three subtractions of P give the remainder.
#include "div_engine.h"
#include "mp/mp_cores.h"
#include "mp_assert.h"
#include "mp_internal.h"

void s_mp_reciprocal(const mp_int& p, mp_int& inv) {
  if (mp_failed()) return;
  mp_int num{};
  mp_clear_guard guard(num);
  mp_init(num);
  mp_set(num, 1);
  mp_lshd(num, static_cast<int32_t>(2 * p.used));
  s_mp_divrem(num, p, &inv, nullptr);
}

void s_mp_divrem_by_reciprocal(const mp_int& x, const mp_int& p, const mp_int& inv, mp_int& q, mp_int& r) {
  if (mp_failed()) return;
  const uint32_t n = p.used;
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  mp_int w{};
  s_mp_digit_window(x, static_cast<uint16_t>(n - 1), static_cast<uint16_t>(x.used - 1), w);
  // w = floor(x / B^(n−1)) has m digits. When x is well below P² (the top
  // of a conversion, the quotient halves under it), so is m below n + 1, and
  // R's low s = n − m digits are left out: R_s = floor(R / B^s) and
  //   q'' = floor(w·R_s / B^(n+1−s)).
  // w·R − w·R_s·B^s < w·B^s < B^n, so q'' falls short of q' by at most one:
  // q − 3 <= q'' <= q, and the product is m by m + 1 digits instead of m by
  // n + 1.
  const uint32_t m = w.used;
  const uint32_t s = m < n ? n - m : 0;
  mp_int rs{};
  s_mp_digit_window(inv, static_cast<uint16_t>(s), static_cast<uint16_t>(inv.used - 1), rs);
  mp_mul(w, rs, t);
  const uint32_t shift = n + 1 - s;
  if (t.used > shift) {
    s_mp_digit_window(t, static_cast<uint16_t>(shift), static_cast<uint16_t>(t.used - 1), w);
    mp_copy(w, q);
  } else {
    mp_zero(q);
  }
  mp_mul(q, p, t);
  s_mp_sub(x, t, r);  // q <= the true quotient: no borrow
  for (int k = 0; k < 3 && mp_cmp_mag(r, p) >= 0; ++k) {
    s_mp_sub(r, p, r);
    mp_add_d(q, 1, q);
  }
  MP_ASSERT(mp_cmp_mag(r, p) < 0, mp_internal::check::radix_quotient_estimate);
}

