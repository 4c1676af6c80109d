// Long division: the schoolbook and recursive methods, the division core and
// the public entry points. Signs (truncating against floored), zero divisors,
// the error state, aliasing of outputs with operands, the method switch, and
// differential tests against GMP.
#include <functional>

#include "cutoff_guard.h"
#include "div_engine.h"
#include "mp_internal.h"
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

std::string dec(const mp_int& x) { return mpt::to_dec(x); }
std::string dec(mpz_srcptr z) { return mpt::to_dec(z); }

// x := v * m, with v a small signed value and m a GMP factor (for turning the
// small sign cases into multi-digit ones).
void set_scaled(mp_int& x, int32_t v, mpz_srcptr m) {
  Z z;
  mpz_mul_si(z, m, v);
  mpt::from_mpz(z, x);
}

TEST(Div, TruncatingAndFlooredSigns) {
  const struct {
    int32_t a, b, q, r, mod;
  } cases[] = {
      {-7, 2, -3, -1, 1}, {7, -2, -3, 1, -1}, {-7, -2, 3, -1, -1}, {7, 2, 3, 1, 1},
      {-6, 3, -2, 0, 0},  {6, -3, -2, 0, 0},  {9, 9, 1, 0, 0},      {9, -9, -1, 0, 0},
      {-9, 9, -1, 0, 0},  {3, 7, 0, 3, 3},    {-3, 7, 0, -3, 4},    {3, -7, 0, 3, -4},
      {0, 5, 0, 0, 0},    {0, -5, 0, 0, 0},
  };
  // The same cases with one-digit operands (factor 1) and with operands of
  // several digits (the factor scales quotient 1 and remainders by m).
  Z one, big;
  mpz_set_ui(one, 1);
  mpz_ui_pow_ui(big, 2, 200);
  mpz_add_ui(big, big, 12345);
  for (mpz_srcptr m : {static_cast<mpz_srcptr>(one), static_cast<mpz_srcptr>(big)}) {
    for (const auto& c : cases) {
      Int a, b, q(77), r(77), rs(77), qs(77), md(77), rm(77), qd(77);
      set_scaled(a, c.a, m);
      set_scaled(b, c.b, m);
      const std::string what = std::to_string(c.a) + " / " + std::to_string(c.b) +
                               " scaled by " + dec(m);
      Int eq, er, emod;
      mpz_t zz;
      mpz_init(zz);
      mpz_mul_si(zz, m, c.r);
      mpt::from_mpz(zz, er);
      mpz_mul_si(zz, m, c.mod);
      mpt::from_mpz(zz, emod);
      mpz_clear(zz);
      mp_set_int(eq, c.q);

      mp_divrem(a, b, &q.v, &r.v);
      s_mp_div(a, b, &qs.v, &rs.v);
      mp_div(a, b, qd);
      mp_mod(a, b, md);
      mp_divrem(a, b, nullptr, &rm.v);  // without a quotient: floored
      for (const mp_int* x : {&q.v, &qs.v, &qd.v}) {
        EXPECT_EQ(mp_cmp(*x, eq), 0) << what << " q=" << dec(*x);
        EXPECT_MP_VALID(*x);
      }
      for (const mp_int* x : {&r.v, &rs.v}) {
        EXPECT_EQ(mp_cmp(*x, er), 0) << what << " r=" << dec(*x);
        EXPECT_MP_VALID(*x);
      }
      for (const mp_int* x : {&md.v, &rm.v}) {
        EXPECT_EQ(mp_cmp(*x, emod), 0) << what << " mod=" << dec(*x);
        EXPECT_MP_VALID(*x);
      }
    }
  }
}

TEST(Div, DividendBelowDivisorIsTheRemainder) {
  Int a, b, q(5), r;
  mpt::set_digits(a, {1, 2, 3}, true);
  mpt::set_digits(b, {1, 2, 4});
  s_mp_div(a, b, &q.v, &r.v);
  EXPECT_EQ(q.v.used, 0);
  EXPECT_EQ(q.v.sign, 0);
  EXPECT_EQ(mp_cmp(r, a), 0);  // sign included
  EXPECT_MP_VALID(q.v);
  EXPECT_MP_VALID(r.v);
}

TEST(Div, NormalisedDivisorNeedsNoShift) {
  // Top digits with bit 30 set (no shift) and with only bit 0 set (shift 30):
  // both must agree with GMP.
  for (mp_digit top : {mp_digit{0x40000000}, mp_digit{0x7FFFFFFF}, mp_digit{1}}) {
    Int a, b, q, r;
    mpt::set_digits(a, {0x7FFFFFFF, 0x12345678, 0x7FFFFFFF, 0x7FFFFFFF, 0x2AAAAAAA, 0x7FFFFFFF});
    mpt::set_digits(b, {0x7FFFFFFF, 5, top});
    s_mp_div(a, b, &q.v, &r.v);
    Z za, zb, zq, zr;
    mpt::to_mpz(a, za);
    mpt::to_mpz(b, zb);
    mpz_tdiv_qr(zq, zr, za, zb);
    EXPECT_EQ(dec(q), dec(zq)) << "top " << top;
    EXPECT_EQ(dec(r), dec(zr)) << "top " << top;
    EXPECT_MP_VALID(q.v);
    EXPECT_MP_VALID(r.v);
  }
}

// The estimate is the three-by-two quotient of the leading digits, capped at
// 2^31 - 1, whenever the leading dividend digits are below the divisor's.
TEST(Div, QuotientDigitEstimate) {
  using u128 = unsigned __int128;
  mpt::Rng rng(77);
  auto check = [](mp_digit x2, mp_digit x1, mp_digit x0, mp_digit y1, mp_digit y0) {
    const u128 x = (u128{x2} << 62) | (u128{x1} << 31) | x0;
    const u128 y = (u128{y1} << 31) | y0;
    u128 q = x / y;
    if (q > MP_DIGIT_MASK) q = MP_DIGIT_MASK;
    EXPECT_EQ(s_mp_qdigit_estimate(x2, x1, x0, y1, y0), static_cast<mp_digit>(q))
        << x2 << " " << x1 << " " << x0 << " / " << y1 << " " << y0;
  };
  const mp_digit M = MP_DIGIT_MASK, H = 0x40000000;
  // Leading digits equal to the divisor's, all-ones digits, the least
  // normalised divisor: the places where the correction loop and the cap act.
  check(H, 0, 0, H, 0);
  check(H, 0, 0, H, 1);
  check(H - 1, M, M, H, 0);
  check(M, M - 1, M, M, M);
  check(M, 0, 0, M, M);
  check(M - 1, M, M, M, M);
  check(H, M, M, H, M);
  check(0, M, M, H, 0);
  for (int i = 0; i < 200000; ++i) {
    const mp_digit y1 = H | (static_cast<mp_digit>(rng.next()) & (H - 1));
    const mp_digit y0 = rng.coin() ? static_cast<mp_digit>(rng.next()) & M : M - rng.below(4);
    mp_digit x2 = rng.coin() ? y1 : rng.below(y1 + 1);
    mp_digit x1 = rng.coin() ? static_cast<mp_digit>(rng.next()) & M : M - rng.below(3);
    const mp_digit x0 = static_cast<mp_digit>(rng.next()) & M;
    if (x2 == y1 && x1 >= y0) x1 = y0 == 0 ? 0 : rng.below(y0);  // keep x2 x1 < y1 y0
    if (x2 == y1 && x1 == 0 && y0 == 0) x2 = y1 - 1;
    check(x2, x1, x0, y1, y0);
  }
}

