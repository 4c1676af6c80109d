// Squares: signs and zero, the choice of method by length, every method
// against GMP and against the general product, squaring in place, all-ones
// digits, the digit limit, the error state, allocation failures, and a
// differential run against GMP.
#include <functional>

#include "mul_method_counts.h"
#include "mul_test_util.h"

namespace {

using mpt::Int;
using mpt::Z;
using mult::same;

void gmp_sqr(const mp_int& a, mpz_ptr z) {
  Z za;
  mpt::to_mpz(a, za);
  mpz_mul(z, za, za);
}

TEST(Sqr, SignsAndZero) {
  const struct {
    const char *a, *square;
  } cases[] = {
      {"0", "0"},
      {"-5", "25"},
      {"2147483647", "4611686014132420609"},
      {"-2147483648", "4611686018427387904"},
      {"-99999999999999999999999999999999999999", "9999999999999999999999999999999999999800000000000000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    Int a, b(-1);
    mpt::set_dec(a, c.a);
    mp_sqr(a, b);
    EXPECT_EQ(mpt::to_dec(b), c.square) << c.a;
    EXPECT_MP_VALID(b);
  }
}

// The engine's method counters show the method chosen at the top level; the
// operand has no zero digit, so the pieces keep their lengths.
TEST(Sqr, MethodChosenByLength) {
  const struct {
    size_t n;
    const char* method;
    uint64_t schoolbook, karatsuba, toom3;
  } cases[] = {
      {1, "schoolbook", 1, 0, 0},
      {31, "schoolbook", 1, 0, 0},
      {32, "Karatsuba over three schoolbook squares", 3, 1, 0},
      {63, "Karatsuba; its 32-digit low half and 32/33-digit middle Karatsuba again", 7, 3, 0},
      {64, "Toom-3 over five schoolbook squares", 5, 0, 1},
  };
  for (const auto& c : cases) {
    Int a, b;
    std::vector<mp_digit> d(c.n);
    for (size_t i = 0; i < c.n; ++i) d[i] = MP_DIGIT_MASK - static_cast<mp_digit>(5 * i);
    mpt::set_digits(a, d, true);
    mp_mul_methods() = mp_mul_method_counts{};
    mp_sqr(a, b);
    const mp_mul_method_counts n = mp_mul_methods();
    const std::string what = std::to_string(c.n) + " digits, " + c.method;
    EXPECT_EQ(n.sqr_schoolbook, c.schoolbook) << what;
    EXPECT_EQ(n.sqr_karatsuba, c.karatsuba) << what;
    EXPECT_EQ(n.sqr_toom3, c.toom3) << what;
    EXPECT_EQ(n.schoolbook + n.karatsuba + n.toom3 + n.sliced, 0u) << what;
    Z want;
    gmp_sqr(a, want);
    EXPECT_TRUE(same(b, want, [&] { return what; }));
  }
}

// Every core on its own, on lengths the dispatcher would not give it (tiny
// operands leave the upper half or third empty), and every length around the
// cutoffs through the dispatcher, in place and against mp_mul(a, a, c).
TEST(Sqr, EveryMethodAgreesWithGmpAndMul) {
  using Core = std::function<void(const mp_int&, mp_int&)>;
  const struct {
    const char* name;
    Core f;
  } cores[] = {
      {"s_mp_sqr", s_mp_sqr},
      {"s_mp_karatsuba_sqr", s_mp_karatsuba_sqr},
      {"s_mp_toom3_sqr", s_mp_toom3_sqr},
      {"mp_sqr", mp_sqr},
  };
  mpt::Rng rng(7);
  for (const auto& core : cores) {
    for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 31, 32, 33, 63, 64, 65, 100, 191, 192, 193, 500}) {
      Int a, b;
      rng.fill(a, n);
      Z want;
      gmp_sqr(a, want);
      auto what = [&] { return std::string(core.name) + " of " + mult::describe(a); };
      core.f(a, b);
      EXPECT_TRUE(same(b, want, what));
      Int in_place(a);
      core.f(in_place, in_place);
      EXPECT_TRUE(same(in_place, want, [&] { return what() + " in place"; }));
    }
  }
  for (size_t n : {31, 32, 63, 64, 129}) {
    Int a, s, p;
    rng.fill(a, n);
    mp_sqr(a, s);
    mp_mul(a, a, p);
    EXPECT_EQ(mp_cmp(s, p), 0) << n << " digits";
  }
}

// All digits 2^31 − 1: every step of the schoolbook rows carries as far as it
// can. (2^k − 1)² = 2^2k − 2^(k+1) + 1.
TEST(Sqr, AllOnesDigits) {
  for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 29, 30, 31, 32, 33, 34, 63, 64, 65, 200, 1000, 2048, 2049}) {
    Int a, b;
    mpt::set_digits(a, std::vector<mp_digit>(n, MP_DIGIT_MASK), n % 2 == 1);
    Z want, t;
    mpz_setbit(want, 62 * n);
    mpz_setbit(t, 31 * n + 1);
    mpz_sub(want, want, t);
    mpz_add_ui(want, want, 1);
    mp_sqr(a, b);
    EXPECT_TRUE(same(b, want, [&] { return "all ones, " + std::to_string(n) + " digits"; }));
    s_mp_sqr(a, b);
    EXPECT_TRUE(same(b, want, [&] { return "schoolbook, all ones, " + std::to_string(n) + " digits"; }));
  }
}

