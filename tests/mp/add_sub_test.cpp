// Signed and single-digit addition and subtraction, decrement and OR.
#include "test_util.h"

namespace {

using mpt::Int;

// Operands cover equal, opposite and zero signs. With -3 and 5 the sum subtracts magnitudes and
// takes the sign of the larger, giving 2, while the difference adds them, giving -8.
TEST(AddSub, SignedTable) {
  const struct {
    int32_t a, b, sum, diff;
  } cases[] = {
      {-5, 5, 0, -10}, {0, -5, -5, 5},  {3, 5, 8, -2},   {-3, -5, -8, 2},
      {-3, 5, 2, -8},  {0, 5, 5, -5},   {0, 0, 0, 0},    {7, -7, 0, 14},
  };
  for (const auto& c : cases) {
    Int a(c.a), b(c.b), s, d;
    mp_add(a, b, s);
    mp_sub(a, b, d);
    EXPECT_EQ(mp_get_int(s), c.sum) << c.a << "+" << c.b;
    EXPECT_EQ(mp_get_int(d), c.diff) << c.a << "-" << c.b;
    EXPECT_MP_VALID(s.v);
    EXPECT_MP_VALID(d.v);
  }
}

// Digits are stored lowest first and hold 31 bits, so 2147483647 + 1 carries out as {0, 1}.
// Subtracting 1 borrows from the upper digit, which becomes zero and must drop out of the count.
TEST(AddSub, CarryIntoNewDigitAndBack) {
  Int a(2147483647), one(1), s;
  mp_add(a, one, s);
  EXPECT_EQ(mpt::digits_of(s), (std::vector<mp_digit>{0, 1}));
  mp_sub(s, one, s);
  EXPECT_EQ(mpt::digits_of(s), (std::vector<mp_digit>{0x7FFFFFFF}));
}

TEST(AddSub, AliasingDoublesAndCancels) {
  Int a;
  mpt::set_digits(a, {0x7FFFFFFF, 0x7FFFFFFF, 3}, true);
  mpt::Z expect;
  mpt::to_mpz(a, expect);
  // The expected double is a one-bit shift done by GMP, taken before the call because mp_add
  // overwrites its own operand.
  mpz_mul_2exp(expect, expect, 1);
  mp_add(a, a, a);
  mpt::Z got;
  mpt::to_mpz(a, got);
  EXPECT_EQ(mpz_cmp(got, expect), 0);
  mp_sub(a, a, a);
  EXPECT_EQ(a.v.used, 0);
  EXPECT_MP_VALID(a.v);
}

// The destination starts with six digits and the result needs one, so leftovers must not count
// towards the value.
TEST(AddSub, ShorterResultClearsOldDigits) {
  Int a(5), b(3), c;
  mpt::set_digits(c, {1, 2, 3, 4, 5, 6});
  mp_sub(a, b, c);
  EXPECT_EQ(mp_get_int(c), 2);
  EXPECT_MP_VALID(c.v);
}

TEST(AddSub, SingleDigitTable) {
  const struct {
    std::vector<mp_digit> a;
    bool neg;
    bool add;
    mp_digit d;
    int64_t expect;
  } cases[] = {
      {{}, false, false, 7, -7},
      {{7}, false, false, 7, 0},
      {{7}, true, false, 1, -8},
      {{0, 1}, false, false, 1, 2147483647},
      {{7}, true, true, 7, 0},
      {{7}, true, true, 10, 3},
      {{0, 1}, true, true, 1, -2147483647},
      {{0x7FFFFFFF}, false, true, 1, 2147483648LL},
      {{}, false, true, 0, 0},
      {{}, false, true, 9, 9},
      {{5}, true, false, 0, -5},
  };
  for (const auto& c : cases) {
    Int a, r;
    mpt::set_digits(a, c.a, c.neg);
    if (c.add)
      mp_add_d(a, c.d, r);
    else
      mp_sub_d(a, c.d, r);
    // Compared through GMP because one expected value, 2147483648, is past the int32_t range.
    mpt::Z got;
    mpt::to_mpz(r, got);
    EXPECT_EQ(mpz_cmp_si(got.z, c.expect), 0) << (c.add ? "add_d " : "sub_d ") << c.d << " -> " << mpt::to_dec(r);
    EXPECT_MP_VALID(r.v);
  }
}

TEST(AddSub, Decrement) {
  Int a;
  mp_dec(a);
  EXPECT_EQ(mp_get_int(a), -1);
  mp_set_int(a, 1);
  mp_dec(a);
  EXPECT_EQ(a.v.used, 0);
  // Zero carries no negative sign, even when reached by a decrement.
  EXPECT_EQ(a.v.sign, 0);
}

// The OR works on magnitudes and keeps the minus sign: 4 | 1 is 5, so the result is -5, where
// two's complement would give -3.
TEST(AddSub, OrOfMagnitudes) {
  Int a(-4), b(1), c, z;
  mp_or(a, b, c);
  EXPECT_EQ(mp_get_int(c), -5);
  mp_or(z, z, c);
  EXPECT_EQ(c.v.used, 0);
}

TEST(AddSub, MaxDigitsOnTheDestination) {
  Int a, b, small;
  mpt::set_digits(a, std::vector<mp_digit>(32640, 1));
  mpt::set_digits(b, std::vector<mp_digit>(32640, 2));
  try {
    mp_add(a, b, small);  // the sum fits, but the room for a carry does not
    FAIL();
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
  // The throw must leave both operands and the destination as they were.
  EXPECT_EQ(a.v.used, 32640);
  EXPECT_EQ(b.v.used, 32640);
  EXPECT_EQ(small.v.used, 0);

  Int roomy;
  mp_grow(roomy, 32640);  // headroom: 32672 digits
  mp_add(a, b, roomy);
  EXPECT_EQ(roomy.v.used, 32640);
  // Every digit is 1 + 2 = 3, so nothing carries and the count stays at 32640.
  EXPECT_EQ(roomy.v.pdigits[32639], 3u);
}

TEST(AddSub, SubAssertsOnSmallerMinuend) {
  Int a(3), b(5), c(42);
  try {
    s_mp_sub(a, b, c);
    FAIL();
  } catch (const MPAssertionFailure& e) {
    EXPECT_EQ(e.text(), "|a| >= |b| in s_mp_sub");
    EXPECT_STREQ(e.unit(), "mp_base");
    EXPECT_EQ(e.line(), 9802);
  }
  // The 42 survives only if the check fires before the destination is written.
  EXPECT_EQ(mp_get_int(c), 42);
}

}  // namespace