TEST(Div, ZeroDivisorRaises) {
  for (int32_t av : {0, 7, -7}) {
    Int a(av), zero, q(42), r(43);
    const struct {
      const char* msg;
      std::function<void()> call;
    } cases[] = {
        {"mp_divrem: b=0", [&] { mp_div(a, zero, q); }},
        {"mp_divrem: b=0", [&] { mp_divrem(a, zero, &q.v, &r.v); }},
        {"mp_divrem: b=0", [&] { mp_divrem(a, zero, &q.v, nullptr); }},
        {"mp_mod_int: b=0", [&] { mp_divrem(a, zero, nullptr, &r.v); }},
        {"mp_mod_int: b=0", [&] { mp_mod(a, zero, r); }},
        {"s_mp_div_d: b=0", [&] { s_mp_divrem(a, zero, &q.v, &r.v); }},
        {"s_mp_div_d: b=0", [&] { s_mp_div(a, zero, &q.v, &r.v); }},
    };
    for (const auto& c : cases) {
      try {
        c.call();
        ADD_FAILURE() << "no exception: " << c.msg << " a=" << av;
      } catch (const MPXRange& e) {
        EXPECT_STREQ(e.what(), c.msg);
      }
      EXPECT_EQ(mp_get_int(q), 42) << c.msg;
      EXPECT_EQ(mp_get_int(r), 43) << c.msg;
    }
    mp_divrem(a, zero, nullptr, nullptr);  // nothing asked: nothing happens
  }
}

TEST(Div, ErrorStateChangesNothing) {
  mpt::Rng rng(3);
  Int a, b, zero, q(42), r(43), c(44), rq(45), rr(46);
  rng.fill(a, 120, false);
  rng.fill(b, 40, false);
  set_mp_error(1);
  mp_div(a, b, q);
  mp_divrem(a, b, &q.v, &r.v);
  mp_divrem(a, zero, &q.v, &r.v);  // no raise either
  mp_divrem(a, zero, nullptr, &r.v);
  mp_mod(a, b, c);
  mp_mod(a, zero, c);
  s_mp_div(a, b, &q.v, &r.v);
  s_mp_div(a, zero, &q.v, &r.v);
  s_mp_divrem(a, b, &q.v, &r.v);  // would go recursive
  s_mp_recdiv(a, b, true, rq, rr);
  set_mp_error(MP_OKAY);
  EXPECT_EQ(mp_get_int(q), 42);
  EXPECT_EQ(mp_get_int(r), 43);
  EXPECT_EQ(mp_get_int(c), 44);
  EXPECT_EQ(mp_get_int(rq), 45);
  EXPECT_EQ(mp_get_int(rr), 46);
  EXPECT_EQ(q.v.used, 1);
  EXPECT_EQ(r.v.used, 1);
}

// Divisors of one and two digits (one machine word), exact and inexact, in
// all four sign combinations, against GMP. The quotient goes over the dividend
// (the reduction of a fraction) and into a destination holding a longer
// value, whose digits above the quotient must be cleared.
TEST(Div, OneWordDivisors) {
  mpt::Rng rng(31);
  const char* const divisors[] = {"3", "2147483647", "2147483648", "2147483649", "4611686018427387903",
                                  "3298534883335", "4611686018427387901", "6442450941"};
  for (const char* dv : divisors) {
    for (size_t n : {2, 3, 4, 5, 17, 260, 1300}) {
      for (int exact = 0; exact < 2; ++exact) {
        Int b, a;
        mpt::set_dec(b, dv);
        rng.fill(a, n);
        if (exact) mp_mul(a, b, a);
        for (int signs = 0; signs < 4; ++signs) {
          if (a.v.used != 0) a.v.sign = signs & 1;
          b.v.sign = (signs >> 1) & 1;
          Z za, zb, zq, zr, zm;
          mpt::to_mpz(a, za);
          mpt::to_mpz(b, zb);
          mpz_tdiv_qr(zq, zr, za, zb);
          mpz_fdiv_r(zm, za, zb);
          const std::string what = std::string(dv) + " n=" + std::to_string(n) + " signs=" + std::to_string(signs);
          Int q, r, m, over(a);
          mp_grow(q, static_cast<uint16_t>(n + 40));
          mpt::set_digits(q, rng.digits(n + 30), false);
          mp_divrem(a, b, &q.v, &r.v);
          EXPECT_EQ(dec(q), dec(zq)) << what;
          EXPECT_EQ(dec(r), dec(zr)) << what;
          EXPECT_MP_VALID(q.v);
          EXPECT_MP_VALID(r.v);
          mp_mod(a, b, m);
          EXPECT_EQ(dec(m), dec(zm)) << what;
          mp_div(over, b, over);
          EXPECT_EQ(dec(over), dec(zq)) << what;
          EXPECT_MP_VALID(over.v);
        }
      }
    }
  }
}

