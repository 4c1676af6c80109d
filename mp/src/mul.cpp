// The product dispatcher and the products by a digit and by a 32-bit integer.
//
// mp_mul picks the method by the length mn of the shorter operand: schoolbook
// below mp_mul_cutoff, Karatsuba below mp_toom3_mul_cutoff, Toom-3 above
// (mp_digits::mul_method makes that choice, for every level). When the longer
// operand has at least 2·mn digits, splitting both into halves or thirds
// would multiply mostly empty pieces, so the longer one is cut instead into
// slices of mn digits, each multiplied by the whole shorter operand; that
// slicing is in this file, and so is the product by one digit. Toom-4 and the
// transform (which cuts a long operand itself) come in from their own cutoffs.
//
// The product itself is formed by the engine on bare digit arrays
// (mul_engine.h), which makes the same choice afresh at every level. This
// file sizes the result, refuses a product beyond the digit limit before any
// work (with the exception each method has always raised there), and runs
// the engine in one work area per call.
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

namespace mp_digits {

uint32_t by_digit(mp_digit* r, const mp_digit* a, uint32_t an, mp_digit d) {
  r[an] = static_cast<mp_digit>(mp_dv::mul_1(r, a, an, d));
  return clamp(r, an + 1);
}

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

}  // namespace mp_digits

void s_mp_mul_engine(const mp_int& a, const mp_int* b, mp_int& c, uint16_t sign, mp_digits::method top) {
  const uint32_t an = a.used;
  const uint32_t bn = b != nullptr ? b->used : an;
  const uint32_t total = an + bn;
  if (top == mp_digits::method::by_cutoffs) top = b != nullptr ? mp_digits::mul_method(an, bn) : mp_digits::sqr_method(an);
  const uint32_t work = mp_digits::mul_work_size(an, bn, top);
  // Straight into c's array when it is not an operand's; c grows first if
  // it is short of room. Otherwise the product is formed beside the work
  // area and copied in at the end.
  const bool direct = !overlaps(c, a) && (b == nullptr || !overlaps(c, *b));
  if (direct && c.alloc < total) {
    mp_grow(c, static_cast<uint16_t>(total));
    if (mp_failed()) return;
  }
  constexpr uint32_t kStackDigits = 8192;
  const uint32_t need = work + (direct ? 0 : total);
  mp_digit local[kStackDigits];
  mp_int heap{};
  mp_clear_guard guard(heap);
  mp_digit* area = local;
  if (need > kStackDigits) {
    heap.pdigits = static_cast<mp_digit*>(mp_getmem(size_t{need} * sizeof(mp_digit)));
    if (heap.pdigits == nullptr) throw MPXMemory("mp_init_prim: alloc");
    area = heap.pdigits;
  }
  const uint32_t olduse = c.used;
  mp_digit* r = direct ? c.pdigits : area + work;
  const uint32_t len = b != nullptr ? mp_digits::mul(r, a.pdigits, an, b->pdigits, bn, area, area + work, top)
                                    : mp_digits::sqr(r, a.pdigits, an, area, area + work, top);
  uint32_t written = total;  // digits of c that may be non-zero above len
  if (!direct) {
    if (c.alloc < total) {
      mp_grow(c, static_cast<uint16_t>(total));
      if (mp_failed()) return;
    }
    std::memcpy(c.pdigits, r, size_t{len} * sizeof(mp_digit));
    written = len;
  }
  const uint32_t top_digit = std::max(olduse, written);
  if (top_digit > len) std::memset(c.pdigits + len, 0, size_t{top_digit - len} * sizeof(mp_digit));
  c.used = static_cast<uint16_t>(len);
  c.sign = len > 0 ? sign : 0;
}

