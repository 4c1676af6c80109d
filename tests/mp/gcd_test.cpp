// Greatest common divisors against GMP's mpz_gcd, with and without the
// remainder step, and the small routines beside them.
#include <climits>
#include <numeric>

#include "cutoff_guard.h"
#include "mp/mp_numth.h"
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// The ways mp_gcd may run: with the remainder step and the binary loop (the
// start-up settings), without the remainder step, with Lehmer's method from
// 5 digits on, so that short operands reach it too, and with the half-gcd
// from 101 digits on (and Lehmer's method below), so that operands of a few
// hundred digits take its recursion down to the base case.
enum GcdMode { kWithMod, kWithoutMod, kLehmer, kHalfGcd };
constexpr uint16_t kTestLehmerCutoff = 5;
constexpr uint16_t kTestHgcdCutoff = 101;

// Sets the gcd's two settings for one scope.
struct GcdSettings {
  explicit GcdSettings(GcdMode m) {
    mp_gcd_use_mod = m != kWithoutMod;
    mp_gcd_lehmer_cutoff = m == kLehmer || m == kHalfGcd ? kTestLehmerCutoff : 0;
    mp_gcd_hgcd_cutoff = m == kHalfGcd ? kTestHgcdCutoff : mp_never;
  }
  ~GcdSettings() {
    mp_gcd_use_mod = true;
    mp_gcd_lehmer_cutoff = 0;
    mp_gcd_hgcd_cutoff = mp_never;
  }
  GcdSettings(const GcdSettings&) = delete;
  GcdSettings& operator=(const GcdSettings&) = delete;
};

// Runs the body once in each mode.
class Gcd : public ::testing::TestWithParam<GcdMode> {
 protected:
  bool with_mod() const { return GetParam() != kWithoutMod; }
  uint64_t seed(uint64_t base) const { return base + static_cast<uint64_t>(GetParam()); }

 private:
  GcdSettings settings_{GetParam()};
};

::testing::AssertionResult gcd_matches(const mp_int& a, const mp_int& b) {
  Int c(-777);
  mp_gcd(a, b, c);
  std::string bad = mpt::invariant_violation(c);
  Z za, zb, want, got;
  mpt::to_mpz(a, za);
  mpt::to_mpz(b, zb);
  mpz_gcd(want, za, zb);
  mpt::to_mpz(c, got);
  if (bad.empty() && mpz_cmp(got, want) != 0) bad = "wrong value";
  if (bad.empty()) {
    // The result written over either input.
    Int a2, b2;
    mp_copy(a, a2);
    mp_copy(b, b2);
    mp_gcd(a2, b, a2);
    mp_gcd(a, b2, b2);
    if (mp_cmp(a2, c) != 0 || mp_cmp(b2, c) != 0) bad = "differs when aliased";
  }
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << ": gcd(" << mpt::to_dec(za) << ", "
                                       << mpt::to_dec(zb) << ") gave " << mpt::to_dec(c);
}

TEST_P(Gcd, RandomWithSharedFactors) {
  mpt::Rng rng(seed(11));
  for (int i = 0; i < 400; ++i) {
    Int g, a, b;
    rng.fill(g, 1 + rng.below(i < 300 ? 4 : 30));
    rng.fill(a, rng.below(i < 300 ? 5 : 40));
    rng.fill(b, rng.below(i < 300 ? 5 : 40));
    mp_mul(a, g, a);
    mp_mul(b, g, b);
    // A common power of two, and sometimes extra twos on one side.
    const int32_t twos = static_cast<int32_t>(rng.below(100));
    mp_shl(a, twos + static_cast<int32_t>(rng.below(3) == 0 ? rng.below(70) : 0), a);
    mp_shl(b, twos, b);
    ASSERT_TRUE(gcd_matches(a, b));
    ASSERT_TRUE(gcd_matches(b, a));
  }
}

TEST_P(Gcd, VeryUnequalSizes) {
  mpt::Rng rng(3);
  const struct {
    size_t long_digits, short_digits;
  } shapes[] = {{1600, 1}, {1600, 2}, {500, 3}, {300, 1}, {40, 38}, {3, 1}, {2, 1}, {200, 199}};
  for (auto s : shapes) {
    // Without the remainder step the loop takes a pass per bit of the
    // difference in length: keep that case short.
    if (!with_mod() && s.long_digits > 500) continue;
    for (int i = 0; i < 4; ++i) {
      Int a, b;
      rng.fill(a, s.long_digits);
      rng.fill(b, s.short_digits);
      if (i == 1) mp_mul(a, b, a);  // an exact multiple: zero remainder
      if (i == 2) {                 // a shared odd factor
        Int f;
        rng.fill(f, 1, false);
        mp_set_int(f, mp_get_int(f) | 1);
        mp_mul(a, f, a);
        mp_mul(b, f, b);
      }
      ASSERT_TRUE(gcd_matches(a, b)) << s.long_digits << "/" << s.short_digits;
      ASSERT_TRUE(gcd_matches(b, a)) << s.long_digits << "/" << s.short_digits;
    }
  }
}

