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
#include "digit_vector.h"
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

// x[0..len] -= qd·y[0..len-1], where x has len + 1 digits; true when the
// result went negative (a borrow out of the top digit). submul_1's borrow is
// at most qd < beta, so the top digit's difference lies in -beta .. beta - 1
// and its bit 31 is that sign.
bool submul_went_negative(mp_digit* x, const mp_digit* y, uint32_t len, mp_digit qd) {
  const mp_digit top = x[len] - mp_dv::submul_1(x, y, len, qd);
  x[len] = top & MP_DIGIT_MASK;
  return (top >> DIGIT_BIT) != 0;
}

// x[0..len] += y[0..len-1]; the carry out of the top digit is dropped (it
// cancels the borrow of the subtraction that went negative).
void add_back(mp_digit* x, const mp_digit* y, uint32_t len) {
  x[len] = (x[len] + mp_dv::add_n(x, x, y, len)) & MP_DIGIT_MASK;
}

// A divisor of at most one digit (0 raises s_mp_div_d's error).
void divide_by_digit(const mp_int& a, const mp_int& b, mp_int* q, mp_int* r) {
  const uint16_t sa = a.sign, sb = b.sign;  // q or r may be a or b
  const mp_digit d = b.used == 0 ? 0 : b.pdigits[0];
  mp_digit rem = 0;
  if (q != nullptr && d > 2 && (d & (d - 1)) != 0) {
    // The quotient is wanted: most such divisions in the library's callers
    // are exact, and an exact one takes the faster path. The divisors left
    // out (0, 1 and powers of two) are an error, a copy or a shift.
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
}

// X := |a| 2^s and Y := |b| 2^s, with the s (0..30) that sets bit 30 of Y's
// top digit; returns s. X and Y are grown by the copies, which leave headroom
// above their lengths: the normalising shift reserves a digit for its carry,
// and for X the carry may really take one more digit, even for a dividend of
// MP_MAXDIGITS digits. X is a private temporary and never leaves the division
// at that length (the remainder is below the divisor); Y keeps its length (its
// top bit moves to bit 30 of its top digit).
int32_t normalise(const mp_int& a, const mp_int& b, mp_int& X, mp_int& Y) {
  mp_init2(X, Y);
  if (mp_failed()) return 0;
  mp_copy(a, X);
  mp_copy(b, Y);
  if (mp_failed()) return 0;
  X.sign = 0;
  Y.sign = 0;
  int32_t s = mp_bitsize(Y) % DIGIT_BIT;
  if (s > 0) {
    s = DIGIT_BIT - s;
    mp_shl(X, s, X);
    mp_shl(Y, s, Y);
  }
  return s;
}

// The top quotient digit, at position n - t, by subtraction of Y beta^(n-t)
// (at most once, see above). It works in place on X's digits n-t..n, so that
// no shifted copy of Y as long as X is built: X may hold one digit more than
// MP_MAXDIGITS.
void take_top_digit(mp_int& X, const mp_int& Y, mp_int& Q, int32_t n, int32_t t) {
  for (;;) {
    mp_int top{};
    s_mp_digit_window(X, static_cast<uint16_t>(n - t), static_cast<uint16_t>(n), top);
    if (mp_cmp_mag(top, Y) < 0) break;
    ++Q.pdigits[n - t];
    mp_digit* x = X.pdigits + (n - t);
    mp_dv::sub_n(x, x, Y.pdigits, static_cast<uint32_t>(t) + 1);  // no borrow out: the window was at least Y
    mp_clamp(X);
  }
}

// The quotient digits below the top one, positions n - t - 1 down to 0: step
// i estimates digit k = i - t - 1 from X's digits i, i-1, i-2, subtracts that
// multiple of Y beta^k and adds Y beta^k back once if X went negative.
void take_lower_digits(mp_int& X, const mp_int& Y, mp_int& Q, int32_t n, int32_t t) {
  const mp_digit* y = Y.pdigits;
  const uint32_t ylen = static_cast<uint32_t>(t) + 1;
  const digit_divisor ytop(y[t]);
  for (int32_t i = n; i >= t + 1 && !mp_failed(); --i) {
    if (i > X.used) continue;
    const int32_t k = i - t - 1;
    mp_digit* x = X.pdigits;  // digits up to n lie within X's array
    mp_digit qd = qdigit_estimate(x[i], x[i - 1], x[i - 2], ytop, y[t - 1]);
    if (qd != 0 && submul_went_negative(x + k, y, ylen, qd)) {
      add_back(x + k, y, ylen);
      qd = (qd - 1) & MP_DIGIT_MASK;
    }
    Q.pdigits[k] = qd;
    // X now lies below Y beta^k: digits above i are zero, so i + 1 bounds it.
    X.used = static_cast<uint16_t>(i + 1);
    mp_clamp(X);
  }
}

// Hands the quotient Q and the remainder X (still scaled by 2^s) to q and r
// with their signs.
void hand_out(mp_int& Q, mp_int& X, int32_t s, uint16_t sa, uint16_t sb, mp_int* q, mp_int* r) {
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

}  // namespace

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
  const uint16_t sa = a.sign;
  const uint16_t sb = b.sign;
  if (b.used < 2) {
    divide_by_digit(a, b, q, r);
    return;
  }
  if (b.used == 2) {
    divide_by_two_digits(a, b, q, r);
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
  const int32_t s = normalise(a, b, X, Y);
  if (mp_failed()) return;

  const int32_t n = X.used - 1;
  const int32_t t = Y.used - 1;
  MP_ASSERT(n > 0 && t > 0, mp_check::s_mp_div_lengths);
  MP_ASSERT(Y.pdigits[t] >= (mp_digit{1} << (DIGIT_BIT - 1)), mp_check::s_mp_div_normalised);
  take_top_digit(X, Y, Q, n, t);
  take_lower_digits(X, Y, Q, n, t);
  if (mp_failed()) return;
  hand_out(Q, X, s, sa, sb, q, r);
}
