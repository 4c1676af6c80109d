// The product dispatcher and the products by a digit and by a 32-bit integer.
//
// mp_mul picks the method by the length mn of the shorter operand: schoolbook
// below mp_mul_cutoff, Karatsuba below mp_toom3_mul_cutoff, Toom-3 above. When
// the longer operand has at least 2·mn digits, splitting both into halves or
// thirds would multiply mostly empty pieces, so the longer one is cut instead
// into slices of mn digits, each multiplied by the whole shorter operand. The
// products are added into the result at their offsets from the lowest slice
// up; near the digit limit they are accumulated from the top slice down,
//   t1 = top·S;  then per slice  t1 = t1·2^(31·mn) + slice·S,
// so that the limit is refused by the shift or the addition that crosses it.
// Every sub-product goes through mp_mul again, so each level chooses afresh.
#include <climits>
#include <cstring>

#include "mp_internal.h"
#include "mul_digits.h"

namespace {

// How many record-level recursive products enclose the current one on this
// thread. The outermost two levels run on records, exactly as described in
// mul_karatsuba.cpp, mul_toom3.cpp and above: their temporaries, their
// growth of the destination and the order of their allocations are what a
// caller can see. Below them the sub-products are private, and are formed on
// bare digit arrays.
thread_local uint32_t mul_depth = 0;

struct depth_guard {
  depth_guard() { ++mul_depth; }
  ~depth_guard() { --mul_depth; }
  depth_guard(const depth_guard&) = delete;
  depth_guard& operator=(const depth_guard&) = delete;
};

// Up to this many product digits no step of the recursive methods can reach
// the digit limit, so the product may be formed on bare digit arrays; longer
// products take the record-level methods, which raise at the step the limit
// is crossed.
constexpr uint32_t kDigitsPathLimit = MP_MAXDIGITS - 4 * 16;

bool use_digits_path(uint32_t total) { return mul_depth >= 2 && total <= kDigitsPathLimit; }

// c := a·b with the given sign, formed on digit arrays (mul_digits.h) by the
// method mp_mul would choose at every level, in one work area: on the stack
// for short operands, else one allocation. c is written last, so it may be a
// or b; it is grown to a.used + b.used digits first when it has less room.
void mul_by_digits(const mp_int& a, const mp_int& b, mp_int& c, uint16_t neg) {
  constexpr uint32_t kStackDigits = 8192;
  const uint32_t total = uint32_t{a.used} + b.used;
  const uint32_t need = total + mp_digits::mul_work_size(a.used, b.used);
  mp_digit local[kStackDigits];
  mp_int heap{};
  mp_clear_guard guard(heap);
  mp_digit* r = local;
  if (need > kStackDigits) {
    heap.pdigits = static_cast<mp_digit*>(mp_getmem(need * sizeof(mp_digit)));
    if (heap.pdigits == nullptr) throw MPXMemory("mp_init_prim: alloc");
    r = heap.pdigits;
  }
  const uint32_t len = mp_digits::mul(r, a.pdigits, a.used, b.pdigits, b.used, r + total);
  if (c.alloc < total) {
    mp_grow(c, static_cast<uint16_t>(total));
    if (mp_failed()) return;
  }
  const uint32_t olduse = c.used;
  std::memcpy(c.pdigits, r, size_t{len} * sizeof(mp_digit));
  if (olduse > len) std::memset(c.pdigits + len, 0, size_t{olduse - len} * sizeof(mp_digit));
  c.used = static_cast<uint16_t>(len);
  c.sign = len > 0 ? neg : 0;
}

// r[0..rn) += x[0..xn); the sum fits rn digits.
void add_at(mp_digit* r, uint32_t rn, const mp_digit* x, uint32_t xn) {
  mp_digit carry = 0;
  uint32_t i = 0;
  for (; i < xn; ++i) {
    const mp_digit t = r[i] + x[i] + carry;
    r[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
  for (; carry != 0 && i < rn; ++i) {
    const mp_digit t = r[i] + carry;
    r[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
}

}  // namespace

void s_mp_mul_arrays(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  const uint16_t neg = a.sign != b.sign ? 1 : 0;
  if (a.used == 0 || b.used == 0) {
    mp_zero(c);
    return;
  }
  if (uint32_t{a.used} + b.used > kDigitsPathLimit) {
    mp_mul(a, b, c);
    return;
  }
  mul_by_digits(a, b, c, neg);
}

void mp_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  // Everything needed from the operands is read here, before c (which may be
  // either of them) is written.
  const uint16_t neg = a.sign != b.sign ? 1 : 0;
  const bool a_short = b.used > a.used;
  const mp_int& shorter = a_short ? a : b;
  const mp_int& longer = a_short ? b : a;
  const uint32_t mn = shorter.used;
  const uint32_t mx = longer.used;

  if (mn < mp_mul_cutoff || mx < 2 * mn) {
    if (mn == 0) {
      mp_zero(c);
      return;
    }
    if (mn >= mp_mul_cutoff && use_digits_path(mn + mx)) {
      mul_by_digits(a, b, c, neg);
      return;
    }
    const depth_guard depth;
    if (mn >= mp_toom3_mul_cutoff) {
      s_mp_toom3_mul(a, b, c);
    } else if (mn >= mp_mul_cutoff) {
      s_mp_karatsuba_mul(a, b, c);
    } else if (a.used == 1) {
      mp_mul_d(b, a.pdigits[0], c);
    } else if (b.used == 1) {
      mp_mul_d(a, b.pdigits[0], c);
    } else {
      s_mp_mul_digs(a, b, c, static_cast<uint16_t>(uint32_t{a.used} + b.used + 1));
    }
  } else if (use_digits_path(mn + mx)) {
    mul_by_digits(a, b, c, neg);
    return;
  } else {
    const depth_guard depth;
    mp_int t1{}, t2{};
    mp_clear_guard guard(t1, t2);
    mp_init2(t1, t2);
    if (mp_failed()) return;
    const uint32_t q = mx / mn;  // at least 2
    const mp_int s = mp_magnitude_alias(shorter);
    mp_int w{};
    if (mn + mx <= kDigitsPathLimit) {
      // From the lowest slice up, each product added into t1 at its offset:
      // one pass over each product instead of shifting the whole partial
      // result once per slice. t1 is grown once, to the product's length.
      const uint32_t total = mn + mx;
      mp_grow(t1, static_cast<uint16_t>(total));
      if (mp_failed()) return;
      for (uint32_t lo = 0; lo <= q * mn && lo < mx; lo += mn) {
        s_mp_digit_window(longer, static_cast<uint16_t>(lo), static_cast<uint16_t>(lo + mn - 1), w);
        mp_mul(w, s, t2);
        if (mp_failed()) return;
        add_at(t1.pdigits + lo, total - lo, t2.pdigits, t2.used);
      }
      t1.used = static_cast<uint16_t>(total);
      mp_clamp(t1);
      mp_exch(t1, c);  // the guard releases c's old array
      if (mp_failed()) return;
      c.sign = c.used > 0 ? neg : 0;
      return;
    }
    uint32_t lo = q * mn;
    uint32_t hi = lo + mn - 1;
    // The top slice holds the mx mod mn leading digits; it is empty, and
    // t1 = 0, when mn divides mx.
    s_mp_digit_window(longer, static_cast<uint16_t>(lo), static_cast<uint16_t>(hi), w);
    mp_mul(w, s, t1);
    for (uint32_t k = 0; k < q; ++k) {
      lo -= mn;
      hi -= mn;
      s_mp_digit_window(longer, static_cast<uint16_t>(lo), static_cast<uint16_t>(hi), w);
      mp_mul(w, s, t2);
      mp_lshd(t1, static_cast<int32_t>(mn));
      mp_add(t1, t2, t1);
    }
    mp_exch(t1, c);  // the guard releases c's old array
  }
  if (mp_failed()) return;
  c.sign = c.used > 0 ? neg : 0;
}

void mp_mul_d(const mp_int& a, mp_digit d, mp_int& c) {
  if (mp_failed()) return;
  // A digit has 31 bits; a set bit 31 would carry a 32-bit value into the top
  // digit, so it is dropped as everywhere a digit is taken in.
  d &= MP_DIGIT_MASK;
  if (a.used == 0 || d == 0) {
    mp_zero(c);
    return;
  }
  if (d == 1) {
    mp_copy(a, c);
    return;
  }
  const uint32_t n = a.used;
  mp_grow(c, static_cast<uint16_t>(n + 1));
  if (mp_failed()) return;
  const uint32_t olduse = c.used;
  c.sign = a.sign;
  // The arrays are taken after the growth: when c is a, a's array has moved.
  const mp_digit* pa = a.pdigits;
  mp_digit* pc = c.pdigits;
  uint64_t carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t r = uint64_t{pa[i]} * d + carry;  // a[i] is read before c[i] is written
    pc[i] = mp_lo(r);
    carry = mp_hi(r);
  }
  pc[n] = static_cast<mp_digit>(carry);
  c.used = static_cast<uint16_t>(n + 1);
  for (uint32_t i = n + 1; i < olduse; ++i) pc[i] = 0;
  mp_clamp(c);
}

void mp_mul_int(const mp_int& a, int32_t n, mp_int& c) {
  if (mp_failed()) return;
  if (n == INT32_MIN) {  // its magnitude 2^31 is not a digit
    mp_int t{};
    mp_clear_guard guard(t);
    mp_init_set_int(t, n);
    if (mp_failed()) return;
    mp_mul(a, t, c);
    return;
  }
  mp_mul_d(a, static_cast<mp_digit>(n < 0 ? -n : n), c);
  if (n < 0) mp_chs_inplace(c);
}

void mp_mul_int_tmp(const mp_int& a, int32_t n, mp_int& c, mp_int& tmp) {
  if (mp_failed()) return;
  if (n == INT32_MIN) {
    mp_set_int(tmp, n);
    mp_mul(a, tmp, c);
    return;
  }
  mp_mul_d(a, static_cast<mp_digit>(n < 0 ? -n : n), c);
  if (n < 0) mp_chs_inplace(c);
}
