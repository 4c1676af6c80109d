// Recursive division on digit arrays (Burnikel and Ziegler's method, on
// digits of a normalised divisor rather than on bit blocks).
//
// How it works. The divisor d (n digits, top bit of its top digit set) is
// split into a high part d1 of k digits and a low part d0 of n - k digits. A
// window U of n + k digits whose top n digits are below d has a quotient of k
// digits, and it is estimated from the top alone: Qhat = (U's top 2k digits)
// div d1, a division of 2k digits by k (recursive again). With R1 its
// remainder,
//
//     U - Qhat d = (R1 beta^(n-k) + U's low n - k digits) - Qhat d0,
//
// one product of k by n - k digits. Ignoring d0 can only overestimate, and
// since d1 is normalised Qhat d0 < 2 d, so Qhat is at most two too large: at
// most two add-backs of d set the remainder right (the 3n-by-2n step,
// divide_3by2). The 2n-by-n step divides 2n digits by n in two such steps,
// one for the high half of the quotient's digits, one for the low half, each
// with k about n/2. The top 2k digits of a window may reach d1 itself (they
// are at most d1 because the window's top is below d); the 2n-by-n step then
// first subtracts its divisor once and reports that quotient digit above its
// k digits, which the 3n-by-2n step folds into Qhat.
//
// The driver divides a long dividend from the top down in blocks of n
// quotient digits, each a 2n-by-n step on the remainder so far and the next
// block; the first block takes the quotient digits left over (fewer than n) by
// one 3n-by-2n step.
//
// The recursion ends in the schoolbook division on 64-bit words
// (div_words.h) as soon as a divisor has at most mp_recdiv_cutoff digits;
// products go through the product engine. Everything runs in place in one
// work area: each level needs its product and the product's own work, and the
// levels below it run before that product is formed, so the area is the
// largest of one level's needs, about 13 n digits.
#include "div_engine.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "digit_span.h"
#include "digit_vector.h"
#include "div_words.h"
#include "mp_assert.h"
#include "mul_engine.h"
#include "word_divisor.h"

