// Division by a digit, by a 16-bit word, and the remainder by a 32-bit
// integer: signs, powers of two, zero divisors, the error state, aliasing,
// and a differential test against GMP.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "mp_internal.h"
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

TEST(DivDigit, SignsAndSmallValues) {
  const struct {
    int32_t a;
    mp_digit b;
    int32_t q;
    mp_digit r;
  } cases[] = {
      {-7, 2, -3, 1},  {-7, 3, -2, 1},   {5, 7, 0, 5},        {0, 5, 0, 0},
      {-5, 7, 0, 5},   {7, 1, 7, 0},     {-7, 1, -7, 0},      {-8, 4, -2, 0},
      {100, 10, 10, 0}, {INT_MAX, INT_MAX, 1, 0}, {INT_MAX, 3, INT_MAX / 3, INT_MAX % 3},
  };
  for (const auto& c : cases) {
    Int a(c.a), q(999);
    mp_digit r = 12345;
    s_mp_div_d(a, c.b, &q.v, r);
    EXPECT_EQ(mp_get_int(q), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(r, c.r) << c.a << " / " << c.b;
    EXPECT_MP_VALID(q.v);  // a zero quotient is non-negative
  }
}

TEST(DivDigit, PowersOfTwoShiftAndMask) {
  // Three digits with bits set everywhere: the shift must carry bits across
  // digit borders and keep the sign.
  Int a, q;
  mpt::set_digits(a, {0x7FFFFFFF, 0x12345678, 0x5A5A5A5A}, true);
  Z za, zq;
  mpt::to_mpz(a, za);
  for (int k = 1; k <= 30; ++k) {
    mp_digit r = 0;
    s_mp_div_d(a, mp_digit{1} << k, &q.v, r);
    mpz_tdiv_q_2exp(zq, za, k);
    EXPECT_EQ(mpt::to_dec(q), mpt::to_dec(zq)) << "k=" << k;
    EXPECT_EQ(r, 0x7FFFFFFFu & ((mp_digit{1} << k) - 1)) << "k=" << k;
    EXPECT_MP_VALID(q.v);
  }
  // A word divisor of 2^15 returns the low 15 bits and shifts by 15.
  Int w, wq;
  mpt::set_digits(w, {0x00ABCDEF, 3});
  uint16_t r16 = 0;
  mp_div_w(w, 0x8000, &wq.v, r16);
  EXPECT_EQ(r16, 0x4DEF);
  Z zw, zwq;
  mpt::to_mpz(w, zw);
  mpz_tdiv_q_2exp(zwq, zw, 15);
  EXPECT_EQ(mpt::to_dec(wq), mpt::to_dec(zwq));
}

TEST(DivDigit, IsPow2Word) {
  const struct {
    uint16_t w;
    bool yes;
    int32_t k;
  } cases[] = {{0, false, -1}, {1, true, 0}, {2, true, 1}, {3, false, -1},
               {0x4000, true, 14}, {0x8000, true, 15}, {0xFFFF, false, -1}, {0x8001, false, -1}};
  for (const auto& c : cases) {
    int32_t k = -1;
    EXPECT_EQ(is_pow2_word(c.w, k), c.yes) << c.w;
    EXPECT_EQ(k, c.k) << c.w;  // not written when false
  }
}

TEST(DivDigit, ZeroDivisorRaisesAndChangesNothing) {
  for (int32_t av : {0, 5, -9}) {
    Int a(av), q(42);
    mp_digit r = 7;
    uint16_t r16 = 7;
    int32_t ri = 7;
    const struct {
      const char* msg;
      std::function<void()> call;
    } cases[] = {
        {"s_mp_div_d: b=0", [&] { s_mp_div_d(a, 0, &q.v, r); }},
        {"s_mp_div_d: b=0", [&] { mp_div_d(a, 0, &q.v, r); }},
        {"mp_div_w: b=0", [&] { mp_div_w(a, 0, &q.v, r16); }},
        {"mp_mod_int: b=0", [&] { mp_mod_int(a, 0, ri); }},
    };
    for (const auto& c : cases) {
      try {
        c.call();
        ADD_FAILURE() << "no exception: " << c.msg;
      } catch (const MPXRange& e) {
        EXPECT_STREQ(e.what(), c.msg);
      }
    }
    EXPECT_EQ(mp_get_int(q), 42);
    EXPECT_EQ(r, 7u);
    EXPECT_EQ(r16, 7);
    EXPECT_EQ(ri, 7);
  }
}

TEST(DivDigit, ErrorStateLeavesOutputsUnchanged) {
  Int a, q(42);
  mpt::set_digits(a, {1, 2, 3});
  mp_digit r = 7;
  uint16_t r16 = 7;
  int32_t ri = 7;
  set_mp_error(1);
  mp_div_d(a, 3, &q.v, r);
  mp_div_d(a, 0, &q.v, r);  // the checked entry does not reach the zero test
  mp_div_w(a, 3, &q.v, r16);
  mp_div_w(a, 0, &q.v, r16);
  mp_mod_int(a, 3, ri);
  mp_mod_int(a, 0, ri);
  // The unchecked core cannot make its temporary and stops before writing.
  s_mp_div_d(a, 3, &q.v, r);
  set_mp_error(MP_OKAY);
  EXPECT_EQ(mp_get_int(q), 42);
  EXPECT_EQ(q.v.used, 1);
  EXPECT_EQ(r, 7u);
  EXPECT_EQ(r16, 7);
  EXPECT_EQ(ri, 7);
}

TEST(DivDigit, QuotientAliasAndAbsentQuotient) {
  Int a, copy;
  mpt::set_digits(a, {0x11111111, 0x22222222, 0x33333333}, true);
  mp_copy(a, copy);
  Z za, zq;
  mpt::to_mpz(a, za);
  for (mp_digit b : {mp_digit{1}, mp_digit{8}, mp_digit{1000003}, MP_DIGIT_MASK}) {
    Int x(copy);
    mp_digit r_alias = 0, r_only = 0;
    s_mp_div_d(x, b, &x.v, r_alias);
    s_mp_div_d(copy, b, nullptr, r_only);
    mpz_tdiv_q_ui(zq, za, b);
    EXPECT_EQ(mpt::to_dec(x), mpt::to_dec(zq)) << "b=" << b;
    EXPECT_EQ(r_alias, r_only) << "b=" << b;
    EXPECT_EQ(r_only, mpz_tdiv_ui(za, b)) << "b=" << b;
    EXPECT_MP_VALID(x.v);

    if (b <= 0xFFFF) {
      Int y(copy);
      uint16_t r16 = 0;
      mp_div_w(y, static_cast<uint16_t>(b), &y.v, r16);
      EXPECT_EQ(mpt::to_dec(y), mpt::to_dec(zq)) << "b=" << b;
      EXPECT_EQ(r16, r_only) << "b=" << b;
    }
  }
  EXPECT_EQ(mpt::to_dec(a), mpt::to_dec(copy));  // operand untouched without alias
}

TEST(DivDigit, ModIntFloored) {
  const struct {
    int32_t a, b, r;
  } cases[] = {
      {-7, 3, 2},   {7, -3, -2},  {-7, -3, -1}, {-5, 4, 3},  {7, 3, 1},    {6, 3, 0},
      {-6, 3, 0},   {12345, 1, 0}, {-12345, -1, 0}, {0, 17, 0}, {0, -17, 0},
      {INT_MAX, INT_MIN, -1},  // (2^31 - 1) - 2^31
      {-5, INT_MIN, -5},       // -(|a| mod 2^31)
      {5, INT_MIN, 5 - 2147483647 - 1},
      {INT_MIN + 1, INT_MAX, 0}, {INT_MAX, 2, 1}, {-INT_MAX, 2, 1}, {-1, 1 << 30, (1 << 30) - 1},
  };
  for (const auto& c : cases) {
    Int a(c.a);
    int32_t r = 99;
    mp_mod_int(a, c.b, r);
    EXPECT_EQ(r, c.r) << c.a << " mod " << c.b;
  }
  // -2^31 as divisor on multi-digit values: a multiple of 2^31 gives 0.
  Int big;
  mpt::set_digits(big, {0, 5});
  int32_t r = 99;
  mp_mod_int(big, INT_MIN, r);
  EXPECT_EQ(r, 0);
  mpt::set_digits(big, {9, 5});
  mp_mod_int(big, INT_MIN, r);
  EXPECT_EQ(r, 9 - 2147483647 - 1);
  mpt::set_digits(big, {9, 5}, true);
  mp_mod_int(big, INT_MIN, r);
  EXPECT_EQ(r, -9);
}

// Random dividends of all shapes against GMP, with divisors that hit each path:
// 1, powers of two, small, 16-bit, near 2^31 and random.
TEST(DivDigit, MatchesGmp) {
  mpt::Rng rng(0x5eed0d1f);
  Int a, q;
  Z za, zq, zr;
  for (int iter = 0; iter < 3000; ++iter) {
    const size_t n = iter < 2800 ? rng.below(40) : 300 + rng.below(3000);
    rng.fill(a, n);
    mpt::to_mpz(a, za);
    mp_digit b;
    switch (rng.below(6)) {
      case 0: b = 1; break;
      case 1: b = mp_digit{1} << rng.below(31); break;
      case 2: b = 2 + rng.below(100); break;
      case 3: b = 1 + rng.below(0xFFFF); break;
      case 4: b = MP_DIGIT_MASK - rng.below(3); break;
      default: b = 1 + rng.below(MP_DIGIT_MASK); break;
    }
    const std::string what = "a=" + mpt::to_dec(a) + " b=" + std::to_string(b);

    // s_mp_div_d: truncated quotient, remainder of the magnitude.
    mp_digit r = 0;
    s_mp_div_d(a, b, &q.v, r);
    mpz_tdiv_qr_ui(zq, zr, za, b);
    ASSERT_EQ(mpt::to_dec(q), mpt::to_dec(zq)) << "s_mp_div_d " << what;
    ASSERT_EQ(r, mpz_get_ui(zr)) << "s_mp_div_d " << what;
    EXPECT_MP_VALID(q.v);

    if (b <= 0xFFFF) {
      uint16_t r16 = 0;
      mp_div_w(a, static_cast<uint16_t>(b), &q.v, r16);
      ASSERT_EQ(mpt::to_dec(q), mpt::to_dec(zq)) << "mp_div_w " << what;
      ASSERT_EQ(r16, mpz_get_ui(zr)) << "mp_div_w " << what;
      EXPECT_MP_VALID(q.v);
    }

    // mp_mod_int: floored, with either sign of the divisor, including -2^31.
    int64_t sb = rng.coin() ? -int64_t{b} : int64_t{b};
    if (rng.below(50) == 0) sb = INT_MIN;
    int32_t ri = 0;
    mp_mod_int(a, static_cast<int32_t>(sb), ri);
    Z zb;
    mpz_set_si(zb, static_cast<long>(sb));
    mpz_fdiv_r(zr, za, zb);
    ASSERT_EQ(ri, mpz_get_si(zr)) << "mp_mod_int " << what << " sb=" << sb;
  }
}

}  // namespace

