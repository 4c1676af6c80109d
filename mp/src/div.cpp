// The division entry points and the core that chooses between the schoolbook
// and the recursive method and applies the signs.
#include "mp_internal.h"

void s_mp_divrem(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  // The recursive method pays only when both divisor and quotient are long.
  const bool recursive = b.used < a.used && b.used > mp_recdiv_cutoff &&
                         a.used - b.used > mp_recdiv_cutoff;
  if (!recursive) {
    s_mp_div(a, b, q, r);
    return;
  }
  mp_int Q{}, R{};
  mp_clear_guard guard(Q, R);
  mp_init2(Q, R);
  if (mp_failed()) return;
  const uint16_t sa = a.sign;
  const uint16_t sb = b.sign;
  // The magnitudes share a's and b's digits; the results go to Q and R and
  // are exchanged out only at the end, so q and r may be a or b.
  const mp_int ma = mp_magnitude_alias(a);
  const mp_int mb = mp_magnitude_alias(b);
  s_mp_recdiv(ma, mb, q != nullptr, Q, R);
  if (mp_failed()) return;
  if (q != nullptr) {
    if (Q.used != 0) Q.sign = sa != sb ? 1 : 0;
    mp_exch(Q, *q);
  }
  if (r != nullptr) {
    if (R.used != 0) R.sign = sa;
    mp_exch(R, *r);
  }
}

void mp_divrem(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  if (q == nullptr) {
    if (r != nullptr) mp_mod(a, b, *r);
    return;
  }
  if (mp_failed()) return;
  if (b.used == 0) throw MPXRange("mp_divrem: b=0");
  s_mp_divrem(a, b, q, r);
}

void mp_div(const mp_int& a, const mp_int& b, mp_int& q) { mp_divrem(a, b, &q, nullptr); }

void mp_mod(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  int32_t v;
  if (mp_is_longint(b, v)) {
    int32_t w = 0;
    mp_mod_int(a, v, w);
    mp_set_int(c, w);
    return;
  }
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  if (mp_failed()) return;
  s_mp_divrem(a, b, nullptr, &t);
  if (mp_failed()) return;
  // The truncating remainder has the sign of a; the floored one that of b.
  if (t.used != 0 && t.sign != b.sign) {
    mp_add(b, t, c);
  } else {
    mp_exch(t, c);
  }
}
