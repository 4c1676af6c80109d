// Division and conversion to text of values at the digit limit: dividends of
// 32638 to 32640 digits, whose quotient, remainder and text all fit, are
// divided by divisors of every length class (schoolbook, recursive with one
// block or several, odd and even bit lengths) and converted in several
// radices; every result is checked against GMP.
#include <functional>
#include <vector>

#include "cutoff_guard.h"
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// A value of exactly n digits: random lower digits (with long runs of ones
// and zeros), the given top digit.
void fill_with_top(mpt::Rng& rng, mp_int& x, size_t n, mp_digit top) {
  std::vector<mp_digit> d = rng.digits(n);
  d.back() = top;
  mpt::set_digits(x, d);
}

// Quotient and remainder against GMP, for operands given as magnitudes and
// the signs given by the two low bits of `signs`; with `floored` also mp_mod.
void check_division(mp_int& a, mp_int& b, int signs, bool floored, const std::string& what) {
  SCOPED_TRACE(what + " signs " + std::to_string(signs));
  a.sign = (signs & 1) != 0 ? 1 : 0;
  b.sign = (signs & 2) != 0 ? 1 : 0;
  Z za, zb, zq, zr, zm;
  mpt::to_mpz(a, za);
  mpt::to_mpz(b, zb);
  mpz_tdiv_qr(zq, zr, za, zb);
  mpz_fdiv_r(zm, za, zb);
  Int q(5), r(6), m(7);
  try {
    mp_divrem(a, b, &q.v, &r.v);
    if (floored) mp_mod(a, b, m);
  } catch (const MPXError& e) {
    ADD_FAILURE() << "raised " << e.what();
  }
  a.sign = 0;
  b.sign = 0;
  Z gq, gr, gm;
  mpt::to_mpz(q, gq);
  mpt::to_mpz(r, gr);
  mpt::to_mpz(m, gm);
  EXPECT_EQ(mpz_cmp(gq, zq), 0) << "quotient";
  EXPECT_EQ(mpz_cmp(gr, zr), 0) << "remainder";
  if (floored) {
    EXPECT_EQ(mpz_cmp(gm, zm), 0) << "floored remainder";
  }
  EXPECT_MP_VALID(q.v);
  EXPECT_MP_VALID(r.v);
}

TEST(DivLimit, DividendsAtTheLimitAgainstEveryDivisorClass) {
  // Top digits: all 31 bits set (a dividend of 32640 digits then fills
  // MP_MAXBIT, and the normalising shift carries into a 32641st digit) and
  // 30 bits set.
  const mp_digit tops[] = {MP_DIGIT_MASK, (mp_digit{1} << 30) - 1};
  // Divisor lengths: recursive with many blocks, with two (16320 digits of
  // 31 bits: the block is half of MP_MAXBIT) and with one (above 16320
  // digits); schoolbook from 32608 digits on, where the quotient is too short
  // for the recursion, up to divisors as long as the dividend (whose
  // normalising shift must not ask for a 32641st digit either).
  const size_t divisor_digits[] = {33, 100, 1000, 10000, 16319, 16320, 16321,
                                   20000, 25000, 32607, 32608, 32639, 32640};
  // Divisor top digits of 31, 30 and 1 bits, so that the divisors' bit
  // lengths are odd and even and the normalising shifts short and long.
  const mp_digit divisor_tops[] = {MP_DIGIT_MASK, (mp_digit{1} << 30) - 1, 1};
  mpt::Rng rng(0x32640u);
  Int a, b;
  int round = 0;
  for (const size_t na : {size_t{32638}, size_t{32639}, size_t{32640}}) {
    for (const mp_digit top : tops) {
      fill_with_top(rng, a, na, top);
      for (const size_t nb : divisor_digits) {
        const mp_digit btop = divisor_tops[round % std::size(divisor_tops)];
        fill_with_top(rng, b, nb, btop);
        check_division(a, b, round % 4, false,
                       "a " + std::to_string(na) + " digits, top " + std::to_string(top) + "; b " +
                           std::to_string(nb) + " digits, top " + std::to_string(btop));
        ++round;
      }
    }
  }
}

TEST(DivLimit, FullDividendByBlockLengthDivisors) {
  // A dividend of MP_MAXBIT bits by divisors of exactly half as many bits
  // (two blocks, the lower block's remainder shifted up to 32640 digits), of
  // one bit more or less, and of odd lengths with a single block, whose
  // doubled dividend would need a 32641st digit.
  Int a, b;
  mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS, MP_DIGIT_MASK));
  for (const int32_t bits : {MP_MAXBIT / 2, MP_MAXBIT / 2 - 1, MP_MAXBIT / 2 + 1, 600001, 777777, 1000001}) {
    // b = 2^bits - 1 and b = 2^(bits-1) + 1: remainders near b and near 0.
    for (const bool near_power : {false, true}) {
      mp_zero(b);
      if (near_power) {
        mp_2expt(b, bits - 1);
        mp_add_d(b, 1, b);
      } else {
        mp_2expt(b, bits);
        mp_sub_d(b, 1, b);
      }
      check_division(a, b, near_power ? 1 : 2, true,
                     "b of " + std::to_string(bits) + " bits" + (near_power ? ", 2^(n-1)+1" : ", 2^n-1"));
    }
  }
}

