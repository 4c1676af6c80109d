// Products: signs and zeros, the choice of method by length, every method
// against GMP, aliasing of result and operands, the truncated schoolbook
// product, products by a digit and a 32-bit integer, the digit limit, the
// error state, allocation failures, and a differential run against GMP.
#include <climits>
#include <functional>

#include "cutoff_guard.h"
#include "mul_engine.h"
#include "mul_method_counts.h"
#include "mul_test_util.h"

namespace {

using mpt::Int;
using mpt::Z;
using mult::same;

// z := the product of the operands by GMP.
void gmp_mul(const mp_int& a, const mp_int& b, mpz_ptr z) {
  Z za, zb;
  mpt::to_mpz(a, za);
  mpt::to_mpz(b, zb);
  mpz_mul(z, za, zb);
}

std::string operands(const mp_int& a, const mp_int& b) {
  return " a=" + mult::describe(a) + " b=" + mult::describe(b);
}

TEST(Mul, SignsAndZeros) {
  const struct {
    const char *a, *b, *product;
  } cases[] = {
      {"0", "-5", "0"},
      {"-5", "0", "0"},
      {"-3", "-4", "12"},
      {"-3", "4", "-12"},
      {"3", "-4", "-12"},
      {"2147483647", "2147483647", "4611686014132420609"},
      {"-2147483648", "2147483648", "-4611686018427387904"},
      // A zero times a long negative value: a non-negative zero.
      {"0", "-123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
            "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "0"},
      {"-99999999999999999999999999999999999999", "-99999999999999999999999999999999999999",
       "9999999999999999999999999999999999999800000000000000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    Int a, b, p;
    mpt::set_dec(a, c.a);
    mpt::set_dec(b, c.b);
    mp_mul(a, b, p);
    EXPECT_EQ(mpt::to_dec(p), c.product) << c.a << " * " << c.b;
    EXPECT_MP_VALID(p);
  }
}

// The engine's method counters show the method chosen at the top level and
// how many times each one ran below it. Operands with no zero digit keep the
// halves and thirds at their full lengths, so the counts are exact.
TEST(Mul, MethodChosenByLength) {
  const struct {
    size_t na, nb;
    const char* method;
    uint64_t schoolbook, karatsuba, toom3, sliced;
  } cases[] = {
      {15, 15, "schoolbook", 1, 0, 0, 0},
      {15, 40, "schoolbook (short one below the cutoff)", 1, 0, 0, 0},
      {2, 20, "schoolbook", 1, 0, 0, 0},
      {1, 20, "mp_mul_d", 0, 0, 0, 0},
      {20, 1, "mp_mul_d", 0, 0, 0, 0},
      {16, 16, "Karatsuba over three schoolbook products", 3, 1, 0, 0},
      {16, 31, "Karatsuba (balanced); its 16x17 middle and 16x16 low products Karatsuba again", 6, 3, 0, 0},
      {16, 32, "sliced into two 16-digit Karatsuba pieces", 6, 2, 0, 1},
      {32, 32, "Toom-3 over five schoolbook products", 5, 0, 1, 0},
      {32, 63, "Toom-3 in thirds of 21 digits: four Karatsuba products, the top one empty", 12, 4, 1, 0},
      {64, 32, "sliced into two Toom-3 pieces", 10, 0, 2, 1},
  };
  for (const auto& c : cases) {
    Int a, b, p;
    std::vector<mp_digit> da(c.na), db(c.nb);
    for (size_t i = 0; i < c.na; ++i) da[i] = MP_DIGIT_MASK - static_cast<mp_digit>(i);
    for (size_t i = 0; i < c.nb; ++i) db[i] = MP_DIGIT_MASK - static_cast<mp_digit>(3 * i);
    mpt::set_digits(a, da);
    mpt::set_digits(b, db, true);
    mp_mul_methods() = mp_mul_method_counts{};
    mp_mul(a, b, p);
    const mp_mul_method_counts n = mp_mul_methods();
    const std::string what = std::to_string(c.na) + "x" + std::to_string(c.nb) + " " + c.method;
    EXPECT_EQ(n.schoolbook, c.schoolbook) << what;
    EXPECT_EQ(n.karatsuba, c.karatsuba) << what;
    EXPECT_EQ(n.toom3, c.toom3) << what;
    EXPECT_EQ(n.sliced, c.sliced) << what;
    EXPECT_EQ(n.sqr_schoolbook + n.sqr_karatsuba + n.sqr_toom3, 0u) << what;
    Z want;
    gmp_mul(a, b, want);
    EXPECT_TRUE(same(p, want, [&] { return what; }));
  }
}

// Each core on its own, on shapes the dispatcher would not give it: empty and
// one-digit operands, very unequal lengths, empty upper halves and thirds.
// The cores return the product of the magnitudes.
TEST(Mul, EveryCoreMatchesGmp) {
  using Core = std::function<void(const mp_int&, const mp_int&, mp_int&)>;
  const struct {
    const char* name;
    Core f;
  } cores[] = {
      {"s_mp_mul_digs",
       [](const mp_int& a, const mp_int& b, mp_int& c) {
         s_mp_mul_digs(a, b, c, static_cast<uint16_t>(a.used + b.used + 1));
       }},
      {"s_mp_karatsuba_mul", s_mp_karatsuba_mul},
      {"s_mp_toom3_mul", s_mp_toom3_mul},
  };
  const size_t shapes[][2] = {{0, 0}, {0, 5},   {5, 0},   {1, 1},  {1, 40},   {40, 1},  {2, 3},
                              {3, 70}, {70, 3}, {16, 16}, {17, 33}, {32, 32}, {33, 100}, {64, 65},
                              {100, 7}, {150, 149}};
  mpt::Rng rng(11);
  for (const auto& core : cores) {
    for (const auto& s : shapes) {
      Int a, b, c;
      rng.fill(a, s[0]);
      rng.fill(b, s[1]);
      Z want;
      gmp_mul(a, b, want);
      mpz_abs(want, want);
      core.f(a, b, c);
      EXPECT_TRUE(same(c, want, [&] { return std::string(core.name) + operands(a, b); }));
    }
  }
}

// c = a·b into a, into b, and a·a into a, for every method.
TEST(Mul, ResultMayBeEitherOperand) {
  const size_t shapes[][2] = {{5, 7},    {1, 20},  {20, 1},   {16, 20},  {20, 16},
                              {16, 40},  {40, 16}, {35, 35},  {100, 60}, {60, 100},
                              {200, 500}, {500, 200}, {90, 1000}};
  mpt::Rng rng(17);
  for (const auto& s : shapes) {
    Int a, b;
    rng.fill(a, s[0]);
    rng.fill(b, s[1]);
    Z want, square;
    gmp_mul(a, b, want);
    gmp_mul(a, a, square);
    const std::string shape = std::to_string(s[0]) + "x" + std::to_string(s[1]);

    Int into_a(a);
    mp_mul(into_a, b, into_a);
    EXPECT_TRUE(same(into_a, want, [&] { return "into a " + shape; }));
    Int into_b(b);
    mp_mul(a, into_b, into_b);
    EXPECT_TRUE(same(into_b, want, [&] { return "into b " + shape; }));
    Int both(a);
    mp_mul(both, both, both);
    EXPECT_TRUE(same(both, square, [&] { return "a*a into a " + shape; }));
  }
}

// The short products and squares are stored straight into the result when
// its array has room (up to four digits each as whole words), otherwise
// formed in locals first: every sign pair, into a fresh result, one with a
// small array, one that held a longer value (whose digits must be cleared),
// and into either operand.
TEST(Mul, ShortOperandsEveryDestination) {
  mpt::Rng rng(23);
  const size_t lengths[] = {1, 2, 3, 4, 5, 8, 15, 16, 17, 32};
  for (const size_t na : lengths)
    for (const size_t nb : lengths)
      for (int signs = 0; signs < 4; ++signs)
        for (int dest = 0; dest < 5; ++dest) {
          Int a, b, c;
          rng.fill(a, na, false);
          rng.fill(b, nb, false);
          if ((signs & 1) != 0) mp_chs_inplace(a);
          if ((signs & 2) != 0) mp_chs_inplace(b);
          const bool square = na == nb && signs == 3;  // a² instead, of a negative a
          Z want;
          gmp_mul(a, square ? a : b, want);
          if (dest == 1) {
            mp_clear(c.v);
            mp_init_size(c.v, 2);
          }
          if (dest == 2) rng.fill(c, 80);
          mp_int& r = dest == 3 ? a.v : dest == 4 ? b.v : c.v;
          const std::string what = std::to_string(na) + "x" + std::to_string(nb) + " signs=" +
                                   std::to_string(signs) + " dest=" + std::to_string(dest) + (square ? " square" : "");
          if (square)
            mp_sqr(a, r);
          else
            mp_mul(a, b, r);
          EXPECT_TRUE(same(r, want, [&] { return what; }));
        }
}

// The low digs digits of the product of the magnitudes; the upper rows and
// the digits above digs are never formed.
TEST(Mul, SchoolbookKeepsLowDigits) {
  mpt::Rng rng(23);
  Int a, b;
  rng.fill(a, 9);
  rng.fill(b, 12);
  Z full;
  gmp_mul(a, b, full);
  mpz_abs(full, full);
  for (uint16_t digs : {0, 1, 2, 8, 9, 12, 13, 20, 21, 22, 30}) {
    Int c(77);
    s_mp_mul_digs(a, b, c, digs);
    Z want;
    mpz_tdiv_r_2exp(want, full, 31u * digs);
    EXPECT_TRUE(same(c, want, [&] { return "digs=" + std::to_string(digs); }));
  }
  // All-ones digits: the longest carry chains, cut in the middle of one.
  mpt::set_digits(a, std::vector<mp_digit>(10, MP_DIGIT_MASK));
  for (uint16_t digs : {5, 10, 11, 19, 20}) {
    Int c;
    s_mp_mul_digs(a, a, c, digs);
    Z za, want;
    mpt::to_mpz(a, za);
    mpz_mul(want, za, za);
    mpz_tdiv_r_2exp(want, want, 31u * digs);
    EXPECT_TRUE(same(c, want, [&] { return "all ones, digs=" + std::to_string(digs); }));
  }
}

// The schoolbook kernel sums its columns in blocks (of 32 columns, 16 with
// AVX2, four rows at a time) and turns each block's lanes into digits with the
// carries of the block before. Shapes on both sides of every such edge: row
// counts around multiples of four and of the block width, products whose
// length ends inside a block, the longest operand the column kernel takes
// (2048 digits) and one more; random, all-ones and run-of-bits digits, full
// and truncated to a digit count inside a block.
TEST(MulKernel, ColumnBlocksMatchGmp) {
  const size_t shapes[][2] = {{1, 1},   {1, 33},   {2, 2},     {3, 5},     {4, 4},     {5, 5},    {7, 9},
                              {8, 31},  {15, 17},  {16, 16},   {17, 47},   {31, 31},   {32, 32},  {33, 33},
                              {35, 36}, {63, 65},  {64, 64},   {100, 101}, {127, 200}, {255, 256}, {300, 1500},
                              {5, 2048}, {40, 2048}, {2048, 2048}, {7, 2049}, {33, 2100}};
  mpt::Rng rng(2026);
  for (const auto& s : shapes) {
    for (int rep = 0; rep < 3; ++rep) {
      Int a, b;
      rng.fill(a, s[0]);
      rng.fill(b, s[1]);
      Z full;
      gmp_mul(a, b, full);
      mpz_abs(full, full);
      const uint32_t len = static_cast<uint32_t>(s[0] + s[1]);
      for (uint32_t digs : {len + 1, len, len - 1, (len + 1) / 2, 33u, 17u, 1u}) {
        if (digs == 0 || digs > len + 1) continue;
        Int c(5);
        s_mp_mul_digs(a, b, c, static_cast<uint16_t>(digs));
        Z want;
        mpz_tdiv_r_2exp(want, full, 31u * digs);
        EXPECT_TRUE(same(c, want, [&] {
          return std::to_string(s[0]) + "x" + std::to_string(s[1]) + " digs=" + std::to_string(digs) + operands(a, b);
        }));
      }
    }
  }
}

TEST(MulDigit, Table) {
  const std::string ones20 = [] {
    Int x;
    mpt::set_digits(x, std::vector<mp_digit>(20, MP_DIGIT_MASK));
    return mpt::to_dec(x);
  }();
  const struct {
    std::string a;
    mp_digit d;
  } cases[] = {
      {"0", 5},
      {"12345", 0},
      {"-12345", 1},        // a copy, sign kept
      {"-12345", 0},        // zero, non-negative
      {"-7", 3},
      {"2147483647", 2147483647},
      {"-" + ones20, 2147483647},  // the top carry is a full digit
      {ones20, 2},
      {"4611686018427387904", 2},  // 2^62: three digits
  };
  for (const auto& c : cases) {
    Int a, p, in_place;
    mpt::set_dec(a, c.a.c_str());
    Z za, want;
    mpt::to_mpz(a, za);
    mpz_mul_ui(want, za, c.d);
    mp_mul_d(a, c.d, p);
    EXPECT_TRUE(same(p, want, [&] { return c.a + " * " + std::to_string(c.d); }));
    mp_copy(a, in_place);
    mp_mul_d(in_place, c.d, in_place);
    EXPECT_TRUE(same(in_place, want, [&] { return "in place " + c.a + " * " + std::to_string(c.d); }));
  }
  // A destination that held more digits keeps none of them.
  Int a(3), p;
  mpt::set_digits(p, std::vector<mp_digit>(30, 9));
  mp_mul_d(a, 5, p);
  EXPECT_EQ(mp_get_int(p), 15);
  EXPECT_MP_VALID(p);
  // Bit 31 of the digit is not part of it: the result stays a valid record.
  mp_mul_d(a, 0x80000005u, p);
  EXPECT_EQ(mp_get_int(p), 15);
  EXPECT_MP_VALID(p);
}

TEST(MulInt, SignsAndTheMostNegativeValue) {
  mpt::Rng rng(29);
  Int big;
  rng.fill(big, 25);
  const std::string big_dec = mpt::to_dec(big);
  for (const std::string& a : {std::string("0"), std::string("7"), std::string("-7"), big_dec, "-" + big_dec}) {
    for (int32_t n : {0, 1, -1, 5, -5, INT32_MAX, -INT32_MAX, INT32_MIN}) {
      Int x, p, t;
      mpt::set_dec(x, a.c_str());
      Z zx, want;
      mpt::to_mpz(x, zx);
      mpz_mul_si(want, zx, n);
      auto what = [&] { return "mul_int " + a.substr(0, 30) + " * " + std::to_string(n); };
      mp_mul_int(x, n, p);
      EXPECT_TRUE(same(p, want, what));
      // The variant with the caller's temporary, and in place.
      Int scratch(99);
      Int y(x);
      mp_mul_int_tmp(y, n, y, scratch);
      EXPECT_TRUE(same(y, want, what));
      EXPECT_EQ(mp_get_int(scratch) == 99 && scratch.v.used == 1, n != INT32_MIN) << what();
      if (n == INT32_MIN) {
        EXPECT_EQ(mpt::to_dec(scratch), "-2147483648");
        Int m(INT32_MIN);
        mp_mul(x, m, t);
        EXPECT_EQ(mp_cmp(t, p), 0) << what();
      }
    }
  }
}

// The schoolbook path asks for a.used + b.used + 1 digits, one more than the
// product can have, so it refuses a digit count that would still fit; the
// recursive methods refuse when they pre-grow the result.
TEST(Mul, DigitLimit) {
  mpt::Rng rng(31);
  Int a, b;
  rng.fill(a, 15);
  rng.fill(b, 32625);
  const std::string da = mpt::to_dec(a), db = mpt::to_dec(b);
  for (int into : {0, 1, 2}) {
    Int c;
    mp_int& dst = into == 1 ? a.v : into == 2 ? b.v : c.v;
    try {
      mp_mul(a, b, dst);
      ADD_FAILURE() << "15 + 32625 digits: no exception";
    } catch (const MPXMaxDigits& e) {
      EXPECT_STREQ(e.what(), "mp_init_size");
    }
    EXPECT_EQ(mpt::to_dec(a), da);
    EXPECT_EQ(mpt::to_dec(b), db);
    EXPECT_MP_VALID(a);
    EXPECT_MP_VALID(b);
  }
  // One digit less fits.
  mp_rshd(b, 1);
  Int p;
  mp_mul(a, b, p);
  Z want;
  gmp_mul(a, b, want);
  EXPECT_TRUE(same(p, want, [] { return "15 x 32624"; }));

  // Toom-3 on two halves of the limit, and one digit more.
  Int x, y, q;
  rng.fill(x, 16320);
  rng.fill(y, 16320);
  mp_mul(x, y, q);
  gmp_mul(x, y, want);
  EXPECT_TRUE(same(q, want, [] { return "16320 x 16320"; }));
  mp_lshd(y, 1);
  Int r;  // q would already have room: its growth leaves headroom
  try {
    mp_mul(x, y, r);
    ADD_FAILURE() << "16320 x 16321: no exception";
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
}

TEST(Mul, ErrorStateChangesNothing) {
  mpt::Rng rng(37);
  const size_t shapes[][2] = {{1, 5}, {5, 7}, {16, 20}, {40, 40}, {16, 50}};
  for (const auto& s : shapes) {
    Int a, b, c(-42), tmp(99);
    rng.fill(a, s[0]);
    rng.fill(b, s[1]);
    Int a0(a), b0(b);
    set_mp_error(1);
    mp_mul(a, b, c);
    mp_mul(a, b, a);
    mp_mul_d(a, 3, c);
    mp_mul_int(a, -3, c);
    mp_mul_int(a, INT32_MIN, c);
    mp_mul_int_tmp(a, INT32_MIN, c, tmp);
    s_mp_mul_digs(a, b, c, 5);
    s_mp_karatsuba_mul(a, b, c);
    s_mp_toom3_mul(a, b, c);
    set_mp_error(MP_OKAY);
    EXPECT_EQ(mp_get_int(c), -42);
    EXPECT_EQ(c.v.used, 1);
    EXPECT_EQ(mp_get_int(tmp), 99);
    EXPECT_EQ(mp_cmp(a, a0), 0);
    EXPECT_EQ(mp_cmp(b, b0), 0);
  }
}

// Every allocation of a product made to fail in turn: the failure comes out
// as MPXMemory, no digit array is leaked, the operands are unchanged and the
// result stays a record that can be released.
TEST(Mul, FailedAllocationLeaksNothing) {
  const size_t shapes[][2] = {{1, 1}, {2, 3}, {8, 8}, {10, 12}, {16, 24}, {40, 45}, {16, 70}};
  mpt::Rng rng(41);
  for (const auto& s : shapes) {
    Int a, b;
    rng.fill(a, s[0]);
    rng.fill(b, s[1]);
    Int a0(a), b0(b);
    Z want;
    gmp_mul(a, b, want);
    ASSERT_NO_FATAL_FAILURE(mult::fail_each_allocation_in_turn(
        std::to_string(s[0]) + "x" + std::to_string(s[1]), want, [&](mp_int& c) { mp_mul(a, b, c); },
        [&](const std::string& what) {
          EXPECT_EQ(mp_cmp(a, a0), 0) << what;
          EXPECT_EQ(mp_cmp(b, b0), 0) << what;
        }));
  }
}

// ---- Differential run against GMP ------------------------------------------------

// One product of random operands of the given lengths, with random signs and
// a random choice of result: separate, into a, into b, or a·a into a.
::testing::AssertionResult check_product(mpt::Rng& rng, size_t na, size_t nb, int iter) {
  Int a, b, c;
  rng.fill(a, na);
  rng.fill(b, nb);
  const int alias = static_cast<int>(rng.below(4));
  const mp_int& y = alias == 3 ? a.v : b.v;
  Z want;
  gmp_mul(a, y, want);
  const std::string ops = operands(a, y);
  mp_int& dst = alias == 1 || alias == 3 ? a.v : alias == 2 ? b.v : c.v;
  mp_mul(a, y, dst);
  return same(dst, want, [&] {
    return "mp_mul #" + std::to_string(iter) + " " + std::to_string(na) + "x" + std::to_string(nb) +
           " alias=" + std::to_string(alias) + ops;
  });
}

TEST(MulDiff, AroundEveryCutoff) {
  mpt::Rng rng(20261216);
  int iter = 0;
  // Shorter lengths on both sides of the Karatsuba and Toom-3 cutoffs; longer
  // lengths on both sides of the slicing boundary at twice the shorter one.
  for (size_t mn : {1, 2, 3, 14, 15, 16, 17, 30, 31, 32, 33, 47, 63, 64, 65}) {
    for (size_t mx : {mn, mn + 1, 2 * mn - 1, 2 * mn, 2 * mn + 1, 3 * mn - 1, 3 * mn, 3 * mn + 1,
                      mn + rng.below(static_cast<uint32_t>(5 * mn))}) {
      for (int rep = 0; rep < 2; ++rep) {
        ASSERT_TRUE(check_product(rng, mn, mx, iter++));
        ASSERT_TRUE(check_product(rng, mx, mn, iter++));
      }
    }
  }
}

// Every pair of lengths up to a few digits past the short products, which are
// formed in 62-bit words instead of by the vector kernels (up to 32 digits;
// near balance in columns of fixed length, otherwise of varying length), both
// ways round; at the start-up cutoffs, where the products from 16 digits on
// are Karatsuba's, and at the tuned ones, where they are all schoolbook.
TEST(MulDiff, ShortOperands) {
  mpt::Rng rng(20261218);
  int iter = 0;
  for (const bool tuned : {false, true}) {
    const mpt::cutoff_guard saved;
    if (tuned) mp_set_tuned_cutoffs();
    for (size_t na = 1; na <= 34; ++na)
      for (size_t nb = 1; nb <= 34; ++nb)
        for (int rep = 0; rep < 2; ++rep) ASSERT_TRUE(check_product(rng, na, nb, iter++));
  }
}

// Operands whose digits are all 2^31 − 1 give the largest column sums and the
// longest carries: (2^j − 1)(2^k − 1) = 2^(j+k) − 2^j − 2^k + 1.
TEST(MulDiff, AllOnesDigits) {
  const size_t shapes[][2] = {{1, 1},  {2, 2},   {1, 8},    {8, 8},     {8, 9},     {9, 9},   {15, 16},
                              {16, 16}, {31, 33}, {32, 32},  {16, 64},   {64, 64},   {100, 7}, {300, 300},
                              {3, 32},  {7, 31},  {31, 31},  {32, 33},   {1, 32},    {17, 32},
                              {240, 700}, {800, 800}, {1000, 3000}, {2100, 2100}};
  for (const auto& s : shapes) {
    Int a, b, c;
    mpt::set_digits(a, std::vector<mp_digit>(s[0], MP_DIGIT_MASK), false);
    mpt::set_digits(b, std::vector<mp_digit>(s[1], MP_DIGIT_MASK), true);
    Z want;
    gmp_mul(a, b, want);
    mp_mul(a, b, c);
    EXPECT_TRUE(same(c, want, [&] { return "all ones" + operands(a, b); }));
  }
}

// Long runs of zero digits inside the operands: whole 62-bit words, whole
// blocks of 32 digits and whole halves of zeros in the short products, the
// squares by halves and the products of blocks, at the start-up and the
// tuned cutoffs (the suites also run without vector units).
TEST(MulDiff, ZeroRunsInside) {
  mpt::Rng rng(20261220);
  const size_t lengths[] = {2, 3, 5, 9, 17, 32, 33, 40, 64, 65, 100, 130};
  for (const bool tuned : {false, true}) {
    const mpt::cutoff_guard saved;
    if (tuned) mp_set_tuned_cutoffs();
    for (const size_t na : lengths) {
      for (const size_t nb : lengths) {
        // a: top and bottom digits set, zeros between; b: random with its
        // middle third zero.
        std::vector<mp_digit> da(na, 0), db = rng.digits(nb);
        da.front() = static_cast<mp_digit>(1 + rng.below(1000));
        da.back() = MP_DIGIT_MASK;
        for (size_t i = nb / 3; i < 2 * nb / 3; ++i) db[i] = 0;
        db.back() |= 1;
        Int a, b, c;
        mpt::set_digits(a, da, rng.coin());
        mpt::set_digits(b, db, rng.coin());
        Z want;
        gmp_mul(a, b, want);
        mp_mul(a, b, c);
        ASSERT_TRUE(same(c, want, [&] { return "zero runs" + operands(a, b) + (tuned ? " tuned" : ""); }));
        gmp_mul(b, b, want);
        mp_sqr(b, c);
        ASSERT_TRUE(same(c, want, [&] { return "zero runs, square of" + operands(b, b) + (tuned ? " tuned" : ""); }));
      }
    }
  }
}

// Toom-4, unused at start-up, at low cutoffs so that it meets short pieces,
// empty top quarters and every method below it; and on its own at the top
// level on shapes the choice would not give it. Products and squares.
TEST(MulDiff, Toom4AgainstGmp) {
  mpt::Rng rng(20261219);
  int iter = 0;
  for (const uint16_t cut : {uint16_t{40}, uint16_t{100}}) {
    const mpt::cutoff_guard saved;
    mp_toom4_mul_cutoff = cut;
    mp_toom4_sqr_cutoff = cut;
    for (size_t mn : {size_t{cut} - 1, size_t{cut}, size_t{cut} + 1, size_t{cut} + 3, 4 * size_t{cut} + 2, size_t{700}}) {
      for (size_t mx : {mn, mn + 1, mn + 3, 2 * mn - 1, 2 * mn + 5}) {
        ASSERT_TRUE(check_product(rng, mn, mx, iter++));
        ASSERT_TRUE(check_product(rng, mx, mn, iter++));
      }
      Int a, b;
      rng.fill(a, mn);
      Z want;
      gmp_mul(a, a, want);
      mp_sqr(a, b);
      EXPECT_TRUE(same(b, want, [&] { return "mp_sqr of " + std::to_string(mn) + " digits, Toom-4 from " + std::to_string(cut); }));
    }
  }
  const size_t shapes[][2] = {{1, 1}, {2, 9}, {5, 5}, {9, 30}, {13, 13}, {30, 9}, {64, 64}, {97, 130}, {130, 97}, {400, 401}};
  for (const auto& sh : shapes) {
    for (int rep = 0; rep < 3; ++rep) {
      Int a, b, c;
      rng.fill(a, sh[0]);
      rng.fill(b, sh[1]);
      Z want;
      gmp_mul(a, b, want);
      mpz_abs(want, want);
      s_mp_mul_recursive(a, b, c, mp_internal::mul::method::toom4);
      EXPECT_TRUE(same(c, want, [&] { return "Toom-4 at the top" + operands(a, b); }));
      Z sq;
      gmp_mul(a, a, sq);
      s_mp_sqr_by(a, c, mp_internal::mul::method::toom4);
      EXPECT_TRUE(same(c, sq, [&] { return "Toom-4 square at the top of " + mult::describe(a); }));
    }
  }
}

// All-ones operands through Toom-4: the largest values at every point.
TEST(MulDiff, Toom4AllOnes) {
  for (size_t n : {40, 41, 43, 160, 161, 1000}) {
    Int a, b, c;
    mpt::set_digits(a, std::vector<mp_digit>(n, MP_DIGIT_MASK), false);
    mpt::set_digits(b, std::vector<mp_digit>(n + n / 3, MP_DIGIT_MASK), true);
    Z want, sq;
    gmp_mul(a, b, want);
    mpz_abs(want, want);
    s_mp_mul_recursive(a, b, c, mp_internal::mul::method::toom4);
    EXPECT_TRUE(same(c, want, [&] { return "all ones, Toom-4" + operands(a, b); }));
    gmp_mul(a, a, sq);
    s_mp_sqr_by(a, c, mp_internal::mul::method::toom4);
    EXPECT_TRUE(same(c, sq, [&] { return "all ones, Toom-4 square of " + std::to_string(n); }));
  }
}

// The same shapes around the tuned cutoffs, where each method meets much
// longer operands than at the start-up values; the start-up values are put
// back afterwards, also when an assertion fails.
TEST(MulDiff, AroundTheTunedCutoffs) {
  const mpt::cutoff_guard saved;
  mp_set_tuned_cutoffs();
  const size_t k = mp_mul_cutoff, t = mp_toom3_mul_cutoff, t4 = mp_toom4_mul_cutoff;
  mpt::Rng rng(20261217);
  int iter = 0;
  for (size_t mn : {k - 1, k, k + 1, t - 1, t, t + 1, t4 - 1, t4, t4 + 1, size_t{53}, size_t{131}, size_t{162}}) {
    for (size_t mx : {mn, mn + 1, 2 * mn - 1, 2 * mn, 3 * mn + 1, size_t{1326}}) {
      if (mx < mn) continue;
      ASSERT_TRUE(check_product(rng, mn, mx, iter++));
      ASSERT_TRUE(check_product(rng, mx, mn, iter++));
    }
  }
  for (size_t n : {size_t{mp_sqr_cutoff} - 1, size_t{mp_sqr_cutoff}, size_t{mp_toom3_sqr_cutoff} - 1,
                   size_t{mp_toom3_sqr_cutoff}, 2 * size_t{mp_toom3_sqr_cutoff} + 5, size_t{mp_toom4_sqr_cutoff} - 1,
                   size_t{mp_toom4_sqr_cutoff}, 4 * size_t{mp_toom4_sqr_cutoff} + 3}) {
    Int a, b;
    rng.fill(a, n);
    Z want;
    gmp_mul(a, a, want);
    mp_sqr(a, b);
    EXPECT_TRUE(same(b, want, [&] { return "mp_sqr of " + std::to_string(n) + " digits at the tuned cutoffs"; }));
  }
}

TEST(MulDiff, LargeBalancedAndUnbalanced) {
  mpt::Rng rng(99);
  for (int iter = 0; iter < 60; ++iter) {
    size_t na = 1 + rng.below(6000), nb;
    switch (iter % 3) {
      case 0:  // balanced
        nb = na - rng.below(static_cast<uint32_t>(na / 2 + 1));
        break;
      case 1:  // very unequal
        nb = 16 + rng.below(200);
        break;
      default:  // anything
        nb = 1 + rng.below(6000);
    }
    ASSERT_TRUE(check_product(rng, na, nb, iter));
  }
}

TEST(MulDiff, DigitAndIntegerFactors) {
  mpt::Rng rng(101);
  for (int iter = 0; iter < 3000; ++iter) {
    Int a, c;
    rng.fill(a, rng.below(4) == 0 ? rng.below(3) : rng.below(300));
    int32_t n;
    switch (rng.below(4)) {
      case 0:
        n = static_cast<int32_t>(rng.below(3)) - 1;
        break;
      case 1:
        n = rng.coin() ? INT32_MIN : INT32_MAX;
        break;
      default:
        n = static_cast<int32_t>(rng.next());
    }
    Z za, want;
    mpt::to_mpz(a, za);
    const bool in_place = rng.coin();
    mp_int& dst = in_place ? a.v : c.v;
    if (n >= 0 && rng.coin()) {
      mpz_mul_ui(want, za, static_cast<unsigned long>(n));
      mp_mul_d(a, static_cast<mp_digit>(n), dst);
      ASSERT_TRUE(same(dst, want, [&] {
        return "mp_mul_d #" + std::to_string(iter) + " a=" + mult::describe(za) + " d=" + std::to_string(n) +
               (in_place ? " in place" : "");
      }));
    } else {
      mpz_mul_si(want, za, n);
      mp_mul_int(a, n, dst);
      ASSERT_TRUE(same(dst, want, [&] {
        return "mp_mul_int #" + std::to_string(iter) + " a=" + mult::describe(za) + " n=" + std::to_string(n) +
               (in_place ? " in place" : "");
      }));
    }
  }
}

}  // namespace