// Quotients by one- and two-digit divisors where the dividend is a multiple
// of the divisor, or misses one by a little: a multiple of the divisor's
// power of two but not of its odd part, one more, one less. Exact quotients
// take their own path, which must give way to the general one without
// damage when the division is not exact, also when the quotient overwrites
// the dividend. The dividend runs from a few digits to the digit limit.
TEST(Div, ExactAndNearlyExactBySmallDivisors) {
  mpt::Rng rng(47);
  const char* const divisors[] = {
      "3", "2147483647", "1073741824", "1610612736", "2147483649", "2147483651", "4611686018427387903",
      "4611686018427387901", "2305843009213693952", "3458764513820540928", "3298534883335", "6442450941",
      "4294967298"};
  const size_t lengths[] = {3, 7, 8, 9, 10, 11, 12, 33, 260, 1301, MP_MAXDIGITS};
  enum Miss { EXACT, PLUS_ONE, MINUS_ONE, EVEN_PART };
  for (const char* dv : divisors) {
    Int b;
    mpt::set_dec(b, dv);
    Z zb;
    mpt::to_mpz(b, zb);
    const unsigned long z = mpz_scan1(zb, 0);
    for (size_t n : lengths) {
      for (Miss miss : {EXACT, PLUS_ONE, MINUS_ONE, EVEN_PART}) {
        if (miss == EVEN_PART && z == 0) continue;
        // a = c b + e with a of about n digits and at most MP_MAXDIGITS.
        Int c;
        rng.fill(c, n - b.v.used, false);
        Z za, e;
        mpt::to_mpz(c, za);
        mpz_mul(za, za, zb);
        if (miss == PLUS_ONE) mpz_set_ui(e, 1);
        if (miss == MINUS_ONE) mpz_set_si(e, -1);
        if (miss == EVEN_PART) mpz_setbit(e, z);  // 2^z: still even enough
        mpz_add(za, za, e);
        if (rng.coin()) mpz_neg(za, za);
        for (int bsign = 0; bsign < 2; ++bsign) {
          Z zbs, zq, zr;
          if (bsign) mpz_neg(zbs, zb); else mpz_set(zbs, zb);
          mpz_tdiv_qr(zq, zr, za, zbs);
          Int a, bs, q(12345);
          mpt::from_mpz(za, a);
          mpt::from_mpz(zbs, bs);
          const std::string what = std::string(dv) + " n=" + std::to_string(n) + " miss=" + std::to_string(miss) +
                                   " bsign=" + std::to_string(bsign);
          auto expect_eq = [&](const mp_int& x, mpz_srcptr want, const char* which) {
            Z got;
            mpt::to_mpz(x, got);
            EXPECT_EQ(mpz_cmp(got, want), 0) << what << " " << which;
            EXPECT_MP_VALID(x);
          };
          // A separate destination with room, one without, the dividend, the
          // divisor; and the remainder into the dividend.
          mp_grow(q, a.v.used);
          mp_div(a, bs, q);
          expect_eq(q, zq, "q");
          expect_eq(a, za, "a unchanged");
          Int fresh;
          mp_div(a, bs, fresh);
          expect_eq(fresh, zq, "fresh q");
          Int over(a);
          mp_div(over, bs, over);
          expect_eq(over, zq, "q = a");
          Int bq(bs);
          mp_div(a, bq, bq);
          expect_eq(bq, zq, "q = b");
          Int q2, ra(a);
          mp_divrem(ra, bs, &q2.v, &ra.v);
          expect_eq(q2, zq, "q with r = a");
          expect_eq(ra, zr, "r = a");
        }
      }
    }
  }
}

// Quotient and remainder written into the operands themselves, for every
// method: one-digit divisor, schoolbook, recursive.
// Every destination of mp_divrem and mp_mod in turn the same record as each
// operand (and quotient and remainder one record, which ends as the
// remainder), against GMP, for the dividend and divisor lengths given.
struct SizePair {
  size_t na, nb;
};
template <size_t N>
void check_outputs_into_operands(const SizePair (&sizes)[N], uint64_t seed, const std::string& label) {
  mpt::Rng rng(seed);
  enum Alias { QA, QB, RA, RB, QA_RB, QB_RA, MOD_A, MOD_B, Q_IS_R };
  for (const auto& s : sizes) {
    Int a0, b0;
    rng.fill(a0, s.na);
    rng.fill(b0, s.nb);
    a0.v.sign = 1;
    Z za, zb, zq, zr, zm;
    mpt::to_mpz(a0, za);
    mpt::to_mpz(b0, zb);
    mpz_tdiv_qr(zq, zr, za, zb);
    mpz_fdiv_r(zm, za, zb);
    for (Alias al : {QA, QB, RA, RB, QA_RB, QB_RA, MOD_A, MOD_B, Q_IS_R}) {
      Int a(a0), b(b0), q, r;
      const std::string what = label + "sizes " + std::to_string(s.na) + "/" + std::to_string(s.nb) +
                               " alias " + std::to_string(al);
      switch (al) {
        case QA: mp_divrem(a, b, &a.v, &r.v); EXPECT_EQ(dec(a), dec(zq)) << what; EXPECT_EQ(dec(r), dec(zr)) << what; break;
        case QB: mp_divrem(a, b, &b.v, &r.v); EXPECT_EQ(dec(b), dec(zq)) << what; EXPECT_EQ(dec(r), dec(zr)) << what; break;
        case RA: mp_divrem(a, b, &q.v, &a.v); EXPECT_EQ(dec(q), dec(zq)) << what; EXPECT_EQ(dec(a), dec(zr)) << what; break;
        case RB: mp_divrem(a, b, &q.v, &b.v); EXPECT_EQ(dec(q), dec(zq)) << what; EXPECT_EQ(dec(b), dec(zr)) << what; break;
        case QA_RB: mp_divrem(a, b, &a.v, &b.v); EXPECT_EQ(dec(a), dec(zq)) << what; EXPECT_EQ(dec(b), dec(zr)) << what; break;
        case QB_RA: mp_divrem(a, b, &b.v, &a.v); EXPECT_EQ(dec(b), dec(zq)) << what; EXPECT_EQ(dec(a), dec(zr)) << what; break;
        case MOD_A: mp_mod(a, b, a); EXPECT_EQ(dec(a), dec(zm)) << what; break;
        case MOD_B: mp_mod(a, b, b); EXPECT_EQ(dec(b), dec(zm)) << what; break;
        case Q_IS_R: mp_divrem(a, b, &q.v, &q.v); EXPECT_EQ(dec(q), dec(zr)) << what; break;
      }
      EXPECT_MP_VALID(a.v);
      EXPECT_MP_VALID(b.v);
      EXPECT_MP_VALID(q.v);
    }
  }
}

TEST(Div, OutputsMayBeOperands) {
  const SizePair sizes[] = {{5, 1}, {7, 2}, {260, 2}, {12, 5}, {150, 40}};
  check_outputs_into_operands(sizes, 11, "");
}

// ---- Recursive division --------------------------------------------------------

// Q, R of s_mp_recdiv against GMP for the given magnitudes.
void expect_recdiv(const mp_int& A, const mp_int& B, const std::string& what) {
  Int Q(99), R(98);
  s_mp_recdiv(A, B, true, Q, R);
  Z za, zb, zq, zr;
  mpt::to_mpz(A, za);
  mpt::to_mpz(B, zb);
  mpz_tdiv_qr(zq, zr, za, zb);
  EXPECT_EQ(dec(Q), dec(zq)) << what << " A=" << dec(A) << " B=" << dec(B);
  EXPECT_EQ(dec(R), dec(zr)) << what << " A=" << dec(A) << " B=" << dec(B);
  EXPECT_MP_VALID(Q.v);
  EXPECT_MP_VALID(R.v);
}

