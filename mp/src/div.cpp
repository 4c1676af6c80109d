// The division entry points and the core that chooses between the schoolbook
// and the recursive method and applies the signs.
#include "div_engine.h"
#include "mp_internal.h"

void s_mp_divrem(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  // The recursive method pays only when both divisor and quotient are long.
  const bool recursive = b.used < a.used && b.used > mp_recdiv_cutoff &&
                         a.used - b.used > mp_recdiv_cutoff;
  if (!recursive) {
    s_mp_div(a, b, q, r);
    return;
  }
  s_mp_divrem_spans(a, b, q, r, a.sign != b.sign ? 1 : 0, a.sign);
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
