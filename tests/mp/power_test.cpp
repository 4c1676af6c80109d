// Integer powers against GMP's mpz_pow_ui.
#include <climits>

#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// Both sides are compared as decimal text, so a failed assertion prints the two numbers
// themselves.
std::string pow_dec(mpz_srcptr base, unsigned long e) {
  Z r;
  mpz_pow_ui(r, base, e);
  return mpt::to_dec(r);
}

std::string pow_dec(long base, unsigned long e) {
  Z b;
  mpz_set_si(b, base);
  return pow_dec(b, e);
}

TEST(Power, ExptIntMatchesGmp) {
  mpt::Rng rng(31);
  for (int round = 0; round < 300; ++round) {
    Int a;
    // The first 200 rounds use a range of 4 for the extra digits and the last 100 a range of 40,
    // so short bases get large exponents and long ones small: n = 4 bounds e by 500, n = 40 by 50.
    const size_t n = 1 + rng.below(round < 200 ? 4 : 40);
    rng.fill(a, n);
    // Keep the result within a few thousand digits.
    const int32_t e = static_cast<int32_t>(rng.below(static_cast<uint32_t>(2000 / n)));
    Z za;
    mpt::to_mpz(a, za);
    Int c;
    mp_expt_int(a, e, c);
    EXPECT_MP_VALID(c.v);
    ASSERT_EQ(mpt::to_dec(c), e == 0 ? "1" : pow_dec(za, static_cast<unsigned long>(e)))
        << "digits " << n << " e " << e;
    // The result written over the base.
    mp_expt_int(a, e, a);
    EXPECT_MP_VALID(a.v);
    // c has already been matched against GMP, so agreeing with it is enough to prove the aliased
    // call.
    EXPECT_EQ(mp_cmp(a, c), 0);
  }
}

TEST(Power, ExptIntGivenValues) {
  const struct {
    int32_t base, e;
    const char* want;
  } cases[] = {{0, 0, "0"},   {0, 5, "0"},          {7, 0, "1"},  {-7, 0, "1"},
               {-3, 3, "-27"}, {-3, 4, "81"},        {-3, 1, "-3"}, {-3, 2, "9"},
               {1, INT32_MAX, "1"}, {-1, INT32_MAX, "-1"}, {-1, INT32_MAX - 1, "1"}};
  // The library gives 0^0 as 0 where mpz_pow_ui gives 1, hence literal results here. INT32_MAX as
  // exponent is affordable only for bases 1 and -1; it is odd, so -1 stays -1, and INT32_MAX - 1
  // gives 1.
  for (auto c : cases) {
    Int a(c.base), r(99);
    mp_expt_int(a, c.e, r);
    EXPECT_EQ(mpt::to_dec(r), c.want) << c.base << "^" << c.e;
    EXPECT_MP_VALID(r.v);
  }
}

TEST(Power, ExptIntErrors) {
  // Base 0 shows that a negative exponent is refused even where the result would otherwise be a
  // plain zero.
  for (int32_t base : {0, 5}) {
    Int a(base), c(3);
    try {
      mp_expt_int(a, -1, c);
      FAIL() << "no exception";
    } catch (const MPXRange& ex) {
      EXPECT_STREQ(ex.what(), "mp_expt_int: b < 0");
    }
    EXPECT_EQ(mp_get_int(c), 3);
  }
  // Too large: the exception passes through with the temporary released
  // (the sanitizer build checks that nothing leaks).
  Int a(3), c;
  // 3^(2^24) has about 26.6 million bits, some 858,000 digits of 31 bits.
  EXPECT_THROW(mp_expt_int(a, 1 << 24, c), MPXMaxDigits);
  mp_set_int(a, 12345);
  EXPECT_THROW(mp_expt_int(a, 100000000, a), MPXMaxDigits);
}

