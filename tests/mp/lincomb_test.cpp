// mp_lincomb_d against GMP: c = x a + y b for operands of every shape and
// length around the vector blocks, factors on both sides of the bound where
// the vector kernels give way to the scalar loop, equal and opposite signs,
// and the destination shared with an operand.
#include <vector>

#include "mul_test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// Lengths around the blocks of 4 and 8 digits and the kernels' minimum
// lengths, a few long ones, and zero.
const uint32_t kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 63, 64, 65, 100, 257, 1000, 3001};

// Factors: zero and one (answered without the kernels), small ones as in
// sequences of one-digit steps, sums just below and at 2^31 (the last the
// vector kernels take and the first they leave to the scalar loop), the
// largest digit, and bit 31 set, which is ignored.
struct Factors {
  mp_digit x, y;
};
const Factors kFactors[] = {
    {0, 5},           {7, 0},
    {0, 0},           {1, 1},
    {2, 3},           {9998, 10000},
    {0x40000000, 0x3FFFFFFF},  // x + y = 2^31 - 1
    {0x40000000, 0x40000000},  // x + y = 2^31
    {0x7FFFFFFF, 0x7FFFFFFF},  {0x7FFFFFFF, 1},
    {0x80000005, 3},  // taken as 5 and 3
};

void expect_lincomb(mp_int& a, mp_digit x, mp_int& b, mp_digit y, mp_int& c, mpz_srcptr want,
                    const std::string& what) {
  mp_lincomb_d(a, x, b, y, c);
  EXPECT_TRUE(mult::same(c, want, [&] { return what; }));
}

TEST(Lincomb, AgainstGmpForEveryShape) {
  mpt::Rng rng(15);
  for (const Factors& f : kFactors) {
    const mp_digit x = f.x & MP_DIGIT_MASK;
    const mp_digit y = f.y & MP_DIGIT_MASK;
    for (uint32_t an : kLengths) {
      // b as long as a, a little shorter or longer, or much shorter.
      for (uint32_t bn : {an, an > 0 ? an - 1 : 0u, an + 1, an / 3, an + 9}) {
        Int a, b, c;
        const bool opposite = rng.below(4) == 0;
        rng.fill(a, an, false);
        rng.fill(b, bn, false);
        if (rng.coin()) {  // both negative, or opposite signs
          mp_chs(a, a);
          if (!opposite) mp_chs(b, b);
        } else if (opposite) {
          mp_chs(b, b);
        }
        Z za, zb, want, t;
        mpt::to_mpz(a, za);
        mpt::to_mpz(b, zb);
        mpz_mul_ui(want, za, x);
        mpz_mul_ui(t, zb, y);
        mpz_add(want, want, t);
        const std::string what = "x=" + std::to_string(f.x) + " y=" + std::to_string(f.y) + " a=" +
                                 mult::describe(a) + " b=" + mult::describe(b);

        rng.fill(c, rng.below(2 * an + 3));  // an old value to be overwritten
        expect_lincomb(a, f.x, b, f.y, c, want, what + " into a fresh c");

        Int a2(a), b2(b);
        expect_lincomb(a2, f.x, b, f.y, a2, want, what + " into a");
        expect_lincomb(a, f.x, b2, f.y, b2, want, what + " into b");

        // a = b = c: (x + y) a.
        Int s(a);
        Z zs;
        mpz_mul_ui(zs, za, uint64_t{x} + y);
        expect_lincomb(s, f.x, s, f.y, s, zs, what + " all one record");
      }
    }
  }
}

// A carry that travels from the lowest digit through every block to the top:
// a has all bits set, b = 2^(31(n-1)) + 1. With x = y = 1 every digit above
// the lowest sums to 2^31 - 1 and passes on the carry that the lowest one
// makes; with x = y = 2 each digit's own high part fills the digit above to
// 2^31 - 1, and again the lowest digit's carry runs through all of them.
TEST(Lincomb, CarryThroughEveryDigit) {
  for (uint32_t n : {2u, 8u, 16u, 17u, 40u, 1001u}) {
    Int a, b, c;
    mpt::set_digits(a, std::vector<mp_digit>(n, MP_DIGIT_MASK));
    std::vector<mp_digit> bd(n, 0);
    bd.front() = 1;
    bd.back() = 1;
    mpt::set_digits(b, bd);
    for (mp_digit f : {1u, 2u}) {
      Z za, zb, want;
      mpt::to_mpz(a, za);
      mpt::to_mpz(b, zb);
      mpz_add(want, za, zb);
      mpz_mul_ui(want, want, f);
      expect_lincomb(a, f, b, f, c, want, "n=" + std::to_string(n) + " x=y=" + std::to_string(f));
    }
  }
}

// The tangent-number step the table is built from, T_j := (j - k) T_(j-1) +
// (j - k + 2) T_j, run in place for a few stages and checked against the
// same steps on GMP's integers.
TEST(Lincomb, RepeatedInPlaceSteps) {
  const int m = 120;
  std::vector<Int> t(m + 1);
  std::vector<Z> z(m + 1);
  mp_set_int(t[1], 1);
  mpz_set_ui(z[1], 1);
  for (int k = 2; k <= m; ++k) {
    mp_mul_d(t[k - 1], static_cast<mp_digit>(k - 1), t[k]);
    mpz_mul_ui(z[k], z[k - 1], k - 1);
  }
  for (int k = 2; k <= m; ++k) {
    for (int j = k; j <= m; ++j) {
      mp_lincomb_d(t[j - 1], static_cast<mp_digit>(j - k), t[j], static_cast<mp_digit>(j - k + 2), t[j]);
      mpz_mul_ui(z[j], z[j], j - k + 2);
      mpz_addmul_ui(z[j], z[j - 1], j - k);
    }
  }
  for (int j = 1; j <= m; ++j) EXPECT_TRUE(mult::same(t[j], z[j], [&] { return "T_" + std::to_string(j); }));
}

TEST(Lincomb, LimitAndErrorState) {
  // The largest operand that leaves room for the carry digit fits; with one
  // more digit a fresh destination cannot grow to the carry digit and keeps
  // its value.
  Int a, b, c(77);
  mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS - 1, MP_DIGIT_MASK));
  mp_set_int(b, 5);
  mp_lincomb_d(a, 3, b, 4, c);
  Z za, want;
  mpt::to_mpz(a, za);
  mpz_mul_ui(want, za, 3);
  mpz_add_ui(want, want, 20);
  EXPECT_TRUE(mult::same(c, want, [] { return std::string("one digit below the limit"); }));

  Int d(77);
  mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS, MP_DIGIT_MASK));
  try {
    mp_lincomb_d(a, 3, b, 4, d);
    ADD_FAILURE() << "no exception at the limit";
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
  EXPECT_MP_VALID(d);
  EXPECT_EQ(mp_get_int(d), 77);

  // While the error state is set nothing changes.
  mp_set_int(a, 10);
  set_mp_error(1);
  mp_lincomb_d(a, 3, b, 4, d);
  set_mp_error(MP_OKAY);
  EXPECT_EQ(mp_get_int(d), 77);
}

}  // namespace