namespace {

// Divisors of one and two digits that sit at the edges of the word steps:
// tiny, 2^31 - 1, 2^31 and 2^32 - 1 (one pair), top digit 1 and 2^31 - 1 with
// low digits 0, 1 and 2^31 - 1, even ones with a small and a large power of
// two, and 2^62 - 1.
const uint64_t kWordDivisors[] = {
    2,
    3,
    10,
    (uint64_t{1} << 31) - 1,
    uint64_t{1} << 31,
    (uint64_t{1} << 32) - 1,
    (uint64_t{1} << 31) + 1,
    (uint64_t{1} << 32) + 1,
    (uint64_t{1} << 31) + ((uint64_t{1} << 31) - 1),
    (((uint64_t{1} << 31) - 1) << 31),
    (((uint64_t{1} << 31) - 1) << 31) + 1,
    (((uint64_t{1} << 31) - 1) << 31) + ((uint64_t{1} << 31) - 1),
    uint64_t{3} << 20,
    uint64_t{12345} << 40,
    uint64_t{0x5555555} << 33,
    (uint64_t{1} << 62) - 1,
    0x2DEADBEEF1234567,
};

}  // namespace

// s_mp_divrem_word against GMP at every length up to past the point where the
// quotient is found as an exact division in several blocks, whose edges move
// with the length; random dividends, all ones, and exact multiples (a zero
// remainder), out of place and in place.
TEST(DivDigit, WordDivisionAtEveryLength) {
  mpt::Rng rng(0xd1u);
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 140; ++n) lengths.push_back(n);
  for (size_t n : {191, 192, 193, 255, 256, 257, 399, 400, 401, 402, 1299, 1300, 1301, 4097}) lengths.push_back(n);
  for (uint64_t b : kWordDivisors) {
    Z zb;
    mpz_set_ui(zb, b);
    for (size_t n : lengths) {
      for (int kind = 0; kind < 3; ++kind) {
        std::vector<mp_digit> a = rng.digits(n);
        if (kind == 1) a.assign(n, MP_DIGIT_MASK);
        Z za, zq, zr;
        mpz_import(za, n, -1, sizeof(mp_digit), 0, 1, a.data());
        if (kind == 2) {
          // The largest multiple of b that fits n digits.
          mpz_tdiv_q(zq, za, zb);
          mpz_mul(za, zq, zb);
          std::fill(a.begin(), a.end(), 0);
          size_t count = 0;
          mpz_export(a.data(), &count, -1, sizeof(mp_digit), 0, 1, za);
        }
        mpz_tdiv_qr(zq, zr, za, zb);
        std::vector<mp_digit> want(n + 1, 0);
        size_t count = 0;
        mpz_export(want.data(), &count, -1, sizeof(mp_digit), 0, 1, zq);
        want.resize(n);
        const std::string what = "b=" + std::to_string(b) + " n=" + std::to_string(n) + " kind=" + std::to_string(kind);
        std::vector<mp_digit> q(n + 1, 0x7EADBEEF);
        const uint64_t r = s_mp_divrem_word(a.data(), static_cast<uint32_t>(n), b, q.data());
        ASSERT_EQ(r, mpz_get_ui(zr)) << what;
        ASSERT_EQ(std::vector<mp_digit>(q.begin(), q.begin() + n), want) << what;
        ASSERT_EQ(q[n], 0x7EADBEEFu) << what << " wrote past the quotient";
        ASSERT_EQ(s_mp_mod_word(a.data(), static_cast<uint32_t>(n), b), r) << what;
        const uint64_t r2 = s_mp_divrem_word(a.data(), static_cast<uint32_t>(n), b, a.data());
        ASSERT_EQ(r2, r) << what << " in place";
        ASSERT_EQ(a, want) << what << " in place";
      }
    }
  }
}