TEST(RecDiv, BitLengthsOddEvenAndBlockEdges) {
  mpt::Rng rng(2024);
  for (uint16_t cutoff : {2, 3, 5, 32}) {
    const mpt::cutoff_guard saved;
    mp_recdiv_cutoff = cutoff;
    for (int iter = 0; iter < 300; ++iter) {
      const size_t nb = cutoff + 1 + rng.below(cutoff == 32 ? 60 : 12);
      Int A, B;
      rng.fill(B, nb, false);
      // Trim B to a random bit length: odd and even lengths, odd halves.
      const int32_t bits = mp_bitsize(B) - static_cast<int32_t>(rng.below(31));
      mp_mod_2d(B, bits, B);
      mp_setbit(B, bits - 1);
      const int32_t m = mp_bitsize(B);
      switch (iter % 4) {
        case 0:  // random dividend of up to several blocks
          rng.fill(A, nb + rng.below(4 * static_cast<uint32_t>(nb)), false);
          break;
        case 1: {  // bit length an exact multiple of m: no partial top block
          const int32_t blocks = 1 + static_cast<int32_t>(rng.below(4));
          rng.fill(A, static_cast<size_t>(m * blocks / 31 + 2), false);
          mp_mod_2d(A, m * blocks, A);
          mp_setbit(A, m * blocks - 1);
          break;
        }
        case 2: {  // an exact multiple of B
          Int f;
          rng.fill(f, 1 + rng.below(3 * static_cast<uint32_t>(nb)), false);
          mp_mul(B, f, A);
          break;
        }
        default:  // shorter than B, or B itself, or B - 1
          mp_copy(B, A);
          if (rng.coin()) mp_dec(A);
          if (rng.coin()) mp_shr(A, 1 + static_cast<int32_t>(rng.below(40)), A);
          break;
      }
      expect_recdiv(A, B, "cutoff " + std::to_string(cutoff) + " case " + std::to_string(iter % 4));
    }
  }
}

TEST(RecDiv, WithoutQuotientLeavesQuotientAlone) {
  mpt::Rng rng(5);
  Int A, B, Q(1234), R;
  rng.fill(A, 200, false);
  rng.fill(B, 70, false);
  s_mp_recdiv(A, B, false, Q, R);
  EXPECT_EQ(mp_get_int(Q), 1234);
  Z za, zb, zr;
  mpt::to_mpz(A, za);
  mpt::to_mpz(B, zb);
  mpz_tdiv_r(zr, za, zb);
  EXPECT_EQ(dec(R), dec(zr));
}

// The 3n-by-2n step on constructed operands: the estimate 2^k - 1 (top bits of
// A3 equal to B1) and estimates that are one and two too large must all occur
// and give GMP's quotient and remainder, also when A3 is the quotient or the
// remainder record.
TEST(RecDiv, ThreeByTwoStepEstimateAndCorrections) {
  mpt::Rng rng(99);
  int top_estimate = 0, corrections[3] = {0, 0, 0};
  for (int iter = 0; iter < 600; ++iter) {
    const int32_t k = 40 + static_cast<int32_t>(rng.below(1500));
    // B1 of exactly k bits; B0 below 2^k, often near 2^k to force corrections.
    Int B1, B0, D, A3, A4, T;
    rng.fill(B1, static_cast<size_t>(k / 31 + 1), false);
    mp_mod_2d(B1, k, B1);
    mp_setbit(B1, k - 1);
    rng.fill(B0, static_cast<size_t>(k / 31 + 1), false);
    mp_mod_2d(B0, k, B0);
    if (rng.coin()) {
      mp_2expt(T, k);
      mp_dec(T);
      mp_sub(T, B0, T);  // small complement
      mp_mod_2d(T, static_cast<int32_t>(rng.below(20)), T);
      mp_2expt(B0, k);
      mp_dec(B0);
      mp_sub(B0, T, B0);
    }
    mp_shl(B1, k, D);
    mp_or(D, B0, D);
    // A3 < D: either with top bits equal to B1, or just below B1 2^k, or random.
    switch (rng.below(3)) {
      case 0:
        mp_shl(B1, k, A3);
        rng.fill(T, static_cast<size_t>(k / 31 + 1), false);
        if (B0.v.used != 0) {
          mp_mod(T, B0, T);
        } else {
          mp_zero(T);
        }
        mp_add(A3, T, A3);
        break;
      case 1:
        mp_shl(B1, k, A3);
        rng.fill(T, 1 + rng.below(static_cast<uint32_t>(k / 31 + 1)), false);
        mp_mod_2d(T, k - 1, T);
        mp_sub(A3, T, A3);
        mp_dec(A3);
        break;
      default:
        rng.fill(A3, static_cast<size_t>(2 * k / 31 + 1), false);
        mp_mod(A3, D, A3);
    }
    rng.fill(A4, static_cast<size_t>(k / 31 + 1), false);
    mp_mod_2d(A4, k, A4);

    // Which path and how many corrections, from GMP.
    Z zA3, zB1, zB0, zD, zA, zq, zr, zest, zt;
    mpt::to_mpz(A3, zA3);
    mpt::to_mpz(B1, zB1);
    mpt::to_mpz(D, zD);
    mpt::to_mpz(A4, zt);
    mpz_mul_2exp(zA, zA3, k);
    mpz_add(zA, zA, zt);
    mpz_tdiv_qr(zq, zr, zA, zD);
    mpz_tdiv_q_2exp(zt, zA3, k);
    if (mpz_cmp(zt, zB1) >= 0) {
      ++top_estimate;
      mpz_set_ui(zest, 1);
      mpz_mul_2exp(zest, zest, k);
      mpz_sub_ui(zest, zest, 1);
    } else {
      mpz_tdiv_q(zest, zA3, zB1);
    }
    mpz_sub(zt, zest, zq);
    ASSERT_TRUE(mpz_cmp_ui(zt.z, 2) <= 0 && mpz_sgn(zt.z) >= 0) << "estimate off by " << dec(zt);
    ++corrections[mpz_get_ui(zt)];

    const std::string what = "k=" + std::to_string(k) + " A3=" + dec(A3) + " A4=" + dec(A4) +
                             " B1=" + dec(B1) + " B0=" + dec(B0);
    const int alias = iter % 3;  // 0: separate, 1: A3 is Q, 2: A3 is R
    Int Q, R;
    if (alias == 1) mp_copy(A3, Q);
    if (alias == 2) mp_copy(A3, R);
    const mp_int& a3 = alias == 1 ? Q.v : alias == 2 ? R.v : A3.v;
    s_mp_recdiv_32(a3, A4, D, B1, B0, k, false, Q, R);
    EXPECT_EQ(dec(Q), dec(zq)) << what;
    EXPECT_EQ(dec(R), dec(zr)) << what;
    EXPECT_MP_VALID(Q.v);
    EXPECT_MP_VALID(R.v);
  }
  EXPECT_GT(top_estimate, 0);
  EXPECT_GT(corrections[0], 0);
  EXPECT_GT(corrections[1], 0);
  EXPECT_GT(corrections[2], 0);
}

