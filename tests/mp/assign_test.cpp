// Setting from machine integers, reading back, comparison, signs, sizes, and
// the per-thread error state.
#include <gtest/gtest.h>

#include <thread>

#include "record_util.h"

namespace {

using mpt::Int;

// Only the low 31 bits of the argument become the digit: 0x80000005 loses its top bit and leaves
// 5, while 0x80000000 leaves nothing and is stored as zero, with no digit in use.
TEST(Assign, SetKeepsLowThirtyOneBits) {
  Int a;
  mp_set(a, 0x80000005u);
  EXPECT_EQ(mpt::digits_of(a), (std::vector<mp_digit>{5}));
  mp_set(a, 0x80000000u);
  EXPECT_EQ(a.v.used, 0);
  mp_int released{};
  mp_set(released, 0x80000000u);  // zero needs no array: nothing raised
  try {
    mp_set(released, 7);
    FAIL();
  } catch (const MPXNotInit& e) {
    // The message names the routine that was called, so mp_set and mp_set1 must each report their
    // own name.
    EXPECT_STREQ(e.what(), "mp_set");
  }
  try {
    mp_set1(released);
    FAIL();
  } catch (const MPXNotInit& e) {
    EXPECT_STREQ(e.what(), "mp_set1");
  }
  EXPECT_THROW(mp_set_int(released, -3), MPXNotInit);
  EXPECT_NO_THROW(mp_set_int(released, 0));
}

// Digits are listed lowest first. The magnitude of INT32_MIN is 2^31, one more than a 31-bit digit
// holds, so it becomes {0, 1}: mp_get_int then sees a low digit of 0, and mp_is_longint refuses
// the value.
TEST(Assign, SetIntAndReadBack) {
  const struct {
    int32_t v;
    std::vector<mp_digit> digits;
    uint16_t sign;
    int32_t get;
    bool is_long;
  } cases[] = {
      {0, {}, 0, 0, true},
      {-1, {1}, 1, -1, true},
      {2147483647, {0x7FFFFFFF}, 0, 2147483647, true},
      {-2147483647, {0x7FFFFFFF}, 1, -2147483647, true},
      {INT32_MIN, {0, 1}, 1, 0, false},
  };
  for (const auto& c : cases) {
    Int a;
    mp_set_int(a, c.v);
    EXPECT_EQ(mpt::digits_of(a), c.digits) << c.v;
    EXPECT_EQ(a.v.sign, c.sign) << c.v;
    EXPECT_EQ(mp_get_int(a), c.get) << c.v;
    // The marker 12345 shows that a refusal leaves the output argument untouched.
    int32_t v = 12345;
    EXPECT_EQ(mp_is_longint(a, v), c.is_long) << c.v;
    EXPECT_EQ(v, c.is_long ? c.v : 12345) << c.v;
    EXPECT_MP_VALID(a.v);
  }
  // With two digits in use, mp_get_int returns the low digit with the sign applied and ignores the
  // upper one.
  Int big;
  mpt::set_digits(big, {5, 1});  // 2^31 + 5
  EXPECT_EQ(mp_get_int(big), 5);
  big.v.sign = 1;
  EXPECT_EQ(mp_get_int(big), -5);
}

TEST(Assign, SetBitAndPowersOfTwo) {
  Int a;
  mp_setbit(a, 31);
  EXPECT_EQ(mpt::digits_of(a), (std::vector<mp_digit>{0, 1}));
  Int m(-4);
  // Bits are set in the magnitude and the sign is kept: 4 becomes 5, giving -5, where two's
  // complement would give -3.
  mp_setbit(m, 0);
  EXPECT_EQ(mp_get_int(m), -5);

  mp_2expt(a, 0);
  EXPECT_EQ(mp_get_int(a), 1);
  // Bit 1011839 is 31 * 32639 + 30, the top bit of the last digit allowed.
  mp_2expt(a, MP_MAXBIT - 1);
  EXPECT_EQ(a.v.used, 32640);
  EXPECT_EQ(mp_bitsize(a), MP_MAXBIT);
  EXPECT_MP_VALID(a.v);

  for (int32_t n : {-1, MP_MAXBIT + 1}) {
    Int b(9);
    try {
      mp_setbit(b, n);
      FAIL();
    } catch (const MPXRange& e) {
      EXPECT_STREQ(e.what(), "mp_setbit: (n<0) or (n>MP_MAXBIT)");
    }
    // mp_setbit checks its range before it changes the number, so the 9 survives.
    EXPECT_EQ(mp_get_int(b), 9);
    EXPECT_THROW(mp_2expt(b, n), MPXRange);
    EXPECT_EQ(b.v.used, 0);  // mp_2expt zeroes first
  }
  Int c;
  try {
    // MP_MAXBIT itself passes the range check, which refuses only larger values, so the failure
    // comes from mp_grow instead.
    mp_2expt(c, MP_MAXBIT);  // would need a 32641st digit
    FAIL();
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
}

TEST(Assign, Comparisons) {
  const struct {
    int32_t a, b, cmp, cmp_mag;
  } cases[] = {
      {-3, 2, -1, 1}, {-3, -2, -1, 1}, {-2, -3, 1, -1}, {5, 5, 0, 0},
      {-5, 3, -1, 1}, {0, 0, 0, 0},    {0, -1, 1, -1},  {7, 0, 1, 1},
  };
  for (const auto& c : cases) {
    Int a(c.a), b(c.b);
    EXPECT_EQ(mp_cmp(a, b), c.cmp) << c.a << " " << c.b;
    EXPECT_EQ(mp_cmp_mag(a, b), c.cmp_mag) << c.a << " " << c.b;
  }
  // The highest differing digit decides: the top digits are both 3, then 2 beats 1, whatever the
  // lowest digits are. A longer number wins before digits matter.
  Int x, y;
  mpt::set_digits(x, {1, 2, 3});
  mpt::set_digits(y, {9, 1, 3});
  EXPECT_EQ(mp_cmp_mag(x, y), 1);
  EXPECT_EQ(mp_cmp(x, x), 0);
  mpt::set_digits(y, {0, 0, 0, 1});
  EXPECT_EQ(mp_cmp_mag(x, y), -1);
}

TEST(Assign, SignsAndSizes) {
  Int z, a(-7), b;
  mp_chs(z, b);
  EXPECT_EQ(b.v.sign, 0);
  z.v.sign = 1;  // a sign left on zero is cleared by the in-place negation
  mp_chs_inplace(z);
  EXPECT_EQ(z.v.sign, 0);
  mp_chs(a, a);
  EXPECT_EQ(mp_get_int(a), 7);
  mp_chs(a, b);
  EXPECT_EQ(mp_get_int(b), -7);
  mp_abs(b, b);
  EXPECT_EQ(mp_get_int(b), 7);
  mp_int released{};
  mp_chs_inplace(released);  // not initialised: nothing happens
  EXPECT_EQ(released.sign, 0);

  Int one(1), big;
  mpt::set_digits(big, {0, 1});
  Int top(2147483647);
  EXPECT_EQ(mp_bitsize(one), 1);
  EXPECT_EQ(mp_bitsize(big), 32);
  EXPECT_EQ(mp_bitsize(top), 31);
  EXPECT_EQ(bitsize32(0xFFFFFFFFu), 32);
  EXPECT_EQ(bitsize32(0), 0);

  int32_t k = -1;
  EXPECT_TRUE(is_pow2_digit(1 << 30, k));
  EXPECT_EQ(k, 30);
  // INT32_MIN has a single bit set but is negative, so it is refused too; k keeps the 30 of the
  // last success.
  for (int32_t d : {0, 3, -4, INT32_MIN}) EXPECT_FALSE(is_pow2_digit(d, k)) << d;
  EXPECT_EQ(k, 30);

  // A record without an array does not count as zero.
  EXPECT_FALSE(mp_iszero(released));
  Int fresh;
  EXPECT_TRUE(mp_iszero(fresh));
}

// Results are collected in locals and checked after the state is cleared, so the checks themselves
// run without an error set. Blocked functions return neutral values: 0 for comparing 5 with 6,
// false, and 0 bits.
TEST(ErrorState, BlocksOperationsOnItsThreadOnly) {
  Int a(5), b(6), c(99);
  set_mp_error(1);
  mp_add(a, b, c);
  const int32_t cmp = mp_cmp(a, b);
  const bool zero = mp_iszero(c);
  const int32_t bits = mp_bitsize(a);
  mp_int t{};
  mp_init(t);  // refused: t stays released
  const bool t_released = t.pdigits == nullptr;

  // Another thread is not affected.
  int32_t other_sum = 0;
  std::thread([&] {
    Int x(5), y(6), z;
    mp_add(x, y, z);
    other_sum = mp_get_int(z);
  }).join();

  mp_int r{};
  // The state must be cleared first, because an initialisation under an error is refused and would
  // leave nothing to release.
  set_mp_error(0);
  mp_init_set_int(r, 3);
  set_mp_error(1);
  mp_clear(r);  // the release always runs
  set_mp_error(MP_OKAY);

  EXPECT_EQ(mp_get_int(c), 99);
  EXPECT_EQ(cmp, 0);
  EXPECT_FALSE(zero);
  EXPECT_EQ(bits, 0);
  EXPECT_TRUE(t_released);
  EXPECT_EQ(other_sum, 11);
  EXPECT_EQ(r.pdigits, nullptr);
}

TEST(Exceptions, BaseCatchesEveryClass) {
  // Taking the argument as auto makes each call throw the exact derived class, since a throw uses
  // the static type of its operand.
  auto caught = [](auto e) {
    try {
      throw e;
    } catch (const MPXError& base) {
      return std::string(base.what());
    }
  };
  EXPECT_EQ(caught(MPXMemory("m")), "m");
  EXPECT_EQ(caught(MPXRange("r")), "r");
  EXPECT_EQ(caught(MPXMaxDigits("x")), "x");
  EXPECT_EQ(caught(MPXNotInit("n")), "n");
}

}  // namespace
