// The record entries of the products: mp_mul, s_mp_mul_digs, the run of the
// engine on records (also for mp_sqr, sqr.cpp), the slicing, and the products
// by a digit and by a 32-bit integer. The choice of method is explained once,
// in mul_engine.h.
//
// The product itself is formed on bare digit arrays, by the short product
// (mul_short) or the engine (mul_engine.h). This file sizes the result,
// refuses a product beyond the digit limit before any work (with the
// exception each method has always raised there), and runs the engine in one
// work area per call.
#include <climits>
#include <cstring>

#include "digit_vector.h"
#include "mp_internal.h"
#include "mul_engine_internal.h"

namespace {

// Products of slices whose total comes this close to the digit limit are
// accumulated on records from the top slice down, so that the limit is
// refused by the shift or the addition that crosses it, as it always was:
//   t1 = top·S;  then per slice  t1 = t1·2^(31·mn) + slice·S.
constexpr uint32_t kNearLimit = MP_MAXDIGITS - 4 * 16;

// True when the digit array of c, over all its room, shares memory with the
// digits in use of x (x may be a digit window into c's array).
bool overlaps(const mp_int& c, const mp_int& x) {
  if (c.pdigits == nullptr || x.pdigits == nullptr || x.used == 0) return false;
  const auto c0 = reinterpret_cast<uintptr_t>(c.pdigits);
  const auto c1 = c0 + size_t{c.alloc} * sizeof(mp_digit);
  const auto x0 = reinterpret_cast<uintptr_t>(x.pdigits);
  const auto x1 = x0 + size_t{x.used} * sizeof(mp_digit);
  return c0 < x1 && x0 < c1;
}

void sliced_near_limit(const mp_int& longer, const mp_int& shorter, mp_int& c) {
  const uint32_t mn = shorter.used, mx = longer.used;
  mp_int t1{}, t2{};
  mp_clear_guard guard(t1, t2);
  mp_init2(t1, t2);
  if (mp_failed()) return;
  const uint32_t q = mx / mn;  // at least 2
  const mp_int s = mp_magnitude_alias(shorter);
  mp_int w{};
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

}  // namespace

namespace mp_internal::mul {

// The long operand cut into slices of mn digits, each multiplied by the short
// one and added at its offset, from the lowest slice up.
uint32_t sliced(mp_digit* r, const mp_digit* lng, uint32_t mx, const mp_digit* shrt, uint32_t mn, work w) {
  ++counts.sliced;
  const uint32_t total = mx + mn;
  zero(r, total);
  mp_digit* prod = w.take(2 * mn);
  const work rest = w.after(2 * mn);
  for (uint32_t lo = 0; lo < mx; lo += mn) {
    const uint32_t len = clamp(lng + lo, std::min(mn, mx - lo));
    if (len == 0) continue;
    const uint32_t pn = mul_at(prod, lng + lo, len, shrt, mn, rest);
    add_into(r + lo, total - lo, prod, pn);
  }
  return clamp(r, total);
}

}  // namespace mp_internal::mul

namespace {

using mp_internal::mul::method;

// c := the low cols digits of a·b (b given; cols <= an + bn) or a² (b null;
// cols = 2n) with the given sign for a non-zero result, with the method top
// (not by_cutoffs) at the top level; only the short product takes fewer
// digits than the whole. Both lengths are non-zero and the caller has checked
// the digit limit; c may be an operand.
void product_into(const mp_int& a, const mp_int* b, mp_int& c, uint16_t sign, method top, uint32_t cols) {
  const uint32_t an = a.used;
  const uint32_t bn = b != nullptr ? b->used : an;
  const mp_digit* pa = a.pdigits;
  const mp_digit* pb = b != nullptr ? b->pdigits : nullptr;
  const bool short_method = top == method::by_digit || top == method::schoolbook;
  const auto form_short = [=](mp_digit* r, uint32_t room) {
    return pb != nullptr ? mp_internal::mul::mul_short(r, pa, an, pb, bn, cols, room)
                         : mp_internal::mul::sqr_short(r, pa, an, room);
  };
  if (short_method && an <= mp_internal::mul::kPackedDigits && bn <= mp_internal::mul::kPackedDigits) {
    mp_internal::mul::short_into(c, cols, sign, form_short);
    return;
  }
  const uint32_t work = mp_internal::mul::mul_work_size(an, bn, top);
  // Straight into c's array when it is not an operand's; c grows first if
  // it is short of room. Otherwise the product is formed beside the work
  // area and copied in at the end.
  const bool direct = !overlaps(c, a) && (b == nullptr || !overlaps(c, *b));
  if (direct && !mp_reserve(c, cols)) return;
  constexpr uint32_t kStackDigits = 8192;
  const uint32_t need = work + (direct ? 0 : cols);
  mp_digit local[kStackDigits];
  mp_int heap{};
  mp_clear_guard guard(heap);
  mp_digit* area = local;
  if (need > kStackDigits) {
    heap.pdigits = static_cast<mp_digit*>(mp_getmem(size_t{need} * sizeof(mp_digit)));
    if (heap.pdigits == nullptr) throw MPXMemory("mp_init_prim: alloc");
    area = heap.pdigits;
  }
  mp_digit* r = direct ? c.pdigits : area + work;
  const uint32_t len = short_method ? form_short(r, cols)
                     : pb != nullptr ? mp_internal::mul::mul(r, pa, an, pb, bn, area, area + work, top)
                                     : mp_internal::mul::sqr(r, pa, an, area, area + work, top);
  if (direct) {
    mp_internal::mul::set_result(c, len, cols, sign);
    return;
  }
  if (!mp_reserve(c, cols)) return;
  mp_internal::mul::copy(c.pdigits, r, len);
  mp_internal::mul::set_result(c, len, len, sign);
}

}  // namespace

void s_mp_mul_engine(const mp_int& a, const mp_int* b, mp_int& c, uint16_t sign, method top) {
  const uint32_t an = a.used;
  const uint32_t bn = b != nullptr ? b->used : an;
  if (top == method::by_cutoffs)
    top = b != nullptr ? mp_internal::mul::mul_method(an, bn) : mp_internal::mul::sqr_method(an);
  product_into(a, b, c, sign, top, an + bn);
}

void s_mp_mul_recursive(const mp_int& a, const mp_int& b, mp_int& c, method top) {
  if (mp_failed()) return;
  if (a.used == 0 || b.used == 0) {
    mp_zero(c);
    return;
  }
  if (uint32_t{a.used} + b.used > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
  product_into(a, &b, c, 0, top, uint32_t{a.used} + b.used);
}

void s_mp_mul_digs(const mp_int& a, const mp_int& b, mp_int& c, uint16_t digs) {
  if (mp_failed()) return;
  if (std::min(a.used, b.used) == 0 || digs == 0) {
    mp_zero(c);
    return;
  }
  // The method has always asked for a work record of digs digits.
  if (digs > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_size");
  product_into(a, &b, c, 0, method::schoolbook, std::min(uint32_t{a.used} + b.used, uint32_t{digs}));
}

void s_mp_mul_arrays(const mp_int& a, const mp_int& b, mp_int& c) { mp_mul(a, b, c); }

namespace {

// Everything but the short products: the operands' lengths, the limits each
// method meets, and the run of the engine.
[[gnu::noinline]] void mul_general(const mp_int& a, const mp_int& b, mp_int& c) {
  // Everything needed from the operands is read here, before c (which may be
  // either of them) is written.
  const uint16_t neg = a.sign != b.sign ? 1 : 0;
  const bool a_short = b.used > a.used;
  const mp_int& shorter = a_short ? a : b;
  const mp_int& longer = a_short ? b : a;
  const uint32_t mn = shorter.used;
  const uint32_t mx = longer.used;
  if (mn == 0) {
    mp_zero(c);
    return;
  }
  const method m = mp_internal::mul::mul_method(mn, mx);
  switch (m) {
    case method::by_digit:
      if (mx <= mp_internal::mul::kPackedDigits) break;
      mp_mul_d(longer, shorter.pdigits[0], c);
      if (mp_failed()) return;
      c.sign = c.used > 0 ? neg : 0;
      return;
    case method::schoolbook:
      // The schoolbook method has always asked for one digit more than the
      // product can have, and refuses from there.
      if (mn + mx + 1 > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_size");
      break;
    case method::transform:
      // A shape the slicing would take meets the limit as the slicing does.
      if (mn < mp_mul_cutoff || mx < 2 * mn || mn + mx <= kNearLimit) {
        if (mn + mx > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
        break;
      }
      [[fallthrough]];
    case method::sliced:
      if (mn + mx > kNearLimit) {
        sliced_near_limit(longer, shorter, c);
        if (mp_failed()) return;
        c.sign = c.used > 0 ? neg : 0;
        return;
      }
      break;
    default:
      if (mn + mx > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");  // Karatsuba and Toom-3 grow the result first
      break;
  }
  product_into(a, &b, c, neg, m, mn + mx);
}

}  // namespace

namespace {

// c := a·b when the short product is taken and c has room for it; false,
// with nothing done, otherwise. Apart from mp_mul's path for up to four
// digits each, which needs no frame of its own.
inline bool mul_short_into(const mp_int& a, const mp_int& b, mp_int& c) {
  const uint32_t an = a.used, bn = b.used;
  if (an - 1 >= mp_internal::mul::kPackedDigits || bn - 1 >= mp_internal::mul::kPackedDigits || c.alloc < an + bn ||
      !mp_internal::mul::below_every_mul_cutoff(std::min(an, bn)))
    return false;
  const uint16_t sign = a.sign != b.sign ? 1 : 0;  // before c, which may be a or b, is written
  const uint32_t len = mp_internal::mul::mul_short(c.pdigits, a.pdigits, an, b.pdigits, bn, an + bn, c.alloc);
  mp_internal::mul::set_result(c, len, an + bn, sign);
  return true;
}

[[gnu::noinline]] void mul_longer(const mp_int& a, const mp_int& b, mp_int& c) {
  if (!mul_short_into(a, b, c)) mul_general(a, b, c);
}

}  // namespace

// The short product straight into c when it has room (up to four digits
// each inline here); everything else goes through mul_general.
void mp_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  if (a.used <= 4 && b.used <= 4 && c.alloc >= 8 && mul_short_into(a, b, c)) return;
  mul_longer(a, b, c);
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
  // The arrays are taken after the growth: when c is a, a's array has moved.
  const mp_digit* pa = a.pdigits;
  mp_digit* pc = c.pdigits;
  pc[n] = static_cast<mp_digit>(mp_internal::digit::mul_1(pc, pa, n, d));
  mp_internal::mul::set_result(c, mp_internal::mul::clamp(pc, n + 1), n + 1, a.sign);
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