// One operand of one to four digits against operands of every length class:
// the short one's value is a word or two, so the edges are the word limits
// (2^31, 2^62, 2^124) and remainders of zero, one and the full short value.
TEST_P(Gcd, ShortOperand) {
  mpt::Rng rng(seed(21));
  const char* const edges[] = {
      "1", "2", "3", "2147483647", "2147483648", "4294967296", "4611686018427387903",  // 2^62 - 1
      "4611686018427387904",                                                          // 2^62
      "9223372036854775807", "18446744073709551616", "21267647932558653966460912964485513215",  // 2^124 - 1
      "10633823966279326983230456482242756608",                                        // 2^123
  };
  const size_t long_sizes[] = {1, 2, 3, 4, 5, 8, 16, 17, 33, 64, 260, 1300};
  for (const char* e : edges) {
    for (size_t n : long_sizes) {
      if (!with_mod() && n > 64) continue;  // a pass per bit without the remainder step
      Int s, l;
      mpt::set_dec(s, e);
      rng.fill(l, n);
      ASSERT_TRUE(gcd_matches(s, l)) << e << " / " << n;
      mp_mul(l, s, l);  // a multiple: the short operand itself
      ASSERT_TRUE(gcd_matches(l, s)) << e << " / " << n;
      mp_add_d(l, 1, l);  // remainder one
      ASSERT_TRUE(gcd_matches(s, l)) << e << " / " << n;
    }
  }
  for (int i = 0; i < 600; ++i) {
    const size_t sd = 1 + rng.below(4);
    const size_t n = long_sizes[rng.below(with_mod() ? 12 : 10)];
    Int g, s, l;
    // A shared factor of up to the short operand's size, and shared twos.
    rng.fill(g, 1 + rng.below(static_cast<uint32_t>(sd)));
    rng.fill(s, sd);
    rng.fill(l, n);
    if (rng.coin()) {
      mp_mul(l, g, l);
      mp_mul(s, g, s);
      mp_shr(s, mp_bitsize(s) > 124 ? mp_bitsize(s) - 124 : 0, s);
      mp_mul(l, s, l);
    }
    const int32_t twos = static_cast<int32_t>(rng.below(20));
    mp_shl(l, twos, l);
    if (mp_bitsize(s) + twos <= 124) mp_shl(s, twos, s);
    if (mp_iszero(s)) continue;
    ASSERT_TRUE(gcd_matches(s, l)) << sd << " / " << n;
    ASSERT_TRUE(gcd_matches(l, s)) << sd << " / " << n;
  }
}

TEST_P(Gcd, GivenValues) {
  const struct {
    const char *a, *b, *want;
  } cases[] = {
      {"0", "0", "0"},
      {"0", "-7", "7"},
      {"-12", "0", "12"},
      {"-12", "18", "6"},
      {"12", "-18", "6"},
      {"-12", "-18", "6"},
      {"1", "1", "1"},
      {"2147483648", "-2147483648", "2147483648"},
      {"3802951800684688204490109616128", "72", "24"},  // 3 * 2^100
      {"1099511627776", "103079215104", "34359738368"},  // 2^40, 2^35 * 3
      {"4611686018427387904", "2147483648", "2147483648"},  // 2^62, 2^31
  };
  for (auto c : cases) {
    Int a, b, r(5);
    mpt::set_dec(a, c.a);
    mpt::set_dec(b, c.b);
    mp_gcd(a, b, r);
    EXPECT_EQ(mpt::to_dec(r), c.want) << c.a << " " << c.b;
    EXPECT_MP_VALID(r.v);
  }
  // gcd(a, a) = |a|, also for all three the same record.
  mpt::Rng rng(8);
  for (size_t n : {1, 2, 5, 60}) {
    Int a;
    rng.fill(a, n);
    Int want(a);
    want.v.sign = 0;
    Int r;
    mp_gcd(a, a, r);
    EXPECT_EQ(mp_cmp(r, want), 0) << n;
    mp_gcd(a, a, a);
    EXPECT_EQ(mp_cmp(a, want), 0) << n;
    EXPECT_MP_VALID(a.v);
  }
}

