// Digit shifts, bit shifts, halving and doubling, remainders by powers of two
// and digit windows.
#include <algorithm>

#include "test_util.h"

namespace {

using mpt::Int;

std::string dec(const mp_int& x) { return mpt::to_dec(x); }

TEST(DigitShift, LeftRightAndLimits) {
  Int z;
  mp_lshd(z, 5);
  EXPECT_EQ(z.v.used, 0);
  EXPECT_EQ(z.v.alloc, 16);  // nothing allocated for zero

  Int a, b;
  mpt::set_digits(a, {5, 1}, true);
  // The two-operand form runs first because the next call moves a in place; both must give the
  // same digits, low digit first, with two zeros put in below.
  mp_lshd2(a, 2, b);
  mp_lshd(a, 2);
  EXPECT_EQ(mpt::digits_of(a), (std::vector<mp_digit>{0, 0, 5, 1}));
  EXPECT_EQ(mpt::digits_of(b), mpt::digits_of(a));
  EXPECT_EQ(b.v.sign, 1);
  // Dropping three of the digits {0, 0, 5, 1} leaves {1} and keeps the minus sign. Dropping the
  // last one leaves zero, which must have sign 0.
  mp_rshd(a, 3);
  EXPECT_EQ(mpt::digits_of(a), (std::vector<mp_digit>{1}));
  EXPECT_EQ(a.v.sign, 1);
  EXPECT_MP_VALID(a.v);
  mp_rshd(a, 1);
  EXPECT_EQ(a.v.used, 0);
  EXPECT_EQ(a.v.sign, 0);

  Int c, d;
  mpt::set_digits(c, {7});
  mpt::set_digits(d, {1, 2, 3, 4, 5, 6});
  mp_lshd2(c, 1, d);  // a longer destination loses its old digits
  EXPECT_EQ(mpt::digits_of(d), (std::vector<mp_digit>{0, 7}));
  EXPECT_MP_VALID(d.v);
  mp_lshd2(c, 0, d);
  EXPECT_EQ(mpt::digits_of(d), (std::vector<mp_digit>{7}));
}

TEST(DigitShift, MaxDigits) {
  Int a, dst;
  // 32600 + 41 = 32641 digits is one past the limit of 32640, while 32600 + 40 fits exactly. A
  // refused shift must leave used as it was.
  mpt::set_digits(a, std::vector<mp_digit>(32600, 9));
  try {
    mp_lshd(a, 41);
    FAIL();
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_lshd");
  }
  EXPECT_EQ(a.v.used, 32600);
  try {
    mp_lshd2(a, 41, dst);
    FAIL();
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_lshd2");
  }
  EXPECT_EQ(dst.v.used, 0);
  mp_lshd(a, 40);
  EXPECT_EQ(a.v.used, 32640);
  EXPECT_MP_VALID(a.v);
}

TEST(BitShift, Table) {
  struct Case {
    const char* a;
    int32_t n;
    const char *shl, *shr;
  };
  // Digits hold 31 bits, so shifts by 30, 31 and 62 cover a part of a digit, one whole digit and
  // two whole digits. Right shifts truncate toward zero: -3 >> 1 is -1, where flooring would give
  // -2. A zero or negative count yields a plain copy.
  const Case cases[] = {
      {"-3", 1, "-6", "-1"},
      {"1", 30, "1073741824", "0"},
      {"1", 31, "2147483648", "0"},
      {"1", 62, "4611686018427387904", "0"},
      {"-5", 1, "-10", "-2"},
      {"2147483648", 31, "4611686018427387904", "1"},
      {"0", 7, "0", "0"},
      {"12345", 0, "12345", "12345"},
      {"12345", -3, "12345", "12345"},
  };
  for (const auto& c : cases) {
    Int a, l, r;
    mpt::set_dec(a, c.a);
    mp_shl(a, c.n, l);
    mp_shr(a, c.n, r);
    EXPECT_EQ(dec(l), c.shl) << c.a << " << " << c.n;
    EXPECT_EQ(dec(r), c.shr) << c.a << " >> " << c.n;
    EXPECT_MP_VALID(l.v);
    EXPECT_MP_VALID(r.v);
  }
}

TEST(BitShift, BeyondMaxBit) {
  Int a(77), b;
  try {
    mp_shl(a, MP_MAXBIT + 1, b);
    FAIL();
  } catch (const MPXRange& e) {
    EXPECT_STREQ(e.what(), "mp_shl: b>MP_MAXBIT");
  }
  EXPECT_EQ(mp_get_int(b), 77);  // the copy was made first
  mp_shr(a, MP_MAXBIT + 1, b);
  EXPECT_EQ(b.v.used, 0);
  // A value whose array has no headroom cannot take the carry digit.
  mp_int tight{};
  mp_init_size(tight, 32640);
  // Doubling a digit of 1 gives 2 and no carry, so the exception expected here depends on the full
  // length, not on a carry that really occurs.
  std::fill(tight.pdigits, tight.pdigits + 32640, 1u);
  tight.used = 32640;
  EXPECT_THROW(mp_shl(tight, 1, tight), MPXMaxDigits);
  EXPECT_EQ(tight.used, 32640);
  mp_clear(tight);
  Int x(1);
  // MP_MAXBIT itself passes the range check, so the failure is now the digit limit and the
  // exception type differs.
  EXPECT_THROW(mp_shl(x, MP_MAXBIT, b), MPXMaxDigits);
}

TEST(BitShift, DoubleAndHalveInPlace) {
  Int a(1 << 30);
  mp_shl1(a);
  EXPECT_EQ(mpt::digits_of(a), (std::vector<mp_digit>{0, 1}));
  Int m(-1);
  mp_shr1(m);
  EXPECT_EQ(m.v.used, 0);
  EXPECT_EQ(m.v.sign, 0);
  mp_int full{};
  mp_init_size(full, 32640);
  // With every bit set, doubling does carry out of the top digit. The lowest digit would become
  // 0x7FFFFFFE, so finding it unchanged shows that it was not shifted before the throw.
  std::fill(full.pdigits, full.pdigits + 32640, 0x7FFFFFFFu);
  full.used = 32640;
  EXPECT_THROW(mp_shl1(full), MPXMaxDigits);
  EXPECT_EQ(full.used, 32640);
  EXPECT_EQ(full.pdigits[0], 0x7FFFFFFFu);
  mp_clear(full);
}

TEST(BitShift, ModPowerOfTwo) {
  struct Case {
    const char* a;
    int32_t n;
    const char *trunc, *pos;
  };
  // The truncated remainder keeps the sign of a, and the positive one adds 2^n if that is
  // negative: -13 mod 8 gives -5, then 8 - 5 = 3. A zero remainder must stay 0 and not become 2^n,
  // as -2147483648 with n = 31 checks.
  const Case cases[] = {
      {"-13", 3, "-5", "3"},
      {"13", 0, "0", "0"},
      {"-13", 62, "-13", "4611686018427387891"},
      {"2147483655", 31, "7", "7"},  // 2^31 + 7
      {"-1", 40, "-1", "1099511627775"},
      {"-2147483648", 31, "0", "0"},
  };
  for (const auto& c : cases) {
    Int a, t, p;
    mpt::set_dec(a, c.a);
    mp_mod_2d(a, c.n, t);
    mp_mod_2d_pos(a, c.n, p);
    EXPECT_EQ(dec(t), c.trunc) << c.a << " mod 2^" << c.n;
    EXPECT_EQ(dec(p), c.pos) << c.a << " mod 2^" << c.n;
    EXPECT_MP_VALID(t.v);
    EXPECT_MP_VALID(p.v);
  }
}

TEST(DigitWindow, CutsAndClamps) {
  Int a;
  mpt::set_digits(a, {1, 0, 0, 4, 5}, true);
  struct Case {
    uint16_t first, last;
    std::vector<mp_digit> digits;
    uint16_t alloc;
  };
  // Both bounds are inclusive, and last is clamped to the top digit: 3..100 becomes 3..4. Zero
  // digits at the top are trimmed from used but still count in alloc, so 0..2 cuts {1, 0, 0} and
  // gives one digit with alloc 3. A start past the end or reversed bounds give an empty window
  // with alloc 0.
  const Case cases[] = {
      {0, 2, {1}, 3},       {1, 2, {}, 2},   {3, 100, {4, 5}, 2},
      {5, 9, {}, 0},        {3, 2, {}, 0},   {0, 4, {1, 0, 0, 4, 5}, 5},
  };
  for (const auto& c : cases) {
    mp_int w{};
    s_mp_digit_window(a, c.first, c.last, w);
    EXPECT_EQ(std::vector<mp_digit>(w.pdigits, w.pdigits + w.used), c.digits) << c.first << ".." << c.last;
    EXPECT_EQ(w.alloc, c.alloc) << c.first << ".." << c.last;
    // The source is negative, yet a window carries only magnitude.
    EXPECT_EQ(w.sign, 0);
    EXPECT_EQ(w.magic, MP_MAGIC);
  }
}

}  // namespace