TEST(RecDiv, SplitBits) {
  const struct {
    std::vector<mp_digit> src;
    int32_t k;
    std::vector<mp_digit> hi, lo;
  } cases[] = {
      {{0x5, 0x3}, 31, {0x3}, {0x5}},
      {{0x5, 0x3}, 1, {0x40000002, 0x1}, {0x1}},
      {{0x5, 0x3}, 0, {0x5, 0x3}, {}},
      {{0x5, 0x3}, -4, {0x5, 0x3}, {}},
      {{}, 10, {}, {}},
      {{0x5, 0x3}, 100, {}, {0x5, 0x3}},
  };
  for (const auto& c : cases) {
    Int src, hi(7), lo(7), hi_only(7);
    mpt::set_digits(src, c.src);
    s_mp_split_bits(src, c.k, hi, &lo.v);
    s_mp_split_bits(src, c.k, hi_only, nullptr);
    EXPECT_EQ(mpt::digits_of(hi), c.hi) << "k=" << c.k;
    EXPECT_EQ(mpt::digits_of(lo), c.lo) << "k=" << c.k;
    EXPECT_EQ(mpt::digits_of(hi_only), c.hi) << "k=" << c.k;
    EXPECT_MP_VALID(lo.v);
    // hi may be src itself.
    s_mp_split_bits(src, c.k, src, nullptr);
    EXPECT_EQ(mpt::digits_of(src), c.hi) << "k=" << c.k;
  }
}

// ---- Differential test of the entry points -------------------------------------

struct DivCase {
  size_t na, nb;
};

void check_against_gmp(const mp_int& a, const mp_int& b, const char* label) {
  Z za, zb, zq, zr, zm;
  mpt::to_mpz(a, za);
  mpt::to_mpz(b, zb);
  mpz_tdiv_qr(zq, zr, za, zb);
  mpz_fdiv_r(zm, za, zb);
  Int q(5), r(6), qd(7), m(8), rm(9);
  mp_divrem(a, b, &q.v, &r.v);
  mp_div(a, b, qd);
  mp_mod(a, b, m);
  mp_divrem(a, b, nullptr, &rm.v);
  const auto ops = [&]() {
    return std::string(label) + " a=" + dec(a) + " b=" + dec(b);
  };
  ASSERT_EQ(dec(q), dec(zq)) << "mp_divrem q " << ops();
  ASSERT_EQ(dec(r), dec(zr)) << "mp_divrem r " << ops();
  ASSERT_EQ(dec(qd), dec(zq)) << "mp_div " << ops();
  ASSERT_EQ(dec(m), dec(zm)) << "mp_mod " << ops();
  ASSERT_EQ(dec(rm), dec(zm)) << "mp_divrem without q " << ops();
  for (const mp_int* x : {&q.v, &r.v, &qd.v, &m.v, &rm.v}) EXPECT_MP_VALID(*x);
}

// The schoolbook division estimates each quotient word from the leading
// words of the shifted operands; an estimate one too large is corrected by an
// add-back. Such words are built here: with the shifted divisor
// D = (d1 d0 L) in 64-bit words, L non-zero, and the dividend's leading words
// U = qhat (d1 d0) beta^(dn-2), the estimate is exactly qhat while the true
// quotient word is qhat - 1. Dividend and divisor are then shifted right by t
// bits (D's and U's low t bits are zero), which the division's normalisation
// undoes. The quotient word qhat = beta - 1 and the window whose top words
// equal (d1 d0) are among the cases.
TEST(Div, QuotientWordsThatNeedTheAddBack) {
  mpt::Rng rng(0xadd);
  const uint64_t kTop = uint64_t{1} << 63, kOnes = ~uint64_t{0};
  auto word = [&rng](uint64_t fallback, int pick) { return pick == 0 ? fallback : rng.next(); };
  for (const int t : {0, 1, 17, 30, 31, 33, 62, 63}) {
    for (const uint32_t dn : {3u, 4u, 7u}) {
      for (const uint32_t k : {1u, 2u, 5u}) {  // quotient words
        for (int shape = 0; shape < 4; ++shape) {
          const uint64_t d1 = shape == 0 ? kTop : shape == 1 ? kOnes : rng.next() | kTop;
          const uint64_t d0 = word(shape == 0 ? 0 : kOnes, shape / 2);
          const uint64_t qhat = shape == 1 ? kOnes : shape == 3 ? 1 + rng.below(1000) : rng.next() | 1;
          Z D, U, low, x, want_q, want_r;
          // D = d1 beta^(dn-1) + d0 beta^(dn-2) + L, L = the words below, all
          // ones but the low t bits.
          mpz_set_ui(D, d1);
          mpz_mul_2exp(D, D, 64);
          mpz_add_ui(D, D, d0);
          mpz_mul_2exp(D, D, 64 * (dn - 2));
          mpz_set_ui(x, 1);
          mpz_mul_2exp(x, x, 64 * (dn - 2));
          mpz_sub_ui(x, x, 1);
          mpz_fdiv_q_2exp(x, x, t);
          mpz_mul_2exp(x, x, t);
          mpz_add(D, D, x);
          // U = qhat (d1 d0) beta^(dn-2+k-1) + low words below the window.
          mpz_set_ui(U, d1);
          mpz_mul_2exp(U, U, 64);
          mpz_add_ui(U, U, d0);
          mpz_mul_ui(U, U, qhat);
          mpz_mul_2exp(U, U, 64 * (dn - 2 + k - 1));
          if (k > 1) {
            Int l;
            rng.fill(l, 2 * (k - 1), false);
            mpt::to_mpz(l, low);
            mpz_fdiv_r_2exp(low, low, 64 * (k - 1));
            mpz_fdiv_q_2exp(low, low, t);
            mpz_mul_2exp(low, low, t);
            mpz_add(U, U, low);
          }
          mpz_fdiv_q_2exp(D, D, t);
          mpz_fdiv_q_2exp(U, U, t);
          const bool negative = rng.coin();
          if (negative) mpz_neg(U, U);
          mpz_tdiv_qr(want_q, want_r, U, D);
          Int a, b, q(3), r(4);
          mpt::from_mpz(U, a);
          mpt::from_mpz(D, b);
          const uint64_t before = s_mp_div_add_backs();
          s_mp_div(a, b, &q.v, &r.v);
          const std::string what = "t " + std::to_string(t) + " dn " + std::to_string(dn) + " k " +
                                   std::to_string(k) + " shape " + std::to_string(shape);
          EXPECT_GT(s_mp_div_add_backs(), before) << what;
          EXPECT_EQ(dec(q), dec(want_q)) << what;
          EXPECT_EQ(dec(r), dec(want_r)) << what;
          EXPECT_MP_VALID(q.v);
          EXPECT_MP_VALID(r.v);
        }
      }
    }
  }
}

