// Schoolbook long division and its quotient-digit estimate.
//
// How it works. Dividing a by b digit by digit is like long division by hand:
// at each position we guess the next quotient digit from the leading digits,
// subtract that multiple of the divisor, and fix the guess if it was too
// large. The division here runs on 64-bit words, not on the records' 31-bit
// digits: both operands are read once into words of a scratch block (which
// also applies the normalising shift), the loop works there, and quotient and
// remainder are written from the words straight into their destinations at
// the end. A word holds twice the bits of a digit, so a step of the loop does
// a quarter of the products that a digit step over the same bits would, and
// since the operands are read before any output is written, q and r may be a
// or b without a copy.
//
// Write beta = 2^64. Normalisation: a and b are shifted left by the same s
// bits (0..63) on their way into words, so that the divisor's top word d1 has
// its top bit set. The quotient is unchanged by this, and the remainder comes
// out shifted by s bits, which the conversion back to digits undoes.
//
// Let U be the running remainder (the shifted dividend, un words, with one
// zero word above) and D the shifted divisor (dn words). Quotient word j, for
// j from un - dn down to 0, is taken from the window U[j .. j + dn], and
//
//     U[j+1 .. j+dn] < D   before step j,                             (*)
//
// which holds for the first step because of the zero word. By (*) the true
// quotient word q = U[j .. j+dn] div D is below beta. The estimate is the
// three-by-two quotient qhat = (u2 u1 u0) div (d1 d0) of the window's three
// leading words by the divisor's two leading words, with its remainder
// (r1 r0), from a reciprocal of (d1 d0) made once per division (no hardware
// divide per word; (u2 u1) < (d1 d0) by (*)). Only when (u2 u1) = (d1 d0) is
// there no such quotient; then q = beta - 1 exactly, because the window lies
// between (d1 d0) beta^(dn-1) and D beta while D < ((d1 d0) + 1) beta^(dn-2).
// Truncating the divisor to two words can only make the guess larger, so
// qhat >= q; with the divisor normalised it exceeds q by at most one (Knuth,
// TAOCP 4.3.1).
//
// The step subtracts qhat D beta^j from the window: the three leading words
// already are (r1 r0), so only qhat times the divisor's dn - 2 lower words is
// subtracted below them, its borrow taken off (r1 r0). A borrow out of r1
// means the window went negative, by less than D beta^j: one add-back of
// D beta^j with qhat - 1 sets it right. Either way the window's top word is
// now zero and U[j .. j+dn-1] < D, which is (*) for step j - 1. Each quotient
// word costs O(dn) work in place, and nothing is copied or moved. A divisor
// of one word takes the two-by-one step alone.
//
// Divisors of one or two digits take the word divisions of div_digit.cpp,
// which need no normalised copies at all.
#include <algorithm>
#include <bit>
#include <cstring>

#include "digit_span.h"
#include "digit_vector.h"
#include "div_words.h"
#include "mp_assert.h"
#include "mp_internal.h"
#include "word_divisor.h"

