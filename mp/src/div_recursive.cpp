// Recursive division of non-negative values (Burnikel and Ziegler) on records,
// counted in bits rather than digits: the 2n-by-n and 3n-by-2n steps as cores
// of their own. The division core and s_mp_recdiv run the same method on
// digit arrays in one work area (div_engine.cpp), which gives the same
// quotient and remainder without a record at any level; the steps here stay
// for callers that hold their operands as records.
//
// How it works. Let B have exactly m bits, so its top bit is set: that is all
// the normalisation the method needs. The driver cuts the dividend A into
// blocks of m bits and divides from the top down, as long division does with
// digits, only here a "digit" is a whole m-bit block: with the remainder R of
// the blocks above (R < B), the next dividend is X = R 2^m + block < B 2^m,
// whose quotient fits m bits and is that block of the quotient of A.
//
// The 2n-by-n step (s_mp_recdiv_21) divides such an X (2m bits) by B (m
// bits). With m even, split B = B1 2^h + B0 at h = m/2 and X into four
// quarters of h bits, X = [x3 x2 x1 x0]. Dividing [x3 x2 x1] by B gives the
// high h bits of the quotient and a remainder R1 < B; dividing [R1 x0] by B
// gives the low h bits and the final remainder. Each of these two divisions of
// three h-bit pieces by two (s_mp_recdiv_32) has a quotient below 2^h because
// its top part ([x3 x2], resp. R1) is below B. With m odd, 2X and 2B (m + 1
// bits, still top bit set) have the same quotient and twice the remainder, so
// the step works on them and halves the remainder at the end.
//
// The 3n-by-2n step divides A = A3 2^k + A4 by D = B1 2^k + B0, where B1 has
// exactly k bits, A4, B0 < 2^k and A3 < D. Its quotient is estimated from the
// top only: Qhat = A3 div B1 (a recursive 2n-by-n division, valid because
// A3 < B1 2^k whenever A3's top k bits are below B1), or 2^k - 1 when A3's top
// k bits equal B1 (then A3 div B1 would be 2^k or more while the true quotient
// is below 2^k). With R1 = A3 - Qhat B1,
//
//     A - Qhat D = (R1 2^k + A4) - Qhat B0.
//
// Ignoring B0 can only overestimate: Qhat >= the true quotient. Since B1 has
// its top bit set, Qhat B0 < 2^k 2^k <= 2 D, so Qhat is at most two too large,
// and adding D back while the remainder is negative (at most twice) gives the
// exact quotient and remainder.
//
// The recursion bottoms out in the schoolbook division as soon as a divisor
// has at most mp_recdiv_cutoff digits. The work is two half-size divisions and
// one half-size product Qhat B0 per step, which the fast multiplication makes
// cheaper than the quadratic schoolbook method.
#include "div_engine.h"
#include "mp_internal.h"

namespace {

// b := a 2^n, for a product known to fit the digit limit. mp_shl reserves a
// digit for the carry of its bit shift on top of used + n/31; for a value cut
// from a digit window (a small array) whose shift fills the last digit, that
// reservation alone would ask for MP_MAXDIGITS + 1 digits and be refused.
// Growing b to the exact length first leaves the reservation to the headroom
// of the growth. A result that does not fit is left to mp_shl to refuse.
void shl_fitting(const mp_int& a, int32_t n, mp_int& b) {
  if (mp_failed()) return;
  if (a.used != 0 && n > 0) {
    const int64_t digits = (int64_t{mp_bitsize(a)} + n + DIGIT_BIT - 1) / DIGIT_BIT;
    if (digits <= MP_MAXDIGITS && b.alloc <= digits) {
      mp_grow(b, static_cast<uint16_t>(digits));
      if (mp_failed()) return;
    }
  }
  mp_shl(a, n, b);
}

}  // namespace

void s_mp_split_bits(const mp_int& src, int32_t k, mp_int& hi, mp_int* lo) {
  if (mp_failed()) return;
  if (k <= 0 || src.used == 0) {
    mp_copy(src, hi);
    if (lo != nullptr) mp_zero(*lo);
    return;
  }
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  if (lo != nullptr) mp_mod_2d(src, k, t);
  if (mp_failed()) return;
  mp_shr(src, k, hi);  // after the low part: hi may be src
  if (lo != nullptr) mp_exch(t, *lo);
}