void s_mp_mul_recursive(const mp_int& a, const mp_int& b, mp_int& c, mp_digits::method top) {
  if (mp_failed()) return;
  if (a.used == 0 || b.used == 0) {
    mp_zero(c);
    return;
  }
  if (uint32_t{a.used} + b.used > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
  s_mp_mul_engine(a, &b, c, 0, top);
}

void s_mp_mul_arrays(const mp_int& a, const mp_int& b, mp_int& c) { mp_mul(a, b, c); }

namespace {

// Digits x[0..n) as two 62-bit words for 0 < n <= 4, reading no digit at or
// past n (an operand's array may end there).
inline void two_words(const mp_digit* x, uint32_t n, uint64_t& w0, uint64_t& w1) {
  w0 = mp_digits::packed_word(x, n < 2 ? n : 2, 0);
  w1 = n > 2 ? mp_digits::packed_word(x + 2, n - 2, 0) : 0;
}

// c := a·b for operands of one to four digits when c's array has room for
// eight: the product formed in registers and stored as four whole words.
// Digits from an + bn up to eight are the product's zero digits, so c keeps
// zeros above its used digits. Every operand digit is read before c is
// written. False, with nothing done, when the shape or c does not fit.
inline bool mul_tiny(const mp_int& a, const mp_int& b, mp_int& c) {
  const uint32_t an = a.used, bn = b.used;
  if (an - 1 >= 4 || bn - 1 >= 4 || c.alloc < 8 || c.pdigits == nullptr) return false;
  const uint32_t mn = an < bn ? an : bn;
  if (!mp_digits::below_every_mul_cutoff(mn)) return false;
  if ((an | bn) == 1) [[unlikely]] {  // a digit by a digit
    const uint64_t t = uint64_t{a.pdigits[0]} * b.pdigits[0];
    const uint16_t neg = a.sign != b.sign ? 1 : 0;
    const uint32_t olduse = c.used;
    mp_digit* r = c.pdigits;
    r[0] = mp_lo(t);
    r[1] = static_cast<mp_digit>(mp_hi(t));
    for (uint32_t i = 2; i < olduse; ++i) r[i] = 0;
    const uint32_t len = r[1] != 0 ? 2 : r[0] != 0 ? 1 : 0;
    c.used = static_cast<uint16_t>(len);
    c.sign = len > 0 ? neg : 0;
    return true;
  }
  constexpr uint64_t kWordMask = (uint64_t{1} << (2 * DIGIT_BIT)) - 1;
  uint64_t a0, a1, b0, b1;
  two_words(a.pdigits, an, a0, a1);
  two_words(b.pdigits, bn, b0, b1);
  const uint16_t neg = a.sign != b.sign ? 1 : 0;
  unsigned __int128 acc = static_cast<unsigned __int128>(a0) * b0;
  const uint64_t p0 = static_cast<uint64_t>(acc) & kWordMask;
  acc >>= 2 * DIGIT_BIT;
  acc += static_cast<unsigned __int128>(a0) * b1;
  acc += static_cast<unsigned __int128>(a1) * b0;  // two products and a carry: below 2^126
  const uint64_t p1 = static_cast<uint64_t>(acc) & kWordMask;
  acc >>= 2 * DIGIT_BIT;
  acc += static_cast<unsigned __int128>(a1) * b1;
  const uint64_t p2 = static_cast<uint64_t>(acc) & kWordMask;
  const uint64_t p3 = static_cast<uint64_t>(acc >> (2 * DIGIT_BIT));
  const uint32_t olduse = c.used;
  mp_digit* r = c.pdigits;
  mp_digits::packed_put(r, 8, 0, p0);
  mp_digits::packed_put(r, 8, 1, p1);
  mp_digits::packed_put(r, 8, 2, p2);
  mp_digits::packed_put(r, 8, 3, p3);
  for (uint32_t i = 8; i < olduse; ++i) r[i] = 0;
  const uint32_t len = mp_digits::clamp(r, an + bn);
  c.used = static_cast<uint16_t>(len);
  c.sign = len > 0 ? neg : 0;
  if (mn > 1) ++mp_digits::counts.schoolbook;
  return true;
}

void mul_general(const mp_int& a, const mp_int& b, mp_int& c);

// The same for operands of up to kPackedDigits digits each, formed in 62-bit
// words straight into c when its array holds the product; otherwise, or
// when a cutoff asks for another method, the general dispatcher.
[[gnu::noinline]] void mul_short(const mp_int& a, const mp_int& b, mp_int& c) {
  const uint32_t an = a.used, bn = b.used;
  const uint32_t n = an + bn;
  const uint32_t mn = an < bn ? an : bn;
  if (mn == 0 || c.alloc < n || c.pdigits == nullptr || !mp_digits::below_every_mul_cutoff(mn)) {
    mul_general(a, b, c);
    return;
  }
  const uint16_t neg = a.sign != b.sign ? 1 : 0;
  const uint32_t olduse = c.used;
  mp_digit* r = c.pdigits;
  mp_digits::mul_packed(r, a.pdigits, an, b.pdigits, bn);  // reads a and b whole before writing r
  for (uint32_t i = n; i < olduse; ++i) r[i] = 0;
  const uint32_t len = mp_digits::clamp(r, n);
  c.used = static_cast<uint16_t>(len);
  c.sign = len > 0 ? neg : 0;
  if (mn > 1) ++mp_digits::counts.schoolbook;
}

}  // namespace

void mp_mul(const mp_int& a, const mp_int& b, mp_int& c) {
  if (mp_failed()) return;
  if (mul_tiny(a, b, c)) return;
  if (a.used <= mp_digits::kPackedDigits && b.used <= mp_digits::kPackedDigits) {
    mul_short(a, b, c);
    return;
  }
  mul_general(a, b, c);
}

namespace {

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
  const mp_digits::method m = mp_digits::mul_method(mn, mx);
  if (mx <= mp_digits::kPackedDigits && (m == mp_digits::method::by_digit || m == mp_digits::method::schoolbook)) {
    // A few digits each: the schoolbook product in locals, without the
    // engine's work area and the kernels' set-up. (The operands are read
    // before c, which may be one of them, is written.)
    const mp_digit* ps = shorter.pdigits;
    const mp_digit* pl = longer.pdigits;
    mp_digits::store_packed(c, mn + mx, neg, [&](mp_digit* r) {
      if (mx == 1) {  // a digit by a digit, without a call
        const uint64_t t = uint64_t{ps[0]} * pl[0];
        r[0] = mp_lo(t);
        r[1] = static_cast<mp_digit>(mp_hi(t));
      } else if (mx <= 4) {
        mp_digits::mul_two_words(r, ps, mn, pl, mx);
      } else {
        mp_digits::mul_packed(r, ps, mn, pl, mx);
      }
    });
    if (m == mp_digits::method::schoolbook) ++mp_digits::counts.schoolbook;
    return;
  }
  switch (m) {
    case mp_digits::method::by_digit:
      mp_mul_d(longer, shorter.pdigits[0], c);
      if (mp_failed()) return;
      c.sign = c.used > 0 ? neg : 0;
      return;
    case mp_digits::method::schoolbook:
      // The schoolbook method has always asked for one digit more than the
      // product can have, and refuses from there.
      if (mn + mx + 1 > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_size");
      break;
    case mp_digits::method::transform:
      // A shape the slicing would take meets the limit as the slicing does.
      if (mn < mp_mul_cutoff || mx < 2 * mn || mn + mx <= kNearLimit) {
        if (mn + mx > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
        break;
      }
      [[fallthrough]];
    case mp_digits::method::sliced:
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
  s_mp_mul_engine(a, &b, c, neg, m);
}

}  // namespace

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
  pc[n] = static_cast<mp_digit>(mp_dv::mul_1(pc, pa, n, d));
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