// Windows whose two top words equal the divisor's two top words: the
// quotient word is beta - 1 exactly, taken without an estimate. The divisor
// D = (d1 d0 L) as above, the dividend (d1 d0) beta^(dn-1+k-1) plus low words.
TEST(Div, WindowsThatStartWithTheDivisor) {
  mpt::Rng rng(0xd1d0);
  const uint64_t kTop = uint64_t{1} << 63;
  for (const int t : {0, 1, 31, 63}) {
    for (const uint32_t dn : {2u, 3u, 5u}) {
      for (const uint32_t k : {1u, 2u, 4u}) {
        Z D, U, x, want_q, want_r;
        const uint64_t d1 = rng.next() | kTop, d0 = rng.coin() ? rng.next() : 0;
        mpz_set_ui(D, d1);
        mpz_mul_2exp(D, D, 64);
        mpz_add_ui(D, D, d0);
        mpz_set(U, D);
        mpz_mul_2exp(D, D, 64 * (dn - 2));
        Int l;
        rng.fill(l, 2 * dn, false);
        mpt::to_mpz(l, x);
        mpz_fdiv_r_2exp(x, x, 64 * (dn - 2));
        mpz_add(D, D, x);
        if (mpz_cmp(D, U) == 0 || dn == 2) mpz_add_ui(D, D, 1);  // D's low part not zero
        mpz_mul_2exp(U, U, 64 * (dn - 1 + k - 1));
        rng.fill(l, 2 * (dn + k), false);
        mpt::to_mpz(l, x);
        mpz_fdiv_r_2exp(x, x, 64 * (dn - 2 + k - 1) + 32);
        mpz_add(U, U, x);
        mpz_fdiv_q_2exp(D, D, t);
        mpz_fdiv_q_2exp(U, U, t);
        mpz_tdiv_qr(want_q, want_r, U, D);
        Int a, b, q(3), r(4);
        mpt::from_mpz(U, a);
        mpt::from_mpz(D, b);
        if (b.v.used < 3) continue;  // the word divisions of one and two digits
        s_mp_div(a, b, &q.v, &r.v);
        const std::string what = "t " + std::to_string(t) + " dn " + std::to_string(dn) + " k " + std::to_string(k);
        EXPECT_EQ(dec(q), dec(want_q)) << what;
        EXPECT_EQ(dec(r), dec(want_r)) << what;
      }
    }
  }
}

// The schoolbook division on its own (no recursion) against GMP: divisors of
// 3 to 40 digits whose top digit is 2^30, 2^31 - 1, 1 or random (so that
// every normalising shift and the divisors of one 64-bit word occur),
// quotients of one digit to many words, exact multiples (zero remainders)
// and their neighbours, in all sign combinations, into fresh destinations and
// into every operand.
TEST(DivDiff, SchoolbookShapesAndAliasing) {
  const mpt::cutoff_guard saved;
  mp_recdiv_cutoff = MP_MAXDIGITS;
  mpt::Rng rng(0x5c001);
  const mp_digit tops[] = {mp_digit{1} << 30, MP_DIGIT_MASK, 1, 2, 0};
  for (int iter = 0; iter < 3000; ++iter) {
    const size_t nb = 3 + rng.below(iter % 4 == 0 ? 38 : 8);
    const size_t nq = 1 + rng.below(iter % 3 == 0 ? 60 : 6);
    Int b, qv, a;
    std::vector<mp_digit> bd = rng.digits(nb);
    const mp_digit top = tops[iter % std::size(tops)];
    if (top != 0) bd.back() = top;
    mpt::set_digits(b, bd, rng.coin());
    rng.fill(qv, nq);
    mp_mul(qv, b, a);
    switch (iter % 4) {
      case 0: break;  // exact
      case 1: mp_add_d(a, 1, a); break;
      case 2: mp_sub_d(a, 1, a); break;
      default: { Int e; rng.fill(e, nb); mp_add(a, e, a); }
    }
    if (iter % 8 == 7) mp_chs_inplace(a);
    Z za, zb, zq, zr, zm;
    mpt::to_mpz(a, za);
    mpt::to_mpz(b, zb);
    mpz_tdiv_qr(zq, zr, za, zb);
    mpz_fdiv_r(zm, za, zb);
    const std::string what = "iter " + std::to_string(iter) + " a=" + dec(a) + " b=" + dec(b);
    {
      Int q(5), r(6), m(7);
      s_mp_div(a, b, &q.v, &r.v);
      mp_mod(a, b, m);
      ASSERT_EQ(dec(q), dec(zq)) << what;
      ASSERT_EQ(dec(r), dec(zr)) << what;
      ASSERT_EQ(dec(m), dec(zm)) << what;
      EXPECT_MP_VALID(q.v);
      EXPECT_MP_VALID(r.v);
    }
    if (iter % 10 != 0) continue;
    // Every output into every operand, and quotient alone, remainder alone.
    for (int al = 0; al < 6; ++al) {
      Int x(a), y(b), q, r;
      mp_int* qp = al == 0 || al == 4 ? &x.v : al == 1 || al == 5 ? &y.v : &q.v;
      mp_int* rp = al == 2 || al == 5 ? &x.v : al == 3 || al == 4 ? &y.v : &r.v;
      s_mp_div(x, y, qp, rp);
      EXPECT_EQ(dec(*qp), dec(zq)) << what << " alias " << al;
      EXPECT_EQ(dec(*rp), dec(zr)) << what << " alias " << al;
      EXPECT_MP_VALID(*qp);
      EXPECT_MP_VALID(*rp);
    }
    Int q1, r1;
    s_mp_div(a, b, &q1.v, nullptr);
    s_mp_div(a, b, nullptr, &r1.v);
    EXPECT_EQ(dec(q1), dec(zq)) << what;
    EXPECT_EQ(dec(r1), dec(zr)) << what;
  }
}

TEST(Div, LongDividendWithShortQuotientFitsItsTemporaries) {
  // The schoolbook division of dividends at the digit limit by a two-digit
  // divisor: the quotient temporary is sized by the quotient, not by the
  // dividend, and the normalising shift may carry into a 32641st digit of the
  // private copy of the dividend (a top digit of all ones, a divisor whose
  // top digit is 1 needs a shift by 30 bits).
  for (const uint16_t n : {uint16_t{32638}, uint16_t{32639}, uint16_t{32640}}) {
    for (const mp_digit top : {mp_digit{1}, MP_DIGIT_MASK}) {
      Int a, b;
      std::vector<mp_digit> d(n, 1);
      d.back() = top;
      mpt::set_digits(a, d);
      mpt::set_digits(b, {7, 1});
      ASSERT_NO_FATAL_FAILURE(check_against_gmp(a, b, ("n " + std::to_string(n)).c_str()));
    }
  }
}

// Random operands of each shape, reps times, against GMP.
template <size_t N>
void check_shapes(const DivCase (&cases)[N], int reps, uint64_t seed, const std::string& label) {
  mpt::Rng rng(seed);
  Int a, b;
  for (const auto& c : cases) {
    for (int rep = 0; rep < reps; ++rep) {
      rng.fill(a, c.na);
      rng.fill(b, c.nb);
      ASSERT_NO_FATAL_FAILURE(
          check_against_gmp(a, b, (label + std::to_string(c.na) + "/" + std::to_string(c.nb)).c_str()));
    }
  }
}