TEST_P(Gcd, DifferencesWithZeroLowDigits) {
  // Odd u and v = u + 2^s w (w odd) of equal length: the first difference is
  // 2^s w, and with s >= 31 its lowest digit is zero, so its factors of two
  // leave by whole digits and then by bits. Runs where the next differences
  // have zero low digits again come from u and v that agree in many low
  // digits with 1. A slip in that shift gives a wrong value or a loop that
  // does not end, which the test's time-out reports.
  mpt::Rng rng(seed(0x2e01u));
  const auto make_odd = [&](mp_int& x, size_t n) {
    rng.fill(x, n, false);
    x.pdigits[0] |= 1;
  };
  for (const int32_t s : {31, 32, 61, 62, 63, 93, 124, 200, 31 * 40, 31 * 40 + 7}) {
    for (const size_t nu : {size_t{2}, size_t{5}, size_t{40}}) {
      for (const size_t nw : {size_t{1}, size_t{3}, nu}) {
        Int u, w, v, g, x, y;
        make_odd(u, nu);
        make_odd(w, nw);
        mp_shl(w, s, v);
        mp_add(u, v, v);
        ASSERT_TRUE(gcd_matches(u, v)) << "s " << s;
        // A common odd factor and a common power of two on top.
        make_odd(g, 1 + nw);
        mp_mul(u, g, x);
        mp_mul(v, g, y);
        mp_shl(x, s % 45, x);
        mp_shl(y, s % 45, y);
        ASSERT_TRUE(gcd_matches(y, x)) << "s " << s << " with a common factor";
        // u = 2^s a + 1 and v = 2^s b + 1: every difference the loop meets
        // while a and b are long keeps s zero bits at the bottom.
        make_odd(x, nw);
        make_odd(y, nu);
        mp_shl(x, s, x);
        mp_shl(y, s, y);
        mp_add_d(x, 1, x);
        mp_add_d(y, 1, y);
        ASSERT_TRUE(gcd_matches(x, y)) << "s " << s << " both 1 mod 2^s";
      }
    }
  }
}

