// The square dispatcher and the schoolbook squaring.
//
// mp_sqr chooses Toom-3 from mp_toom3_sqr_cutoff digits, Karatsuba from
// mp_sqr_cutoff, the schoolbook method below (mp_digits::sqr_method, which
// the engine asks again for every sub-square); Toom-4 and the transform from
// their own cutoffs.
//
// The schoolbook square uses the symmetry of its digit products: a[i]·a[j]
// and a[j]·a[i] are the same, so each cross product is formed once, their sum
// T doubled and the squares a[i]² on the diagonal added, about half the digit
// products of a general product. Up to a few dozen digits this is done in
// 62-bit words (sqr_packed, mul_short.cpp); above, the layer's
// sqr_schoolbook forms T with the
// product's vector column blocks, each block taking only the rows whose cross
// products fall into it (mul_schoolbook.cpp).
#include "mul_engine_internal.h"

namespace mp_digits {

uint32_t sqr_basecase(mp_digit* r, const mp_digit* a, uint32_t n) {
  ++counts.sqr_schoolbook;
  mp_dv::sqr_schoolbook(r, a, n);
  return clamp(r, 2 * n);
}

}  // namespace mp_digits

void s_mp_sqr_by(const mp_int& a, mp_int& b, mp_digits::method top) {
  if (mp_failed()) return;
  const uint32_t n = a.used;
  if (n == 0) {
    mp_zero(b);
    return;
  }
  using mp_digits::method;
  const method m = top == method::by_cutoffs ? mp_digits::sqr_method(n) : top;
  if (n <= mp_digits::kPackedDigits && m == method::schoolbook) {
    // A few digits: the square in locals, without the engine's work area and
    // the kernels' set-up.
    const mp_digit* pa = a.pdigits;
    mp_digits::store_packed(b, 2 * n, 0, [&](mp_digit* r) { mp_digits::sqr_packed(r, pa, n); });
    ++mp_digits::counts.sqr_schoolbook;
    return;
  }
  if (m != method::schoolbook) {
    if (2 * n > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
  } else if (2 * n + 1 > MP_MAXDIGITS) {
    throw MPXMaxDigits("mp_init_size");
  }
  s_mp_mul_engine(a, nullptr, b, 0, m);
}

void mp_sqr(const mp_int& a, mp_int& b) {
  const uint32_t n = a.used;
  if (n != 0 && n <= 2 && mp_error == MP_OKAY && mp_digits::sqr_method(n) == mp_digits::method::schoolbook) {
    // One or two digits: the square formed and stored at once.
    const uint64_t x0 = a.pdigits[0], x1 = n == 2 ? a.pdigits[1] : 0;
    mp_digit p[4];
    uint64_t t = x0 * x0;
    p[0] = mp_lo(t);
    t = mp_hi(t) + 2 * (x0 * x1);  // below 2^63 + 2^31
    p[1] = mp_lo(t);
    t = mp_hi(t) + x1 * x1;
    p[2] = mp_lo(t);
    p[3] = static_cast<mp_digit>(mp_hi(t));
    ++mp_digits::counts.sqr_schoolbook;
    mp_digits::store_short(b, p, 2 * n, 0);
    return;
  }
  if (n != 0 && n <= mp_digits::kPackedDigits && mp_error == MP_OKAY &&
      mp_digits::sqr_method(n) == mp_digits::method::schoolbook) {
    const mp_digit* pa = a.pdigits;
    mp_digits::store_packed(b, 2 * n, 0, [&](mp_digit* r) {
      if (n <= 4)  // two words: inline, a call costs about as much
        mp_digits::mul_two_words(r, pa, n, pa, n);
      else
        mp_digits::sqr_packed(r, pa, n);
    });
    ++mp_digits::counts.sqr_schoolbook;
    return;
  }
  s_mp_sqr_by(a, b, mp_digits::method::by_cutoffs);
}

void s_mp_sqr(const mp_int& a, mp_int& b) { s_mp_sqr_by(a, b, mp_digits::method::schoolbook); }