namespace mp_internal::div {

namespace {

thread_local counts tallies;

// Words the schoolbook step takes for un digits by dn: the dividend with its
// zero word above, the divisor and the quotient.
uint32_t schoolbook_words(uint32_t un, uint32_t dn) {
  const uint32_t uw = (DIGIT_BIT * un + 2 * kWordBits - 1) / kWordBits + 1;
  const uint32_t dw = (DIGIT_BIT * dn + kWordBits - 1) / kWordBits + 1;
  return 2 * uw + dw;
}

// The schoolbook step: u[0..un) by the normalised d[0..dn), un > dn, where
// u's top dn digits may be up to 2d - 1 (any value, as d is normalised):
// q[0..un-dn) := the quotient's low digits, u[0..dn) := the remainder;
// returns the quotient digit above q (0 or 1). The digits go into words with
// the shift that normalises d as a word vector, and come back at the end.
uint32_t schoolbook(mp_digit* q, mp_digit* u, uint32_t un, const mp_digit* d, uint32_t dn, const work& w) {
  uint32_t qh = 0;
  mp_digit* top = u + (un - dn);
  if (digit::cmp_n(top, d, dn) >= 0) {
    digit::sub_n(top, top, d, dn);
    qh = 1;
  }
  MP_ASSERT(schoolbook_words(un, dn) <= static_cast<size_t>(w.ww_end - w.ww), check::division_work_area);
  const int s = static_cast<int>((kWordBits - (DIGIT_BIT * dn) % kWordBits) % kWordBits);
  uint64_t* uw = w.ww;
  const uint32_t uwn = digit::from_digits(uw, u, un, s);
  uw[uwn] = 0;
  uint64_t* dw = uw + uwn + 1;
  const uint32_t dwn = digit::from_digits(dw, d, dn, s);
  uint64_t* qw = dw + dwn;
  // 31 un + s > 31 dn + s = 64 dwn, so uwn > dwn.
  div::words::divrem_normalised(qw, uw, uwn, dw, dwn);
  digit::to_digits(q, un - dn, qw, uwn - dwn + 1, 0);
  digit::to_digits(u, dn, uw, dwn, s);
  return qh;
}

uint32_t divide_2by1(mp_digit* q, mp_digit* u, const mp_digit* d, uint32_t n, const work& w);

// The 3n-by-2n step: u[0..n+k) by d[0..n), 0 < k < n, with u[k..n+k) < d:
// q[0..k) := the quotient, u[0..n) := the remainder.
void divide_3by2(mp_digit* q, mp_digit* u, const mp_digit* d, uint32_t n, uint32_t k, const work& w) {
  const uint32_t lo = n - k;
  uint32_t qh = divide_2by1(q, u + lo, d + lo, k, w);
  // u[0..n) is now R1 beta^lo + the window's low digits; take Qhat d0 off.
  mp_digit* t = w.w;
  MP_ASSERT(n <= static_cast<size_t>(w.end - w.w), check::division_work_area);
  const uint32_t qn = digit::clamp(q, k), dl = digit::clamp(d, lo);
  if (qn == 0 || dl == 0) {
    std::memset(t, 0, size_t{n} * sizeof(mp_digit));
  } else {
    mul::mul(t, q, qn, d, dl, t + n, w.end);
    if (qn + dl < n) std::memset(t + qn + dl, 0, size_t{n - qn - dl} * sizeof(mp_digit));
  }
  uint32_t borrow = digit::sub_n(u, u, t, n);
  if (qh != 0) borrow += digit::sub_n(u + k, u + k, d, lo);
  // At most two too large: add d back while the remainder is negative.
  while (borrow != 0) {
    ++tallies.add_backs;
    qh -= digit::sub_1(q, q, k, 1);
    borrow -= digit::add_n(u, u, d, n);
  }
  MP_ASSERT(qh == 0, check::division_block_quotient);
}

// The 2n-by-n step: u[0..2n) by d[0..n); q[0..n) := the quotient's low
// digits, u[0..n) := the remainder; returns the quotient digit above q (0 or
// 1; u's top n digits may be up to 2d - 1).
uint32_t divide_2by1(mp_digit* q, mp_digit* u, const mp_digit* d, uint32_t n, const work& w) {
  if (n <= mp_recdiv_cutoff || n < 2) return schoolbook(q, u, 2 * n, d, n, w);
  uint32_t qh = 0;
  if (digit::cmp_n(u + n, d, n) >= 0) {
    digit::sub_n(u + n, u + n, d, n);
    qh = 1;
  }
  const uint32_t lo = n / 2, hi = n - lo;
  divide_3by2(q + lo, u + lo, d, n, hi, w);
  divide_3by2(q, u, d, n, lo, w);
  return qh;
}

}  // namespace

counts& method_counts() { return tallies; }

uint32_t bz_work_digits(uint32_t dn) {
  // One level's product and the product engine's work for it (mul_work_size
  // of k + (n - k) = n digits); the levels below need less.
  return dn + mul::mul_work_bound(dn, 0);
}

uint32_t bz_work_words(uint32_t un, uint32_t dn) {
  return dn <= mp_recdiv_cutoff ? schoolbook_words(un, dn) : schoolbook_words(2 * dn, dn);
}

uint32_t work_digits(uint32_t un, uint32_t dn) {
  const uint32_t bz = bz_work_digits(dn);
  return newton_applies(un, dn) ? std::max(bz, newton_work_digits(un, dn)) : bz;
}

uint32_t work_words(uint32_t un, uint32_t dn) {
  const uint32_t bz = bz_work_words(un, dn);
  return newton_applies(un, dn) ? std::max(bz, newton_work_words(un, dn)) : bz;
}

void divide(mp_digit* q, mp_digit* u, uint32_t un, const mp_digit* d, uint32_t dn, const work& w) {
  if (newton_applies(un, dn)) {
    newton_divide(q, u, un, d, dn, w);
  } else {
    divide_bz(q, u, un, d, dn, w);
  }
}

void divide_bz(mp_digit* q, mp_digit* u, uint32_t un, const mp_digit* d, uint32_t dn, const work& w) {
  MP_ASSERT(un > dn && dn > 0, check::s_mp_div_lengths);
  if (dn <= mp_recdiv_cutoff || dn < 2) {
    schoolbook(q, u, un, d, dn, w);
    return;
  }
  const uint32_t qn = un - dn;
  uint32_t j = qn - (qn % dn == 0 ? dn : qn % dn);
  if (qn - j < dn) {
    divide_3by2(q + j, u + j, d, dn, qn - j, w);
  } else {
    divide_2by1(q + j, u + j, d, dn, w);
  }
  while (j > 0) {
    j -= dn;
    divide_2by1(q + j, u + j, d, dn, w);
  }
}

}  // namespace mp_internal::div