TEST(DivLimit, ValueByItselfAndItsNeighbours) {
  // Divisors of MP_MAXDIGITS digits: a value by itself (also in place, as
  // mp_mod(a, a, a)), by itself minus one and plus a small value, for top
  // digits that need a long, a short and no normalising shift.
  for (const mp_digit top : {mp_digit{1}, mp_digit{0x12345}, MP_DIGIT_MASK}) {
    mpt::Rng rng(top);
    Int a, b;
    fill_with_top(rng, a, MP_MAXDIGITS, top);
    mp_copy(a, b);
    check_division(a, b, 0, true, "a by a, top " + std::to_string(top));
    mp_sub_d(a, 1, b);
    check_division(a, b, 1, true, "a by a - 1, top " + std::to_string(top));
    check_division(b, a, 2, true, "a - 1 by a, top " + std::to_string(top));
    Int c;
    mp_copy(a, c);
    mp_mod(c, c, c);
    EXPECT_EQ(c.v.used, 0) << "mp_mod(a, a, a), top " << top;
    EXPECT_MP_VALID(c.v);
  }
}

TEST(DivLimit, NewtonDivisionAtTheLimit) {
  // The division by a reciprocal, which the start-up leaves unused, forced
  // from 100 digits: dividends filling MP_MAXBIT (the normalising shift
  // carries into a digit above the limit) and one bit short, by divisors of
  // many quotient blocks and of three or four (the method's shortest
  // quotients), of a first block of a few digits, and with all-ones top
  // digits (whose reciprocal is a power of beta).
  const mpt::cutoff_guard saved;
  mp_newton_div_cutoff = 100;
  const size_t divisor_digits[] = {101, 1000, 6529, 8000, 8159, 8160, 8161};
  const mp_digit divisor_tops[] = {MP_DIGIT_MASK, mp_digit{1} << 30, 1};
  mpt::Rng rng(0x9e3779b9u);
  Int a, b;
  int round = 0;
  for (const mp_digit top : {MP_DIGIT_MASK, (mp_digit{1} << 30) - 1}) {
    fill_with_top(rng, a, MP_MAXDIGITS, top);
    for (const size_t nb : divisor_digits) {
      const mp_digit btop = divisor_tops[round % std::size(divisor_tops)];
      fill_with_top(rng, b, nb, btop);
      if (round % 4 == 3) {
        // All ones in the top half of the divisor.
        std::vector<mp_digit> d = rng.digits(nb);
        for (size_t i = nb / 2; i < nb; ++i) d[i] = MP_DIGIT_MASK;
        mpt::set_digits(b, d);
      }
      check_division(a, b, round % 4, true,
                     "Newton: a top " + std::to_string(top) + "; b " + std::to_string(nb) + " digits, round " +
                         std::to_string(round));
      ++round;
    }
  }
}

TEST(RadixLimit, ValuesOfFullLengthAgainstGmp) {
  // Decimal for every value; the other radices each on one of them.
  struct Case {
    const char* what;
    std::function<void(mp_int&)> make;
    std::vector<uint16_t> radices;
  };
  const Case cases[] = {
      {"2^1011838", [](mp_int& x) { mp_2expt(x, MP_MAXBIT - 2); }, {10, 3, 16}},
      {"-2^1011839", [](mp_int& x) { mp_2expt(x, MP_MAXBIT - 1); mp_chs_inplace(x); }, {10, 36}},
      {"2^1011840 - 1", [](mp_int& x) { mpt::set_digits(x, std::vector<mp_digit>(MP_MAXDIGITS, MP_DIGIT_MASK)); },
       {10, 7}},
      {"random", [](mp_int& x) {
         mpt::Rng rng(0x7e47u);
         fill_with_top(rng, x, MP_MAXDIGITS, 0x5A5A5A5Au);
       }, {10, 3}},
  };
  for (const Case& c : cases) {
    Int x;
    c.make(x);
    ASSERT_EQ(x.v.used, MP_MAXDIGITS) << c.what;
    for (const uint16_t radix : c.radices) {
      try {
        const std::string text = radix == 10 ? mp_decimal(x) : mp_radix_str(x, radix);
        EXPECT_TRUE(text == mpt::gmp_text(x, radix)) << c.what << " radix " << radix;
      } catch (const MPXError& e) {
        ADD_FAILURE() << c.what << " radix " << radix << " raised " << e.what();
      }
    }
  }
}

}  // namespace