// Balanced operands, where Lehmer's method runs (in the first mode it is the
// binary loop): consecutive Fibonacci numbers, whose Euclidean chain is the
// longest for their size (every quotient 1); values sharing a large factor;
// random values of equal and nearly equal length; and quotients of every
// size, from 1 to beyond what the leading words can tell.
TEST_P(Gcd, BalancedOperands) {
  mpt::Rng rng(seed(0x1e4));
  {
    Z f0, f1;
    for (const unsigned long n : {40ul, 93ul, 94ul, 300ul, 1000ul, 4000ul, 20000ul, 60000ul}) {
      if (!with_mod() && n > 4000) continue;
      mpz_fib2_ui(f1, f0, n);  // F(n), F(n-1)
      Int a, b;
      mpt::from_mpz(f1, a);
      mpt::from_mpz(f0, b);
      ASSERT_TRUE(gcd_matches(a, b)) << "F(" << n << ")";
      // F(n) and F(n-1) times a shared factor and a shared power of two.
      Int g, x, y;
      rng.fill(g, 7, false);
      mp_mul(a, g, x);
      mp_mul(b, g, y);
      mp_shl(x, 45, x);
      mp_shl(y, 45, y);
      ASSERT_TRUE(gcd_matches(y, x)) << "F(" << n << ") g";
    }
  }
  const size_t sizes[] = {5, 6, 9, 17, 40, 130, 600};
  for (const size_t n : sizes) {
    for (int i = 0; i < 30; ++i) {
      Int g, a, b;
      rng.fill(g, 1 + rng.below(static_cast<uint32_t>(n)), false);  // up to as long as the operands
      rng.fill(a, n);
      rng.fill(b, n - rng.below(3));
      if (i % 3 != 0) {
        mp_mul(a, g, a);
        mp_mul(b, g, b);
      }
      if (i % 5 == 1) mp_mul_d(b, 1 + rng.below(1000), a);  // a small multiple
      if (i % 5 == 2) {                                      // a quotient of about 2^64, then a remainder
        Int t;
        rng.fill(t, 3, false);
        mp_mul(b, t, a);
        mp_add(a, g, a);
      }
      ASSERT_TRUE(gcd_matches(a, b)) << n << " #" << i;
      ASSERT_TRUE(gcd_matches(b, a)) << n << " #" << i;
    }
  }
  // A first quotient of every size up to and beyond what the leading words
  // tell: a = t b + r with t of 2 to 70 bits.
  for (const int tbits : {2, 3, 20, 49, 50, 51, 52, 62, 63, 64, 70}) {
    for (int i = 0; i < 4; ++i) {
      Int b, r, t, a;
      rng.fill(b, 12 + rng.below(30), false);
      rng.fill(r, b.v.used - 1 - rng.below(3), false);
      mp_2expt(t, tbits - 1);
      mp_add_d(t, static_cast<mp_digit>(rng.next()) & MP_DIGIT_MASK, t);
      mp_mul(b, t, a);
      mp_add(a, r, a);
      ASSERT_TRUE(gcd_matches(a, b)) << "quotient of " << tbits << " bits";
    }
  }
  // Leading parts that say little about the low ones: F(n) 2^s + (2^s - 1)
  // and F(n-1) 2^s, and the other way round, the low parts as far apart as
  // they go; the matrix of the leading steps must still leave both values
  // positive. s spans whole words and a part of one.
  for (const unsigned long n : {95ul, 200ul, 1500ul}) {
    for (const unsigned long s : {64ul, 100ul, 640ul}) {
      Z f0, f1, ones, x, y;
      mpz_fib2_ui(f1, f0, n);
      mpz_set_ui(ones, 1);
      mpz_mul_2exp(ones, ones, s);
      mpz_sub_ui(ones, ones, 1);
      for (int flip = 0; flip < 2; ++flip) {
        mpz_mul_2exp(x, f1, s);
        mpz_mul_2exp(y, f0, s);
        mpz_add(flip == 0 ? x : y, flip == 0 ? x : y, ones);
        Int a, b;
        mpt::from_mpz(x, a);
        mpt::from_mpz(y, b);
        ASSERT_TRUE(gcd_matches(a, b)) << "F(" << n << ") 2^" << s << " flip " << flip;
      }
    }
  }
  // A value with itself, with one, with zero; and a value and its neighbour.
  for (const size_t n : {5, 40, 600}) {
    Int a, one(1), zero, b;
    rng.fill(a, n);
    ASSERT_TRUE(gcd_matches(a, a)) << n;
    ASSERT_TRUE(gcd_matches(a, one)) << n;
    ASSERT_TRUE(gcd_matches(zero, a)) << n;
    mp_add_d(a, 1, b);
    ASSERT_TRUE(gcd_matches(a, b)) << n;
    mp_shl(a, 1, b);
    ASSERT_TRUE(gcd_matches(b, a)) << n;
  }
}

// The gcd of two-word values (a short operand of three or four digits and the
// remainder of the long one by it) by subtraction and shift: with
// s = 2^k 3 Q and the remainder 2^k Q, Q odd and above 2^64, the odd parts 3Q
// and Q become equal after one pass while the common power 2^k is still
// pending, and the result must keep it: 2^k Q.
TEST_P(Gcd, TwoWordOddPartsMeetWithACommonPowerOfTwo) {
  mpt::Rng rng(seed(0x2a0));
  for (const int k : {1, 5, 31, 40, 56}) {
    for (int i = 0; i < 8; ++i) {
      // Q odd, of 66 bits up to what keeps s within 124 bits.
      const int qbits = 66 + static_cast<int>(rng.below(static_cast<uint32_t>(124 - 2 - k - 66 + 1)));
      Z q, s, l, m, want;
      mpz_set_ui(q, 1);
      mpz_mul_2exp(q, q, qbits - 1);
      mpz_add_ui(q, q, rng.next() | 1);
      mpz_mul_ui(s, q, 3);
      mpz_mul_2exp(s, s, k);
      // l = 2^k Q (3 M + 1) for a long M: l mod s = 2^k Q.
      Int mi;
      rng.fill(mi, 10 + rng.below(40), false);
      mpt::to_mpz(mi, m);
      mpz_mul_ui(m, m, 3);
      mpz_add_ui(m, m, 1);
      mpz_mul(l, q, m);
      mpz_mul_2exp(l, l, k);
      Int a, b;
      mpt::from_mpz(s, a);
      mpt::from_mpz(l, b);
      ASSERT_LE(a.v.used, 4);
      ASSERT_TRUE(gcd_matches(a, b)) << "k " << k;
      ASSERT_TRUE(gcd_matches(b, a)) << "k " << k;
      mpz_mul_2exp(want, q, k);
      Int c;
      mp_gcd(b, a, c);
      EXPECT_EQ(mpt::to_dec(c), mpt::to_dec(want)) << "k " << k;
    }
  }
}

