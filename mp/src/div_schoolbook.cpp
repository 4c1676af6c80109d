// Schoolbook long division and its quotient-digit estimate.
//
// How it works. Write beta = 2^31. Dividing a by b digit by digit is like long
// division by hand: at each position we guess the next quotient digit from the
// leading digits, subtract that multiple of the divisor, and fix the guess if
// it was too large. What makes the guess good is normalisation: dividend and
// divisor are first shifted left by the same s bits (0..30) so that the
// divisor's top digit y[t] has its bit 30 set, y[t] >= beta/2. The quotient is
// unchanged by this, and the remainder comes out shifted by s bits, which is
// undone at the end.
//
// Let X be the running remainder (it starts as the shifted dividend, n + 1
// digits) and Y the shifted divisor (t + 1 digits). First the top quotient
// digit, at position n - t, is taken by repeated subtraction of Y beta^(n-t);
// since X has the same length as that and Y's top digit is at least beta/2,
// this runs at most once. Afterwards
//
//     X < Y beta^(k+1)   with k = i - t - 1, for the first step i = n.   (*)
//
// Step i computes the quotient digit at position k. Because of (*), X has at
// most i + 1 digits and the true digit q = X div (Y beta^k) is below beta.
// The estimate takes the three leading digits X[i], X[i-1], X[i-2] and the two
// leading divisor digits Y[t], Y[t-1] and computes the three-by-two quotient
// (X[i] X[i-1] X[i-2]) div (Y[t] Y[t-1]), capped at beta - 1: start from the
// two-by-one guess qhat = (X[i] X[i-1]) div Y[t] with remainder rhat, and
// lower it while qhat * Y[t-1] > rhat * beta + X[i-2]. Truncating the divisor
// to two digits can only make the guess larger, so qhat >= q; with the
// divisor normalised, the three-by-two quotient exceeds the true one by at
// most one, so qhat <= q + 1. The loop may stop once rhat >= beta - 1: from
// then on qhat * Y[t-1] <= (beta-1)^2 < rhat * beta, the test cannot succeed.
//
// Subtracting qhat * Y beta^k from X therefore leaves either the correct new
// remainder or one that is negative by less than Y beta^k; in the latter case
// one add-back of Y beta^k and qhat - 1 set it right. Either way the new X is
// below Y beta^k, which is (*) for the next step, i - 1. Positions i greater
// than X.used have X < beta^(i-1) <= Y beta^k: their digit is 0 and they are
// skipped.
//
// The subtraction and the add-back work in place on the digits k..i of X:
// below k nothing changes, and by (*) every digit of X above i is zero, so a
// borrow out of digit i is exactly "X became negative" and the carry out of
// the add-back cancels it. Each quotient digit thus costs O(t) work, and no
// digit is copied or moved.
#include "mp_assert.h"
#include "mp_internal.h"