TEST(DivDiff, AroundTheMethodSwitch) {
  // Divisors of 32 and 33 digits with dividends near the recursion boundary,
  // and 40 digits by 72 (schoolbook) and 73 (recursive) digits.
  const DivCase cases[] = {{64, 32}, {65, 32}, {66, 32}, {80, 32}, {65, 33}, {66, 33},
                           {67, 33}, {100, 33}, {72, 40}, {73, 40}, {74, 40}, {33, 33},
                           {32, 33}, {200, 33}, {400, 100}, {401, 200}};
  check_shapes(cases, 40, 0xd1u, "sizes ");
}

TEST(DivDiff, AroundTheTunedSwitch) {
  // The same boundary at the tuned cutoffs (put back when the test ends).
  const mpt::cutoff_guard saved;
  mp_set_tuned_cutoffs();
  const size_t c = mp_recdiv_cutoff;
  const DivCase cases[] = {{2 * c, c},         {2 * c + 1, c},     {2 * c + 2, c + 1}, {2 * c + 3, c + 1},
                           {4 * c, c + 1},     {3 * c, 2 * c},     {8 * c, c / 2},     {20 * c, 3 * c},
                           {c + 1, c / 8 + 3}, {5 * c, 5 * c - 2}};
  check_shapes(cases, 6, 0x7d1u, "tuned, sizes ");
}

TEST(DivDiff, RandomSizes) {
  mpt::Rng rng(0x0d1f5eedu);
  Int a, b;
  for (int iter = 0; iter < 2500; ++iter) {
    size_t nb, na;
    switch (iter % 5) {
      case 0: nb = 1; na = rng.below(30); break;  // one-digit divisors
      case 1: nb = 2 + rng.below(10); na = rng.below(40); break;
      case 2: nb = 2 + rng.below(60); na = nb + rng.below(120); break;
      case 3: nb = 20 + rng.below(200); na = nb + rng.below(400); break;
      default: nb = 1 + rng.below(80); na = nb + rng.below(3); break;  // short quotients
    }
    rng.fill(a, na);
    rng.fill(b, nb);
    ASSERT_NO_FATAL_FAILURE(check_against_gmp(a, b, "random"));
  }
}

TEST(DivDiff, LargeOperands) {
  const DivCase cases[] = {{2000, 1000}, {4000, 2000}, {4000, 33}, {5000, 4900},
                           {6000, 1500}, {3000, 2999}, {8000, 4000}};
  mpt::Rng rng(0xb16u);
  Int a, b;
  for (const auto& c : cases) {
    for (int rep = 0; rep < 2; ++rep) {
      rng.fill(a, c.na);
      rng.fill(b, c.nb);
      ASSERT_NO_FATAL_FAILURE(check_against_gmp(a, b, ("sizes " + std::to_string(c.na) + "/" +
                                                       std::to_string(c.nb)).c_str()));
    }
  }
}

TEST(DivDiff, SmallRecursionCutoff) {
  // A small cutoff drives the recursion many levels deep on short operands.
  const mpt::cutoff_guard saved;
  mp_recdiv_cutoff = 3;
  mpt::Rng rng(0xc0ffeeu);
  Int a, b;
  for (int iter = 0; iter < 1500; ++iter) {
    const size_t nb = 1 + rng.below(40);
    rng.fill(a, nb + rng.below(80));
    rng.fill(b, nb);
    ASSERT_NO_FATAL_FAILURE(check_against_gmp(a, b, "cutoff 3"));
  }
}


// ---- The division on digit arrays ------------------------------------------------

// The three methods of the division on digit arrays at their boundaries and
// beside them: the schoolbook steps up to the recursion cutoff, the recursion
// above it, the reciprocal above the Newton cutoff (both forced low, so that
// short operands cross them). Divisors whose leading bits are 2^30 (no
// normalising shift), 2^31 - 1, 32 ones across the top two digits, 1 (the
// longest shift) or random; dividends that are exact multiples (remainder
// zero), one less, or plus a random value below the divisor; every sign
// combination. The Newton count tells that method ran exactly where it should.
TEST(DivDiff, MethodBoundariesOnDigitArrays) {
  const mpt::cutoff_guard saved;
  const struct {
    uint16_t rec, newton;
  } configs[] = {{4, mp_never}, {9, mp_never}, {4, 6}, {9, 12}, {20, 16}};
  mpt::Rng rng(0xb0bd);
  for (const auto& cfg : configs) {
    mp_recdiv_cutoff = cfg.rec;
    mp_newton_div_cutoff = cfg.newton;
    const uint32_t rc = cfg.rec, nc = cfg.newton == mp_never ? cfg.rec : cfg.newton;
    const uint32_t lens[] = {rc - 1, rc, rc + 1, rc + 2, nc, nc + 1, nc + 2, 2 * nc + 1, 3 * rc + 5, 3 * nc + 5, 4 * nc + 3};
    int round = 0;
    for (const uint32_t nb : lens) {
      for (const uint32_t nq : lens) {
        for (int top = 0; top < 5; ++top, ++round) {
          std::vector<mp_digit> bd = rng.digits(nb);
          switch (top) {
            case 0: bd.back() = mp_digit{1} << 30; break;
            case 1: bd.back() = MP_DIGIT_MASK; break;
            case 2:
              bd.back() = MP_DIGIT_MASK;
              if (nb > 1) bd[nb - 2] |= mp_digit{1} << 30;
              break;
            case 3: bd.back() = 1; break;
            default: break;
          }
          Int b, qv, a;
          mpt::set_digits(b, bd, rng.coin());
          rng.fill(qv, nq);
          mp_mul(qv, b, a);
          switch (round % 3) {
            case 0: break;
            case 1: mp_sub_d(a, 1, a); break;
            default: {
              Int e;
              rng.fill(e, nb, false);
              mp_mod(e, b, e);
              mp_add(a, e, a);
            }
          }
          const uint32_t an = a.v.used, bn = b.v.used;
          const bool spans = bn < an && bn > rc && an - bn > rc;
          const bool newton = spans && cfg.newton != mp_never && bn > cfg.newton && an - bn + 1 > 3 * bn;
          const uint64_t before = mp_internal::div::method_counts().newton_runs;
          const std::string what = "cutoffs " + std::to_string(rc) + "/" + std::to_string(cfg.newton) + " b " +
                                   std::to_string(nb) + " q " + std::to_string(nq) + " top " + std::to_string(top);
          ASSERT_NO_FATAL_FAILURE(check_against_gmp(a, b, what.c_str()));
          EXPECT_EQ(mp_internal::div::method_counts().newton_runs > before, newton) << what;
        }
      }
    }
  }
}