void s_mp_divrem_spans(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r, uint16_t qsign, uint16_t rsign) {
  if (mp_failed()) return;
  const uint32_t an = a.used, bn = b.used;
  MP_ASSERT(bn > 0, mp_internal::check::s_mp_div_lengths);
  if (an < bn) {
    if (r != nullptr) {
      mp_copy(a, *r);
      if (r->used != 0) r->sign = rsign;
    }
    if (q != nullptr) mp_zero(*q);
    return;
  }
  // The dividend gets a digit above it for the normalising shift, which also
  // keeps its top bn digits below the divisor: the quotient has an - bn + 1
  // digits.
  const uint32_t un = an + 1, qn = un - bn;
  const uint32_t wd = mp_internal::div::work_digits(un, bn);
  const uint32_t ww = mp_internal::div::work_words(un, bn);
  const uint32_t digits = un + bn + qn + wd;
  constexpr uint32_t kStackDigits = 4096, kStackWords = 1024;
  mp_digit local[kStackDigits];
  uint64_t local_words[kStackWords];
  mp_int heap{};
  mp_clear_guard guard(heap);
  mp_digit* area = local;
  uint64_t* words = local_words;
  if (digits > kStackDigits || ww > kStackWords) {
    // One block: the words first (their alignment is the block's), then the
    // digits.
    const size_t bytes = size_t{ww} * sizeof(uint64_t) + size_t{digits} * sizeof(mp_digit);
    heap.pdigits = static_cast<mp_digit*>(mp_getmem(static_cast<uint32_t>(bytes)));
    if (heap.pdigits == nullptr) throw MPXMemory("mp_init_prim: alloc");
    words = reinterpret_cast<uint64_t*>(heap.pdigits);
    area = reinterpret_cast<mp_digit*>(words + ww);
  }
  mp_digit* u = area;
  mp_digit* d = u + un;
  mp_digit* qd = d + bn;
  mp_digit* w = qd + qn;
  const int s = DIGIT_BIT - static_cast<int>(std::bit_width(b.pdigits[bn - 1]));
  if (s == 0) {
    std::memcpy(u, a.pdigits, size_t{an} * sizeof(mp_digit));
    u[an] = 0;
    std::memcpy(d, b.pdigits, size_t{bn} * sizeof(mp_digit));
  } else {
    u[an] = mp_internal::digit::shl(u, a.pdigits, an, s);
    mp_internal::digit::shl(d, b.pdigits, bn, s);
  }
  mp_internal::div::divide(qd, u, un, d, bn, {w, w + wd, words, words + ww});
  if (q != nullptr) mp_internal::digit::digits_into(*q, qd, qn, qsign);
  if (mp_failed()) return;
  if (r != nullptr) {
    if (s != 0) mp_internal::digit::shr(u, u, bn, s);
    mp_internal::digit::digits_into(*r, u, bn, rsign);
  }
}