namespace {

// The largest digit, beta - 1: no quotient digit exceeds it.
constexpr uint64_t kMaxDigit = MP_DIGIT_MASK;

// The quotient digit estimated from X's three leading digits x2 x1 x0 and the
// two leading divisor digits, the top one y1 given by its reciprocal (made
// once per division, so that no digit takes a hardware divide; the reciprocal
// division is exact for any 64-bit dividend).
inline mp_digit qdigit_estimate(mp_digit x2, mp_digit x1, mp_digit x0, const digit_divisor& y1, mp_digit y0) {
  const uint64_t n = (uint64_t{x2} << DIGIT_BIT) + x1;
  uint64_t rhat;
  uint64_t qhat = y1.divrem(n, rhat);
  // qhat stays below 2 beta and rhat below 2 beta, so both products fit.
  while (qhat > kMaxDigit || qhat * y0 > (rhat << DIGIT_BIT) + x0) {
    --qhat;
    rhat += y1.b;
    if (rhat >= kMaxDigit) break;
  }
  return static_cast<mp_digit>(qhat < kMaxDigit ? qhat : kMaxDigit);
}

// A divisor of at most one digit (0 raises s_mp_div_d's error).
void divide_by_digit(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  const uint16_t sa = a.sign, sb = b.sign;  // q or r may be a or b
  const mp_digit d = b.used == 0 ? 0 : b.pdigits[0];
  mp_digit rem = 0;
  if (q != nullptr && r == nullptr && d > 2 && (d & (d - 1)) != 0) {
    // The quotient alone is wanted: most such divisions in the library's
    // callers are exact (a fraction reduced by its gcd), and an exact one
    // takes the faster path. One that is not pays for a second pass, so a
    // caller that asks for the remainder too, and so expects one, goes
    // straight to the general path. The divisors left out (0, 1 and powers of
    // two) are an error, a copy or a shift.
    rem = static_cast<mp_digit>(s_mp_div_word_exact_first(a, d, *q));
  } else {
    s_mp_div_d(a, d, q, rem);
  }
  if (mp_failed()) return;
  if (r != nullptr) {
    mp_set(*r, rem);
    if (rem != 0) r->sign = sa;
  }
  if (q != nullptr && q->used != 0) q->sign = sa != sb ? 1 : 0;
}

// A divisor of one word (two digits): two quotient digits per step, no
// normalised copies. The quotient goes into q in place when it has room.
void divide_by_two_digits(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  const uint16_t sa = a.sign, sb = b.sign;  // q or r may be a or b
  const uint64_t d = (uint64_t{b.pdigits[1]} << DIGIT_BIT) | b.pdigits[0];
  // The exact path first only for the quotient alone, as above.
  const uint64_t rem = q != nullptr && r == nullptr ? s_mp_div_word_exact_first(a, d, *q) : s_mp_div_word(a, d, q);
  if (mp_failed()) return;
  if (q != nullptr && q->used != 0) q->sign = sa != sb ? 1 : 0;
  if (r != nullptr) {
    mp_set(*r, static_cast<mp_digit>(rem) & MP_DIGIT_MASK);
    if (rem > MP_DIGIT_MASK) {
      mp_grow(*r, 2);
      if (mp_failed()) return;
      r->pdigits[1] = static_cast<mp_digit>(rem >> DIGIT_BIT);
      r->used = 2;
    }
    if (rem != 0) r->sign = sa;
  }
}

using u128 = mp_u128;

thread_local uint64_t add_backs = 0;

// <u2, u1, u0> div d with the remainder in r, for <u2, u1> < d, by the
// reciprocal of the normalised two-word divisor d (Moller and Granlund's
// three-by-two step): the high word of v u2 + <u2, u1>, plus one, is the
// quotient or one too large (or, rarely, one too small), which the remainder
// formed from it tells.
inline uint64_t divrem_3by2(const two_word_reciprocal& dv, uint64_t u2, uint64_t u1, uint64_t u0, u128& r) {
  const u128 q = u128{dv.v} * u2 + ((u128{u2} << kWordBits) | u1);
  uint64_t q1 = static_cast<uint64_t>(q >> kWordBits);
  const auto q0 = static_cast<uint64_t>(q);
  const uint64_t r1 = u1 - q1 * dv.d1;
  u128 rr = ((u128{r1} << kWordBits) | u0) - u128{dv.d0} * q1 - dv.d;
  ++q1;
  if (static_cast<uint64_t>(rr >> kWordBits) >= q0) {
    --q1;
    rr += dv.d;
  }
  if (rr >= dv.d) [[unlikely]] {
    ++q1;
    rr -= dv.d;
  }
  r = rr;
  return q1;
}

// Dividends up to this many digits by a divisor of three or four digits take
// divide_by_two_words: its quotient lives on the stack until it is written.
constexpr uint32_t kTwoWordMaxDigits = 64;

// A divisor of three or four digits (2^62 <= |b| < 2^124) and a dividend of
// at most kTwoWordMaxDigits digits, straight from the digits: the remainder r
// (below b) and the next digit pair x make r 2^62 + x < b 2^62, which scaled
// by 2^sh (the shift that normalises b to two words d) is three words whose
// top two lie below d, and whose three-by-two quotient is below 2^62: the
// next two quotient digits. No conversions to words and back, no scratch
// block: for short operands those cost more than the steps. Quotient and
// remainder are formed before either is written, so q and r may be a or b.
void divide_by_two_words(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  const uint16_t sa = a.sign, sb = b.sign;
  const uint32_t an = a.used;
  const mp_digit* y = b.pdigits;
  const uint64_t y3 = b.used == 4 ? y[3] : 0;
  // The digits' bits 0..61, 62..123 as two pairs.
  const uint64_t lo_pair = (uint64_t{y[1]} << DIGIT_BIT) | y[0], hi_pair = (y3 << DIGIT_BIT) | y[2];
  const u128 s = (u128{hi_pair} << kPairBits) | lo_pair;
  const auto s_hi = static_cast<uint64_t>(s >> kWordBits);
  const int sh = s_hi != 0 ? std::countl_zero(s_hi) : kWordBits + std::countl_zero(static_cast<uint64_t>(s));
  const two_word_reciprocal dv(s << sh);
  mp_digit qd[kTwoWordMaxDigits];  // no initialiser: a fill costs more than the steps
  const mp_digit* x = a.pdigits;
  // The top digit alone (an odd count) or the top pair is below 2^62 <= b:
  // a quotient of zero, the remainder itself.
  uint32_t i = an - (an % 2 != 0 ? 1 : 2);
  u128 rem = (an % 2 != 0 ? u128{x[i]} : u128{(uint64_t{x[i + 1]} << DIGIT_BIT) | x[i]}) << sh;
  qd[i] = qd[an - 1] = 0;  // the one or two top digits; stores, not a call to fill two words
  while (i != 0) {
    i -= 2;
    const u128 xs = u128{(uint64_t{x[i + 1]} << DIGIT_BIT) | x[i]} << sh;  // below 2^127
    // <u2, u1, u0> = rem 2^62 + xs
    const u128 top = rem >> (kWordBits - kPairBits);
    const u128 low = u128{static_cast<uint64_t>(rem) << kPairBits} + static_cast<uint64_t>(xs);
    const u128 mid = static_cast<uint64_t>(top) + (xs >> kWordBits) + (low >> kWordBits);
    const uint64_t u2 = static_cast<uint64_t>(top >> kWordBits) + static_cast<uint64_t>(mid >> kWordBits);
    const uint64_t qw = divrem_3by2(dv, u2, static_cast<uint64_t>(mid), static_cast<uint64_t>(low), rem);
    qd[i] = static_cast<mp_digit>(qw) & MP_DIGIT_MASK;
    qd[i + 1] = static_cast<mp_digit>(qw >> DIGIT_BIT);
  }
  rem >>= sh;
  if (q != nullptr) mp_internal::digit::digits_into(*q, qd, an, sa != sb ? 1 : 0);
  if (mp_failed() || r == nullptr) return;
  mp_digit rd[4];
  for (mp_digit& d : rd) {
    d = static_cast<mp_digit>(rem) & MP_DIGIT_MASK;
    rem >>= DIGIT_BIT;
  }
  mp_internal::digit::digits_into(*r, rd, 4, sa);
}

// The bit length of x, which is not zero.
uint32_t bit_length(const mp_int& x) {
  return DIGIT_BIT * (uint32_t{x.used} - 1) + static_cast<uint32_t>(std::bit_width(x.pdigits[x.used - 1]));
}

// The division for |a| >= |b| and a divisor of three digits or more, in one
// scratch block of words: U (the shifted dividend with a zero word above), D
// (the shifted divisor) and, when it is wanted, the quotient.
void divide_in_words(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  const uint16_t sa = a.sign, sb = b.sign;  // q or r may be a or b
  const uint32_t an = a.used, bn = b.used;
  const uint32_t bbits = bit_length(b);
  const int s = static_cast<int>((kWordBits - bbits % kWordBits) % kWordBits);
  // Room for the words as written (the top ones may be zero), U's zero word
  // and the quotient.
  const uint32_t uroom = (DIGIT_BIT * an + s + kWordBits - 1) / kWordBits + 1;
  const uint32_t droom = (DIGIT_BIT * bn + s + kWordBits - 1) / kWordBits;
  const uint32_t need = uroom + droom + (q != nullptr ? uroom : 0);
  constexpr uint32_t kStackWords = 2048;
  uint64_t local[kStackWords];
  mp_int heap{};
  mp_clear_guard guard(heap);
  uint64_t* area = local;
  if (need > kStackWords) {
    heap.pdigits = static_cast<mp_digit*>(mp_getmem(need * static_cast<uint32_t>(sizeof(uint64_t))));
    if (heap.pdigits == nullptr) throw MPXMemory("mp_init_prim: alloc");
    area = reinterpret_cast<uint64_t*>(heap.pdigits);
  }
  uint64_t* u = area;
  uint64_t* d = u + uroom;
  uint64_t* qw = q != nullptr ? d + droom : nullptr;
  uint32_t un = mp_internal::digit::from_digits(u, a.pdigits, an, s);
  while (un > 0 && u[un - 1] == 0) --un;
  u[un] = 0;
  const uint32_t dn = (bbits + s) / kWordBits;
  mp_internal::digit::from_digits(d, b.pdigits, bn, s);
  MP_ASSERT(dn > 0 && un >= dn, mp_internal::check::s_mp_div_lengths);
  MP_ASSERT((d[dn - 1] >> (kWordBits - 1)) != 0, mp_internal::check::s_mp_div_normalised);
  mp_internal::div::words::divrem_normalised(qw, u, un, d, dn);
  // The quotient has at most an - bn + 1 digits, the remainder at most bn.
  if (q != nullptr) mp_internal::digit::words_into(*q, qw, un - dn + 1, 0, an - bn + 1, sa != sb ? 1 : 0);
  if (mp_failed()) return;
  if (r != nullptr) mp_internal::digit::words_into(*r, u, dn, s, bn, sa);
}

}  // namespace