// Divisors of three digits just below 2^64, against dividends that take the
// word remainder past its bound. That remainder (for divisors below 2^62)
// folds sixteen digits a_j per step into one two-word sum r P_16 + sum a_j P_j
// (P_j = 2^(31 j) mod s, r < s the running remainder) for one two-by-one
// reduction. Below 2^62 the sum stays far below 2^128; just below 2^64, for a
// divisor whose P_16 lies near s, it passes 2^128, so such divisors must take
// the two-word remainder. Each dividend has 19 digits: the top three hold
// s - 1, the running remainder before the last step, and the low sixteen are
// all ones but for the lowest few, which make the whole a multiple of s. The
// gcd is then s itself; any other remainder shows. (Divisors whose sum lies
// between s 2^64 and 2^128 need not show: the reduction's quotient is off by
// a multiple of 2^64 there, which its remainder does not see.)
TEST_P(Gcd, DivisorsJustBelowTwoToThe64) {
  const char* const divisors[] = {
      "18446744069414584321",  // 2^64 - 2^32 + 1, prime: P_16 = s - 2^16
      "18446744071856740772",  // 2^64 - 1852810844, 4 times an odd number
      "18446744071825574117",  // 2^64 - 1883977499 = 6841 times a prime
  };
  constexpr int kFold = 16;
  for (const char* d : divisors) {
    Z s, l, low, delta, bound, sum, p, t;
    mpz_set_str(s, d, 10);
    ASSERT_EQ(mpz_sizeinbase(s, 2), 64u) << d;
    // l = (s - 1) 2^(31 kFold) + low, low = 2^(31 kFold) - 1 - delta, so that
    // s divides l.
    mpz_sub_ui(l, s, 1);
    mpz_mul_2exp(l, l, DIGIT_BIT * kFold);
    mpz_set_ui(low, 1);
    mpz_mul_2exp(low, low, DIGIT_BIT * kFold);
    mpz_sub_ui(low, low, 1);
    mpz_add(t, l, low);
    mpz_mod(delta, t, s);
    mpz_sub(low, low, delta);
    mpz_add(l, l, low);
    ASSERT_TRUE(mpz_divisible_p(l, s)) << d;
    // The last step's sum passes 2^128: the case is the one described.
    mpz_sub_ui(sum, s, 1);
    mpz_set_ui(p, 2);
    mpz_powm_ui(p, p, DIGIT_BIT * kFold, s);
    mpz_mul(sum, sum, p);
    for (int j = 0; j < kFold; ++j) {
      mpz_set_ui(p, 2);
      mpz_powm_ui(p, p, static_cast<unsigned long>(DIGIT_BIT) * j, s);
      mpz_tdiv_q_2exp(t, low, static_cast<mp_bitcnt_t>(DIGIT_BIT) * j);
      mpz_fdiv_r_2exp(t, t, DIGIT_BIT);
      mpz_addmul(sum, t, p);
    }
    mpz_set_ui(bound, 1);
    mpz_mul_2exp(bound, bound, 128);
    ASSERT_GE(mpz_cmp(sum, bound), 0) << d;

    Int a, b;
    mpt::from_mpz(s, a);
    mpt::from_mpz(l, b);
    ASSERT_EQ(a.v.used, 3);
    ASSERT_EQ(b.v.used, 19);
    EXPECT_TRUE(gcd_matches(a, b)) << d;
    EXPECT_TRUE(gcd_matches(b, a)) << d;
    // The same with the remainder 2 (gcd 1 or 2) and as a negative dividend.
    mp_add_d(b, 2, b);
    EXPECT_TRUE(gcd_matches(a, b)) << d;
    mp_sub_d(b, 2, b);
    mp_chs_inplace(b);
    EXPECT_TRUE(gcd_matches(b, a)) << d;
  }
}