TEST(Power, SetPowerMatchesGmp) {
  // 46341 is the smallest integer whose square, 2147488281, exceeds INT32_MAX.
  const int32_t bases[] = {1,      -1,          2,        -2,       3,        -3,      10,
                           65535,  -65536,      46341,    2147483647, -2147483647, INT32_MIN,
                           1 << 30, -(1 << 30), 123456789};
  for (int32_t b : bases) {
    // Each exponent up to 40 is tried, then 77, 114 and so on to 299.
    for (int32_t e = 0; e <= 300; e += (e < 40 ? 1 : 37)) {
      Int a(77);
      mp_set_power(a, b, e);
      EXPECT_MP_VALID(a.v);
      ASSERT_EQ(mpt::to_dec(a), pow_dec(b, static_cast<unsigned long>(e))) << b << "^" << e;
    }
  }
}

TEST(Power, SetPowerGivenValues) {
  const struct {
    int32_t base, e;
    const char* want;
  } cases[] = {{0, 0, "0"},           {0, 7, "0"},
               {1, -1, "0"},          {-1, -1, "0"},
               {5, -3, "0"},          {INT32_MIN, 1, "-2147483648"},
               {INT32_MIN, 2, "4611686018427387904"}, {INT32_MIN, 0, "1"},
               {INT32_MIN, 3, "-9903520314283042199192993792"},
               {-2, 31, "-2147483648"}, {-2, 32, "4294967296"}};
  // Unlike mp_expt_int, a negative exponent raises nothing here and yields 0, even for bases 1 and
  // -1.
  for (auto c : cases) {
    Int a(42);
    mp_set_power(a, c.base, c.e);
    EXPECT_EQ(mpt::to_dec(a), c.want) << c.base << "^" << c.e;
    EXPECT_MP_VALID(a.v);
  }
  Int a;
  EXPECT_THROW(mp_set_power(a, 2, INT32_MAX), MPXMaxDigits);
  // The magnitude is 2^1240000, which takes 40001 digits of 31 bits.
  EXPECT_THROW(mp_set_power(a, INT32_MIN, 40000), MPXMaxDigits);
}

TEST(Power, DigitPower) {
  mpt::Rng rng(5);
  for (int round = 0; round < 200; ++round) {
    // Full 32-bit bases too: those above one digit take the general power.
    mp_digit d = static_cast<mp_digit>(rng.next());
    if (round % 3 == 0) d &= MP_DIGIT_MASK;
    // Runs after the mask, so in rounds divisible by 7 the largest single digit, 2^31 - 1, wins.
    if (round % 7 == 0) d = MP_DIGIT_MASK;
    const int32_t e = static_cast<int32_t>(rng.below(500));
    // A negative start value means the call must replace the sign as well as the digits.
    Int a(-9);
    s_mp_digit_power(d, e, a);
    EXPECT_MP_VALID(a.v);
    Z zd;
    mpz_set_ui(zd, d);
    ASSERT_EQ(mpt::to_dec(a), pow_dec(zd, static_cast<unsigned long>(e))) << d << "^" << e;
  }
  const struct {
    mp_digit d;
    int32_t e;
    const char* want;
  } cases[] = {{0, 0, "0"}, {0, 3, "0"}, {5, -1, "0"}, {5, 0, "1"}, {5, 1, "5"},
               {2, 30, "1073741824"}, {2, 31, "2147483648"}, {2147483648u, 1, "2147483648"},
               {4294967295u, 2, "18446744065119617025"}};
  for (auto c : cases) {
    Int a(3);
    s_mp_digit_power(c.d, c.e, a);
    EXPECT_EQ(mpt::to_dec(a), c.want) << c.d << "^" << c.e;
    EXPECT_MP_VALID(a.v);
  }
}

TEST(Power, ErrorStateChangesNothing) {
  Int a(5), c(11);
  set_mp_error(1);
  mp_expt_int(a, 3, c);
  mp_expt_int(a, -1, c);  // no exception either
  mp_set_power(c, 3, 3);
  s_mp_digit_power(3, 3, c);
  // The state is reset before the check so that mp_get_int and later tests run normally; c would
  // hold 125 or 27 had a power been computed.
  set_mp_error(MP_OKAY);
  EXPECT_EQ(mp_get_int(c), 11);
}

}  // namespace