// The schoolbook square's kernel forms each cross product once: a block of
// columns takes some rows whole and some under a mask. Every length from the
// squares in 62-bit words (up to 32 digits, then by halves up to 64) to past
// the vector kernel's first (65 digits; without vector units other kernels
// run), both sides of block widths and row groups, the longest operand the
// column kernel takes (2048 digits) and longer ones, which take rows of
// products instead; random, all-ones and run-of-bits digits.
TEST(SqrKernel, TriangleMatchesGmp) {
  mpt::Rng rng(2027);
  std::vector<size_t> sizes;
  for (size_t n = 8; n <= 140; ++n) sizes.push_back(n);
  for (size_t n : {255, 256, 257, 500, 1023, 2047, 2048, 2049, 2100, 3000})
    sizes.push_back(n);
  for (size_t n : sizes) {
    for (int rep = 0; rep < 3; ++rep) {
      Int a, b;
      rng.fill(a, n);
      Z want;
      gmp_sqr(a, want);
      s_mp_sqr(a, b);
      EXPECT_TRUE(same(b, want, [&] { return "s_mp_sqr of " + mult::describe(a); }));
    }
  }
}

// The schoolbook square asks for 2·used + 1 digits; the recursive methods
// refuse when they pre-grow the result beyond the limit.
TEST(Sqr, DigitLimit) {
  mpt::Rng rng(13);
  Int a, b;
  rng.fill(a, 16320);
  const std::string da = mpt::to_dec(a);
  try {
    s_mp_sqr(a, b);
    ADD_FAILURE() << "schoolbook of 16320 digits: no exception";
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_init_size");
  }
  EXPECT_EQ(mpt::to_dec(a), da);

  mp_sqr(a, b);  // Toom-3: the square fits in 32640 digits
  Z want;
  gmp_sqr(a, want);
  EXPECT_TRUE(same(b, want, [] { return "16320 digits"; }));

  mp_rshd(a, 1);
  s_mp_sqr(a, b);  // 16319 digits: 32639 digits asked for
  gmp_sqr(a, want);
  EXPECT_TRUE(same(b, want, [] { return "schoolbook, 16319 digits"; }));

  rng.fill(a, 16321);
  Int c;
  try {
    mp_sqr(a, c);
    ADD_FAILURE() << "16321 digits: no exception";
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
}

TEST(Sqr, ErrorStateChangesNothing) {
  mpt::Rng rng(17);
  for (size_t n : {3, 40, 70}) {
    Int a, b(-42);
    rng.fill(a, n);
    Int a0(a);
    set_mp_error(1);
    mp_sqr(a, b);
    mp_sqr(a, a);
    s_mp_sqr(a, b);
    s_mp_karatsuba_sqr(a, b);
    s_mp_toom3_sqr(a, b);
    set_mp_error(MP_OKAY);
    EXPECT_EQ(mp_get_int(b), -42);
    EXPECT_EQ(b.v.used, 1);
    EXPECT_EQ(mp_cmp(a, a0), 0);
    EXPECT_EQ(a.v.sign, a0.v.sign);
  }
}

// Every allocation of a square made to fail in turn: MPXMemory comes out, no
// digit array is leaked and the operand is unchanged.
TEST(Sqr, FailedAllocationLeaksNothing) {
  mpt::Rng rng(19);
  for (size_t n : {2, 8, 10, 40, 70}) {
    Int a;
    rng.fill(a, n);
    Int a0(a);
    Z want;
    gmp_sqr(a, want);
    ASSERT_NO_FATAL_FAILURE(mult::fail_each_allocation_in_turn(
        std::to_string(n) + " digits", want, [&](mp_int& b) { mp_sqr(a, b); },
        [&](const std::string& what) { EXPECT_EQ(mp_cmp(a, a0), 0) << what; }));
  }
}

TEST(SqrDiff, AgainstGmp) {
  mpt::Rng rng(424242);
  std::vector<size_t> sizes;
  // Every length of the squares in 62-bit words (up to 32 digits) and a few
  // past them.
  for (size_t n = 1; n <= 36; ++n)
    for (int rep = 0; rep < 4; ++rep) sizes.push_back(n);
  for (size_t n : {63, 64, 65, 95, 96, 97, 127, 128, 191, 192, 193})
    for (int rep = 0; rep < 4; ++rep) sizes.push_back(n);
  for (int i = 0; i < 40; ++i) sizes.push_back(1 + rng.below(8000));
  int iter = 0;
  for (size_t n : sizes) {
    Int a, b;
    rng.fill(a, n);
    Z want;
    gmp_sqr(a, want);
    const std::string op = mult::describe(a);
    const bool in_place = rng.coin();
    mp_int& dst = in_place ? a.v : b.v;
    mp_sqr(a, dst);
    ASSERT_TRUE(same(dst, want, [&] {
      return "mp_sqr #" + std::to_string(iter) + (in_place ? " in place" : "") + " a=" + op;
    }));
    ++iter;
  }
}

}  // namespace