uint64_t s_mp_div_add_backs() { return add_backs; }

mp_digit s_mp_qdigit_estimate(mp_digit x2, mp_digit x1, mp_digit x0, mp_digit y1, mp_digit y0) {
  return qdigit_estimate(x2, x1, x0, digit_divisor(y1), y0);
}

void s_mp_div(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  if (mp_failed()) return;
  if (mp_cmp_mag(a, b) == -1) {
    if (r != nullptr) mp_copy(a, *r);
    if (q != nullptr) mp_zero(*q);
    return;
  }
  if (b.used < 2) {
    divide_by_digit(a, b, q, r);
    return;
  }
  if (b.used == 2) {
    divide_by_two_digits(a, b, q, r);
    return;
  }
  if (b.used <= 4 && a.used <= kTwoWordMaxDigits) {
    divide_by_two_words(a, b, q, r);
    return;
  }
  divide_in_words(a, b, q, r);
}

namespace mp_internal::div::words {

using u128 = mp_u128;

// u[0..un] by the normalised d[0..dn), un >= dn >= 1 and u[un] = 0 (which is
// (*) for the first step): q[0..un-dn] := the quotient words when q is given,
// u[0..dn) := the remainder. q overlaps neither.
void divrem_normalised(uint64_t* q, uint64_t* u, uint32_t un, const uint64_t* d, uint32_t dn) {
  if (dn == 1) {
    const word_reciprocal top(d[0]);
    uint64_t r = 0;
    for (uint32_t j = un; j-- > 0;) {
      const uint64_t qw = top.divrem(r, u[j], r);
      if (q != nullptr) q[j] = qw;
    }
    u[0] = r;
    return;
  }
  const two_word_reciprocal top2((u128{d[dn - 1]} << kWordBits) | d[dn - 2]);
  const digit::w64::submul_kernel submul_1 = digit::w64::submul_1_kernel();
  for (uint32_t j = un - dn + 1; j-- > 0;) {
    uint64_t* x = u + j;
    const uint64_t u2 = x[dn], u1 = x[dn - 1];
    uint64_t qw;
    if (u2 == top2.d1 && u1 == top2.d0) {
      // The window's top words equal the divisor's: its quotient is
      // beta - 1 exactly (the window lies between (d1 d0) beta^(dn-1) and
      // D beta, and D < ((d1 d0) + 1) beta^(dn-2)).
      qw = ~uint64_t{0};
      submul_1(x, d, dn, qw);
    } else {
      // The quotient of the top three words and their remainder <r1, r0>;
      // the product by the rest of the divisor comes off below, its borrow
      // off <r1, r0>. A borrow out of r1 means the estimate was one too
      // large: one add-back.
      u128 r;
      qw = divrem_3by2(top2, u2, u1, x[dn - 2], r);
      const uint64_t borrow = dn > 2 ? submul_1(x, d, dn - 2, qw) : 0;
      const auto r0 = static_cast<uint64_t>(r), r1 = static_cast<uint64_t>(r >> kWordBits);
      x[dn - 2] = r0 - borrow;
      const uint64_t b1 = r0 < borrow ? 1 : 0;
      x[dn - 1] = r1 - b1;
      if (r1 < b1) {
        digit::w64::add_n(x, x, d, dn);  // its carry cancels the borrow
        --qw;
        ++add_backs;
      }
    }
    x[dn] = 0;  // the window's top word, now zero
    if (q != nullptr) q[j] = qw;
  }
}

}  // namespace mp_internal::div::words