void s_mp_recdiv_32(const mp_int& A3, const mp_int& A4, const mp_int& Bfull, const mp_int& B1,
                    const mp_int& B0, int32_t k, bool doubled, mp_int& Q, mp_int& R) {
  if (mp_failed()) return;
  mp_int T{};
  mp_clear_guard guard(T);
  mp_init(T);
  if (mp_failed()) return;

  // A3 is read completely before Q or R is written: it may be either.
  mp_shr(A3, k, T);
  if (mp_cmp_mag(T, B1) < 0) {
    mp_copy(A3, T);
    s_mp_recdiv_21(T, B1, k, Q, R);
  } else {
    mp_shl(B1, k, T);
    mp_sub(A3, T, R);
    mp_add(R, B1, R);  // R = A3 - (2^k - 1) B1
    mp_2expt(Q, k);
    mp_dec(Q);
  }
  mp_mul(Q, B0, T);
  shl_fitting(R, k, R);  // R 2^k + A4 <= A, which fits
  mp_or(R, A4, R);
  mp_sub(R, T, R);
  if (R.sign == 1) {
    if (doubled) {
      mp_shl(Bfull, 1, T);
    } else {
      mp_copy(Bfull, T);
    }
    while (R.sign == 1 && !mp_failed()) {
      mp_dec(Q);
      mp_add(R, T, R);
    }
  }
}

void s_mp_recdiv_21(const mp_int& X, const mp_int& B, int32_t m, mp_int& Q, mp_int& R) {
  if (mp_failed()) return;
  if (B.used <= mp_recdiv_cutoff) {
    s_mp_div(X, B, &Q, &R);
    return;
  }
  mp_int B1{}, B0{}, U{}, V{};
  mp_clear_guard guard(B1, B0, U, V);
  mp_init4(B1, B0, U, V);
  if (mp_failed()) return;

  if (m % 2 == 0) {
    const int32_t h = m / 2;
    s_mp_split_bits(B, h, B1, &B0);
    mp_shr(X, m, V);  // top two quarters
    mp_shr(X, h, Q);
    mp_mod_2d_pos(Q, h, Q);  // third quarter; Q serves as scratch
    s_mp_recdiv_32(V, Q, B, B1, B0, h, false, U, R);
    mp_mod_2d_pos(X, h, V);  // lowest quarter
    s_mp_recdiv_32(R, V, B, B1, B0, h, false, Q, R);
    mp_shl(U, h, U);
    mp_or(U, Q, Q);
  } else {
    // 2X / 2B: the same quotient, twice the remainder, an even bit length.
    // The quarters of 2X are cut from X directly: 2X itself has one bit more
    // than X, which for a dividend of MP_MAXBIT bits (an odd-length divisor
    // taking the whole dividend as one block) would need a digit beyond
    // MP_MAXDIGITS, and building it would be refused with "mp_grow".
    const int32_t h = (m + 1) / 2;
    mp_shl(B, 1, V);
    s_mp_split_bits(V, h, B1, &B0);
    mp_shr(X, m, U);             // 2X >> (m + 1)
    mp_shr(X, h - 1, Q);
    mp_mod_2d_pos(Q, h, Q);      // (2X >> h) mod 2^h
    s_mp_recdiv_32(U, Q, B, B1, B0, h, true, U, R);
    mp_mod_2d_pos(X, h - 1, V);
    mp_shl1(V);                  // 2X mod 2^h
    s_mp_recdiv_32(R, V, B, B1, B0, h, true, Q, R);
    mp_shl(U, h, U);
    mp_or(U, Q, Q);
    mp_shr1(R);
  }
}

void s_mp_recdiv(const mp_int& A, const mp_int& B, bool want_q, mp_int& Q, mp_int& R) {
  // The division on digit arrays (div_engine.cpp) gives the same quotient and
  // remainder in one work area.
  s_mp_divrem_spans(A, B, want_q ? &Q : nullptr, &R, 0, 0);
}