// At the tuned cutoffs, where the half-gcd takes over from Lehmer's method
// (1200 digits on the vector kernels; the scalar ones stay with Lehmer's
// method): consecutive Fibonacci numbers and random values sharing a factor
// on both sides of that length, and long ones whose recursion goes down
// several levels.
TEST(GcdTuned, AroundTheHalfGcdCutoff) {
  const mpt::cutoff_guard saved;
  mp_set_tuned_cutoffs();
  mpt::Rng rng(0x4c1);
  Z f0, f1;
  for (const unsigned long n : {53000ul, 54000ul, 150000ul, 400000ul}) {  // 1187, 1210, 3360, 8950 digits
    mpz_fib2_ui(f1, f0, n);
    Int a, b;
    mpt::from_mpz(f1, a);
    mpt::from_mpz(f0, b);
    ASSERT_TRUE(gcd_matches(a, b)) << "F(" << n << ")";
  }
  for (const size_t n : {1150, 1199, 1200, 1201, 2500, 8000}) {
    for (int i = 0; i < 3; ++i) {
      Int g, a, b;
      rng.fill(g, 1 + rng.below(static_cast<uint32_t>(n / 2)), false);
      rng.fill(a, n - g.v.used);
      rng.fill(b, n - g.v.used - rng.below(3));
      mp_mul(a, g, a);
      mp_mul(b, g, b);
      if (i == 2) mp_shl(a, 7, a);  // a common factor and a power of two on one side
      ASSERT_TRUE(gcd_matches(a, b)) << n << " #" << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Gcd, ::testing::Values(kWithMod, kWithoutMod, kLehmer, kHalfGcd),
                         [](const auto& info) {
                           switch (info.param) {
                             case kWithMod: return "WithMod";
                             case kWithoutMod: return "WithoutMod";
                             case kLehmer: return "Lehmer";
                             default: return "HalfGcd";
                           }
                         });

TEST(GcdParts, CntLsb) {
  const struct {
    const char* a;
    int32_t want;
  } cases[] = {{"0", 0},   {"1", 0},  {"-8", 3}, {"2147483648", 31}, {"1267650600228229401496703205376", 100},
               {"-6", 1},  {"1073741824", 30}, {"4611686018427387904", 62}};
  for (auto c : cases) {
    Int a;
    mpt::set_dec(a, c.a);
    EXPECT_EQ(mp_cnt_lsb(a), c.want) << c.a;
  }
  mpt::Rng rng(2);
  for (int i = 0; i < 2000; ++i) {
    Int a;
    rng.fill(a, 1 + rng.below(6));
    mp_shl(a, static_cast<int32_t>(rng.below(200)), a);
    Z z;
    mpt::to_mpz(a, z);
    ASSERT_EQ(mp_cnt_lsb(a), static_cast<int32_t>(mpz_scan1(z, 0))) << mpt::to_dec(a);
  }
  Int a(8);
  set_mp_error(1);
  EXPECT_EQ(mp_cnt_lsb(a), 0);
  set_mp_error(MP_OKAY);
}

TEST(GcdParts, Gcd32) {
  const struct {
    uint32_t a, b, want;
  } u[] = {{0, 0, 0}, {0, 5, 5}, {5, 0, 5}, {48, 18, 6}, {18, 48, 6}, {7, 7, 7},
           {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0x80000000u, 0xC0000000u, 0x40000000u},
           {4294967291u, 4294967279u, 1}, {1u << 31, 0, 1u << 31}};
  for (auto c : u) EXPECT_EQ(gcd32u(c.a, c.b), c.want) << c.a << " " << c.b;
  EXPECT_EQ(gcd32(INT32_MIN, 6), 2u);
  EXPECT_EQ(gcd32(INT32_MIN, 0), 1u << 31);
  EXPECT_EQ(gcd32(INT32_MIN, INT32_MIN), 1u << 31);
  EXPECT_EQ(gcd32(-12, -18), 6u);
  EXPECT_EQ(gcd32(0, -7), 7u);
  mpt::Rng rng(6);
  for (int i = 0; i < 100000; ++i) {
    uint32_t a = static_cast<uint32_t>(rng.next()) >> rng.below(32);
    uint32_t b = static_cast<uint32_t>(rng.next()) >> rng.below(32);
    if (i % 3 == 0) {
      const uint32_t g = 1 + rng.below(1000);
      a = a / g * g;
      b = b / g * g;
    }
    ASSERT_EQ(gcd32u(a, b), std::gcd(a, b)) << a << " " << b;
    const auto sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    ASSERT_EQ(gcd32(sa, sb), std::gcd(static_cast<int64_t>(sa), static_cast<int64_t>(sb))) << sa << " " << sb;
  }
}

TEST(GcdParts, ErrorStateLeavesResult) {
  Int a(12), b(18), c(5);
  set_mp_error(1);
  mp_gcd(a, b, c);
  set_mp_error(MP_OKAY);
  EXPECT_EQ(mp_get_int(c), 5);
}

}  // namespace
