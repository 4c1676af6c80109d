// Divide-and-conquer conversion to text, for large values in radices that are
// not powers of two.
//
// How it works. With the powers pw[j] = radix^(2^j) (each the square of the
// one before), a value x < pw[L]^2 has at most 2^(L+1) radix digits, and
// dividing it by pw[L] splits those digits exactly in half: the quotient is
// the upper 2^L digits and the remainder the lower 2^L digits, both below
// pw[L] = pw[L-1]^2, so each half is again a value of the same kind one level
// down. At level 0 a value below radix^2 is two digits, written directly.
//
// Leading zeros: until the first non-zero digit has been written ("started"),
// zero halves and zero digits are left out; afterwards every half must give
// its full 2^L digits, so a zero quotient or remainder becomes a run of 2^L
// zero characters and a level-0 digit 0 is written as "0".
//
// The top level L is the first j with 2 bitsize(pw[j]) > bitsize(x) + 1,
// which makes pw[L]^2 >= 2^(2 bitsize(pw[L]) - 2) >= 2^bitsize(x) > x. The
// work is a few large divisions per level instead of a quadratic number of
// single-digit divisions. The powers and their reciprocals are kept by the
// thread between conversions (radix_powers.cpp), and each division by a power
// is two products by its reciprocal.
#include <cstring>
#include <span>

#include "mp_internal.h"
#include "radix_internal.h"

namespace {

// Releases the power table and the working copy on every path.
class dc_guard {
 public:
  dc_guard(mp_radix_state& st, mp_int& t) : st_(st), t_(t) {}
  dc_guard(const dc_guard&) = delete;
  dc_guard& operator=(const dc_guard&) = delete;
  ~dc_guard() {
    mp_clear_multi(st_.pw);
    mp_clear(t_);
  }

 private:
  mp_radix_state& st_;
  mp_int& t_;
};

[[noreturn]] void internal_error() { throw MPXRange("mp_radix_astr: internal error"); }

// The text was sized from the size bound; running past it would mean the
// bound or the arithmetic is wrong, which is reported instead of written.
void put(mp_radix_state& st, char c) {
  if (st.pos >= st.text.size()) internal_error();
  st.text[st.pos++] = c;
}

// A value x[0..n) at level >= 1 with few digits, written as the recursion
// below would write it: the same characters and the same leading-zero rule,
// but by machine division of a local copy (radix_chunked.cpp), without a
// quotient and remainder record per level.
void put_small(mp_radix_state& st, const mp_digit* digits, int32_t n, int32_t level) {
  mp_digit x[mp_radix_base_digits];
  mp_digit c[mp_radix_chunks_max(mp_radix_base_digits)];
  char buf[mp_radix_chunks_max(mp_radix_base_digits) * 30];  // e <= 30 characters per chunk
  std::memcpy(x, digits, sizeof(mp_digit) * static_cast<size_t>(n));
  const int32_t k = s_mp_radix_chunks(x, n, st.radix, c);
  const int32_t e = mp_radix_exp[st.radix];
  char* p = buf;
  for (int32_t i = k - 1; i >= 0; --i) {
    p += e;
    s_mp_put_chunk(p, c[i], st.radix, st.alphabet);
  }
  const char* first = buf;
  while (first < p && *first == '0') ++first;
  const int32_t count = static_cast<int32_t>(p - first);
  const int32_t width = int32_t{2} << level;
  if (count > width) internal_error();  // x >= pw[level]^2
  if (st.started) {
    s_mp_put_zeros(st, width - count);
  } else if (count == 0) {
    return;
  }
  st.started = true;
  if (st.pos + static_cast<size_t>(count) > st.text.size()) internal_error();
  std::memcpy(st.text.data() + st.pos, first, static_cast<size_t>(count));
  st.pos += static_cast<size_t>(count);
}

}  // namespace

void s_mp_put_zeros(mp_radix_state& st, int32_t count) {
  if (count <= 0) return;
  if (st.pos + static_cast<size_t>(count) > st.text.size()) internal_error();
  st.text.replace(st.pos, static_cast<size_t>(count), static_cast<size_t>(count), '0');
  st.pos += static_cast<size_t>(count);
}

void s_mp_toradix_rec(mp_radix_state& st, const mp_int& x, int32_t level) {
  if (mp_failed()) return;
  if (level == 0) {
    int32_t v = 0;
    if (!mp_is_longint(x, v) || v < 0 || static_cast<mp_digit>(v) >= st.radix2) internal_error();
    if (v == 0) {
      if (st.started) {
        put(st, '0');
        put(st, '0');
      }
      return;
    }
    const int32_t h = v / st.radix;
    const int32_t l = v % st.radix;
    if (h != 0) {
      st.started = true;
      put(st, st.alphabet[h]);
    } else if (st.started) {
      put(st, '0');
    }
    if (l != 0) {
      st.started = true;
      put(st, st.alphabet[l]);
    } else if (st.started) {
      put(st, '0');
    }
    return;
  }

  if (x.used <= mp_radix_base_digits) {
    put_small(st, x.pdigits, x.used, level);
    return;
  }

  mp_int q{}, r{};
  mp_clear_guard guard(q, r);
  mp_init2(q, r);
  if (mp_failed()) return;
  if (st.cached)
    s_mp_radix_divrem(st.radix, level, x, q, r);
  else
    s_mp_divrem(x, st.pw[level], &q, &r);
  const int32_t half = int32_t{1} << level;
  if (q.used != 0) {
    s_mp_toradix_rec(st, q, level - 1);
  } else if (st.started) {
    s_mp_put_zeros(st, half);
  }
  mp_clear(q);  // the levels below need no more than one quotient at a time
  if (r.used != 0) {
    s_mp_toradix_rec(st, r, level - 1);
  } else if (st.started) {
    s_mp_put_zeros(st, half);
  }
}

std::string s_mp_radix_astr_dc(const mp_int& a, uint16_t radix, bool plus, int32_t n) {
  mp_radix_state st;
  mp_int t{};
  dc_guard guard(st, t);  // st.pw stays empty: the powers are the cache's
  mp_init(t);
  if (mp_failed()) return {};
  mp_abs(a, t);
  if (mp_failed()) return {};

  st.text.assign(static_cast<size_t>(n), '\0');
  st.pos = 0;
  if (a.sign == 1) {
    put(st, '-');
  } else if (plus) {
    put(st, '+');
  }
  st.alphabet = mp_uppercase ? mp_upper_digits : mp_lower_digits;

  // The powers come from the thread's cache, made there once per radix and
  // size (radix_powers.cpp).
  const int32_t B = mp_bitsize(t);
  int32_t L = 0;
  for (;; ++L) {
    const mp_int* p = s_mp_radix_power(radix, L);
    if (mp_failed()) return {};
    if (p == nullptr) internal_error();
    if (2 * mp_bitsize(*p) > B + 1) break;
    if (L + 1 >= static_cast<int32_t>(std::size(st.pw))) internal_error();
  }
  st.cached = true;

  st.radix = radix;
  st.radix2 = mp_digit{radix} * radix;
  st.started = false;
  s_mp_toradix_rec(st, t, L);
  if (mp_failed()) return {};
  st.text.resize(st.pos);
  return std::move(st.text);
}