namespace {

// x[0..len] -= y[0..len-1] * q, where x has len + 1 digits; returns the
// borrow out of the top digit (1 when the result went negative).
mp_digit submul_digits(mp_digit* x, const mp_digit* y, uint32_t len, mp_digit q) {
  uint64_t carry = 0;  // high part of the running product, < beta
  mp_digit borrow = 0;
  for (uint32_t j = 0; j < len; ++j) {
    const uint64_t p = uint64_t{y[j]} * q + carry;
    carry = mp_hi(p);
    // x - low - borrow lies in -2^31 .. 2^31 - 1: bit 31 of the 32-bit
    // difference is the borrow and the low 31 bits the digit.
    const mp_digit d = x[j] - mp_lo(p) - borrow;
    x[j] = d & MP_DIGIT_MASK;
    borrow = d >> DIGIT_BIT;
  }
  const mp_digit d = x[len] - static_cast<mp_digit>(carry) - borrow;
  x[len] = d & MP_DIGIT_MASK;
  return d >> DIGIT_BIT;
}

// x[0..len] += y[0..len-1]; the carry out of the top digit is dropped (it
// cancels the borrow of a preceding submul_digits).
void addback_digits(mp_digit* x, const mp_digit* y, uint32_t len) {
  mp_digit carry = 0;
  for (uint32_t j = 0; j < len; ++j) {
    const mp_digit t = x[j] + y[j] + carry;
    x[j] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
  x[len] = (x[len] + carry) & MP_DIGIT_MASK;
}

// s_mp_qdigit_estimate with the divisor's top digit y1 given by its
// reciprocal, made once per division: no hardware divide per digit. The
// reciprocal division is exact for any 64-bit dividend.
inline mp_digit qdigit_estimate(mp_digit x2, mp_digit x1, mp_digit x0, const digit_divisor& y1, mp_digit y0) {
  constexpr uint64_t kMax = MP_DIGIT_MASK;
  const uint64_t n = (uint64_t{x2} << DIGIT_BIT) + x1;
  uint64_t rhat;
  uint64_t qhat = y1.divrem(n, rhat);
  while (qhat > kMax || qhat * y0 > (rhat << DIGIT_BIT) + x0) {
    --qhat;
    rhat += y1.b;
    if (rhat >= kMax) break;
  }
  return static_cast<mp_digit>(qhat < kMax ? qhat : kMax);
}

}  // namespace

mp_digit s_mp_qdigit_estimate(mp_digit x2, mp_digit x1, mp_digit x0, mp_digit y1, mp_digit y0) {
  constexpr uint64_t kMax = MP_DIGIT_MASK;  // beta - 1
  const uint64_t n = (uint64_t{x2} << DIGIT_BIT) + x1;
  uint64_t qhat = n / y1;
  uint64_t rhat = n % y1;
  // qhat stays below 2 beta and rhat below 2 beta, so both products fit.
  while (qhat > kMax || qhat * y0 > (rhat << DIGIT_BIT) + x0) {
    --qhat;
    rhat += y1;
    if (rhat >= kMax) break;
  }
  return static_cast<mp_digit>(qhat < kMax ? qhat : kMax);
}

void s_mp_div(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  if (mp_failed()) return;
  if (mp_cmp_mag(a, b) == -1) {
    if (r != nullptr) mp_copy(a, *r);
    if (q != nullptr) mp_zero(*q);
    return;
  }
  const uint16_t sa = a.sign;
  const uint16_t sb = b.sign;

  if (b.used < 2) {
    const mp_digit d = b.used == 0 ? 0 : b.pdigits[0];
    mp_digit rem = 0;
    if (q != nullptr && d > 2 && (d & (d - 1)) != 0) {
      // The quotient is wanted: most such divisions in the library's callers
      // are exact, and an exact one takes the faster path.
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
    return;
  }

  if (b.used == 2) {
    // A divisor of one word: two quotient digits per step, no normalised
    // copies. The quotient goes into q in place when it has room.
    const uint64_t d = (uint64_t{b.pdigits[1]} << DIGIT_BIT) | b.pdigits[0];
    const uint64_t rem = q != nullptr ? s_mp_div_word_exact_first(a, d, *q) : s_mp_div_word(a, d, q);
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
    return;
  }

  // The quotient has at most a.used - b.used + 1 digits; with the
  // normalisation its top position n - t is at most a.used - b.used + 1.
  // Sizing Q by a.used alone would refuse dividends near the digit limit.
  const uint16_t qlen = static_cast<uint16_t>(a.used - b.used + 2);
  mp_int Q{}, X{}, Y{};
  mp_clear_guard guard(Y, X, Q);
  mp_init_size(Q, qlen);
  if (mp_failed()) return;
  Q.used = qlen;
  // X and Y are grown by the copies, which leave headroom above their
  // lengths: the normalising shift reserves a digit for its carry, and for X
  // the carry may really take one more digit, even for a dividend of
  // MP_MAXDIGITS digits. X is a private temporary and never leaves this
  // function at that length (the remainder is below the divisor); Y keeps
  // its length (its top bit moves to bit 30 of its top digit).
  mp_init2(X, Y);
  if (mp_failed()) return;
  mp_copy(a, X);
  mp_copy(b, Y);
  if (mp_failed()) return;
  X.sign = 0;
  Y.sign = 0;

  int32_t s = mp_bitsize(Y) % DIGIT_BIT;
  if (s > 0) {
    s = DIGIT_BIT - s;
    mp_shl(X, s, X);
    mp_shl(Y, s, Y);
    if (mp_failed()) return;
  }

  const int32_t n = X.used - 1;
  const int32_t t = Y.used - 1;
  MP_ASSERT(n > 0 && t > 0, mp_check::s_mp_div_lengths);
  MP_ASSERT(Y.pdigits[t] >= (mp_digit{1} << (DIGIT_BIT - 1)), mp_check::s_mp_div_normalised);

  // The top quotient digit, by subtraction of Y beta^(n-t) (at most once, see
  // above). It works in place on X's digits n-t..n, so that no shifted copy of
  // Y as long as X is built: X may hold one digit more than MP_MAXDIGITS.
  for (;;) {
    mp_int top{};
    s_mp_digit_window(X, static_cast<uint16_t>(n - t), static_cast<uint16_t>(n), top);
    if (mp_cmp_mag(top, Y) < 0) break;
    ++Q.pdigits[n - t];
    mp_digit* x = X.pdigits + (n - t);
    mp_digit borrow = 0;
    for (int32_t j = 0; j <= t; ++j) {
      const mp_digit d = x[j] - Y.pdigits[j] - borrow;
      x[j] = d & MP_DIGIT_MASK;
      borrow = d >> DIGIT_BIT;
    }
    mp_clamp(X);  // no borrow out: the window was at least Y
  }

  const mp_digit* y = Y.pdigits;
  const uint32_t ylen = static_cast<uint32_t>(t) + 1;
  const digit_divisor ytop(y[t]);
  for (int32_t i = n; i >= t + 1 && !mp_failed(); --i) {
    if (i > X.used) continue;
    const int32_t k = i - t - 1;
    mp_digit* x = X.pdigits;  // digits up to n lie within X's array
    mp_digit qd = qdigit_estimate(x[i], x[i - 1], x[i - 2], ytop, y[t - 1]);
    if (qd != 0 && submul_digits(x + k, y, ylen, qd) != 0) {
      addback_digits(x + k, y, ylen);
      qd = (qd - 1) & MP_DIGIT_MASK;
    }
    Q.pdigits[k] = qd;
    // X now lies below Y beta^k: digits above i are zero, so i + 1 bounds it.
    X.used = static_cast<uint16_t>(i + 1);
    mp_clamp(X);
  }
  if (mp_failed()) return;

  if (q != nullptr) {
    mp_clamp(Q);
    if (Q.used != 0) Q.sign = sa != sb ? 1 : 0;
    mp_exch(Q, *q);
  }
  if (r != nullptr) {
    if (X.used != 0) X.sign = sa;
    if (s != 0) mp_shr(X, s, X);
    mp_exch(X, *r);
  }
}