// The 3n-by-2n step estimates a block of the quotient from the divisor's top
// half alone, at most two too large, and adds the divisor back once for each
// excess. The estimate is largest against the truth for a divisor whose top
// half is 2^30 beta^(h-1) (the smallest normalised one) and whose low half is
// all ones: the quotients beta^k - 1 times such divisors, plus a remainder of
// 0 or D - 1, need the add-backs.
TEST(RecDiv, ThreeByTwoStepAddsBackOnDigitArrays) {
  const mpt::cutoff_guard saved;
  mp_recdiv_cutoff = 2;
  for (const uint32_t nb : {5u, 8u, 13u, 32u}) {
    const uint64_t before = mp_internal::div::method_counts().add_backs;
    for (const uint32_t nq : {3u, nb, 2 * nb + 1}) {
      for (const bool full_rem : {false, true}) {
        std::vector<mp_digit> bd(nb, MP_DIGIT_MASK);
        for (uint32_t i = nb / 2; i < nb; ++i) bd[i] = 0;
        bd.back() = mp_digit{1} << 30;
        Int b, q, a;
        mpt::set_digits(b, bd);
        mpt::set_digits(q, std::vector<mp_digit>(nq, MP_DIGIT_MASK));
        mp_mul(q, b, a);
        if (full_rem) {
          mp_add(a, b, a);
          mp_sub_d(a, 1, a);
        }
        expect_recdiv(a, b, "b " + std::to_string(nb) + " q " + std::to_string(nq) + (full_rem ? " r = b - 1" : " r = 0"));
        ASSERT_NO_FATAL_FAILURE(check_against_gmp(a, b, "add-back"));
      }
    }
    EXPECT_GT(mp_internal::div::method_counts().add_backs, before) << "b " << nb;
  }
}

// The division by a reciprocal on its own: quotients of three blocks and
// more (a block is as long as the divisor), with a short first block or none; divisors whose top digits are all
// ones (the reciprocal of beta^k - 1 + 1 is a power of beta, taken without the
// iteration), 2^30 followed by zeros (the largest reciprocal) or random, at
// lengths that take the iteration several levels deep; dividends Q D + R for
// R = 0, 1 and D - 1, where a block's estimate falls short and is raised.
TEST(DivDiff, NewtonBlocksAndReciprocals) {
  const mpt::cutoff_guard saved;
  mp_recdiv_cutoff = 2;
  mp_newton_div_cutoff = 4;
  mpt::Rng rng(0x4e77);
  const uint64_t raises = mp_internal::div::method_counts().newton_raises;
  for (const uint32_t nb : {5u, 6u, 7u, 9u, 16u, 33u, 100u, 250u}) {
    for (const uint32_t nq : {3 * nb + 1, 3 * nb + 2, 4 * nb, 5 * nb + 3}) {
      for (int shape = 0; shape < 3; ++shape) {
        std::vector<mp_digit> bd = rng.digits(nb);
        if (shape == 0) {
          for (uint32_t i = nb / 2; i < nb; ++i) bd[i] = MP_DIGIT_MASK;
        } else if (shape == 1) {
          for (uint32_t i = nb / 2; i < nb; ++i) bd[i] = 0;
          bd.back() = mp_digit{1} << 30;
        }
        Int b, q, a;
        mpt::set_digits(b, bd);
        rng.fill(q, nq, false);
        mp_mul(q, b, a);
        for (int rem = 0; rem < 3; ++rem) {
          Int x(a);
          if (rem == 1) mp_add_d(x, 1, x);
          if (rem == 2) {
            mp_add(x, b, x);
            mp_sub_d(x, 1, x);
          }
          const uint64_t before = mp_internal::div::method_counts().newton_runs;
          const std::string what = "b " + std::to_string(nb) + " q " + std::to_string(nq) + " shape " +
                                   std::to_string(shape) + " rem " + std::to_string(rem);
          ASSERT_NO_FATAL_FAILURE(check_against_gmp(x, b, what.c_str()));
          EXPECT_GT(mp_internal::div::method_counts().newton_runs, before) << what;
        }
      }
    }
  }
  EXPECT_GT(mp_internal::div::method_counts().newton_raises, raises);
}

TEST(DivDiff, OutputsMayBeOperandsOnEveryMethod) {
  const mpt::cutoff_guard saved;
  const SizePair sizes[] = {{40, 17}, {90, 30}, {33, 32}, {61, 20}, {90, 12}};
  mp_recdiv_cutoff = 4;
  check_outputs_into_operands(sizes, 12, "recursive, ");
  mp_newton_div_cutoff = 6;
  check_outputs_into_operands(sizes, 13, "Newton, ");
}

}  // namespace

namespace {

// Divisors of three and four digits (2^62 .. 2^124 - 1) at the edges of their
// normalising shift, by dividends of every length up to past the short path's
// limit, against GMP, with every sign and with the quotient and remainder
// written over either operand.
TEST(Div, ThreeAndFourDigitDivisorsAtEveryLength) {
  mpt::Rng rng(0x3f4d);
  const char* const divisors[] = {
      "4611686018427387904",                      // 2^62: three digits, top digit 1
      "4611686018427387905",                      // 2^62 + 1
      "9903520314283042199192993791",             // 2^93 - 1: three full digits
      "9903520314283042199192993792",             // 2^93: four digits, top digit 1
      "21267647932558653966460912964485513215",   // 2^124 - 1
      "10633823966279326983230456482242756608",   // 2^123
      "12345678901234567890123456789",
  };
  for (const char* dv : divisors) {
    for (size_t n = 3; n <= 70; ++n) {
      for (int kind = 0; kind < 2; ++kind) {
        Int a, b;
        mpt::set_dec(b, dv);
        if (kind == 0) {
          rng.fill(a, n);
        } else {
          mpt::set_digits(a, std::vector<mp_digit>(n, MP_DIGIT_MASK), rng.coin());
        }
        for (int signs = 0; signs < 4; ++signs) {
          if (a.v.used != 0) a.v.sign = signs & 1;
          b.v.sign = (signs >> 1) & 1;
          Z za, zb, zq, zr;
          mpt::to_mpz(a, za);
          mpt::to_mpz(b, zb);
          mpz_tdiv_qr(zq, zr, za, zb);
          const std::string what = std::string(dv) + " n=" + std::to_string(n) + " signs=" + std::to_string(signs);
          Int q, r;
          mp_divrem(a, b, &q.v, &r.v);
          ASSERT_EQ(dec(q), dec(zq)) << what;
          ASSERT_EQ(dec(r), dec(zr)) << what;
          EXPECT_MP_VALID(q.v);
          EXPECT_MP_VALID(r.v);
          Int qa(a), rb(b);
          mp_divrem(qa, rb, &qa.v, &rb.v);
          ASSERT_EQ(dec(qa), dec(zq)) << what << " q = a, r = b";
          ASSERT_EQ(dec(rb), dec(zr)) << what << " q = a, r = b";
          Int qb(b), ra(a);
          mp_divrem(ra, qb, &qb.v, &ra.v);
          ASSERT_EQ(dec(qb), dec(zq)) << what << " q = b, r = a";
          ASSERT_EQ(dec(ra), dec(zr)) << what << " q = b, r = a";
        }
      }
    }
  }
}

}  // namespace
