// Conversion to text: every radix against GMP, both strategies on the same
// values around their switch points, signs and letter case, the size bound,
// the chunked writer's buffer rules, and the cached powers of a radix with
// the division by their reciprocals.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "radix_internal.h"
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// The chunked writer on its own, with ample room.
std::string chunked(const mp_int& a, uint16_t radix, bool plus) {
  std::string buf(65000, '#');
  uint16_t maxlen = 65000;
  char* cursor = buf.data();
  s_mp_toradix_n(a, radix, plus, maxlen, cursor);
  EXPECT_EQ(*cursor, '\0');
  EXPECT_EQ(maxlen, 65000 - (cursor - buf.data()));
  return std::string(buf.data(), cursor);
}

// The divide-and-conquer steps on their own, for any non-zero value: the
// power table built as the conversion builds it, and as top level the lowest
// L for which |a| < radix^(2^(L+1)), decided by GMP.
std::string divide_and_conquer(const mp_int& a, uint16_t radix) {
  mp_radix_state st;
  mp_init_multi(st.pw);
  Int t;
  mp_abs(a, t);
  st.text.assign(static_cast<size_t>(mp_radix_size(a, radix) + 16), '\0');
  if (a.sign == 1) st.text[st.pos++] = '-';
  st.alphabet = mp_uppercase ? mp_upper_digits : mp_lower_digits;
  Z zt, square;
  mpt::to_mpz(t, zt);
  mp_set(st.pw[0], radix);
  int32_t L = 0;
  for (;;) {
    mpz_ui_pow_ui(square, radix, 2ul << L);
    if (mpz_cmp(zt, square) < 0) break;
    mp_sqr(st.pw[L], st.pw[L + 1]);
    ++L;
  }
  st.radix = radix;
  st.radix2 = mp_digit{radix} * radix;
  s_mp_toradix_rec(st, t, L);
  mp_clear_multi(st.pw);
  st.text.resize(st.pos);
  return st.text;
}

TEST(Radix, EdgeValues) {
  const mpt::text_flag_scope flags;
  Int big;
  const struct {
    const char* value;  // decimal, through GMP
    uint16_t radix;
    bool plus, upper;
    const char* text;
  } cases[] = {
      {"0", 10, false, false, "0"},
      {"0", 10, true, false, "+0"},
      {"0", 16, true, true, "+0"},
      {"-1", 10, false, false, "-1"},
      {"-1", 10, true, false, "-1"},  // a negative value never gets a plus
      {"-255", 16, false, false, "-ff"},
      {"-255", 16, false, true, "-FF"},
      {"-255", 16, true, false, "-ff"},
      {"255", 16, true, false, "+ff"},
      {"35", 36, false, false, "z"},
      {"35", 36, false, true, "Z"},
      {"36", 36, false, false, "10"},
      {"2147483647", 2, false, false, "1111111111111111111111111111111"},
      {"1073741824", 2, false, false, "1000000000000000000000000000000"},
      {"1000000000", 10, false, false, "1000000000"},
      {"1000000000000000000", 10, false, false, "1000000000000000000"},
      {"100000005", 10, false, false, "100000005"},
  };
  for (const auto& c : cases) {
    mpt::set_dec(big, c.value);
    mp_uppercase = c.upper;
    EXPECT_EQ(mp_radix_astr(big, c.radix, c.plus), c.text) << c.value << " radix " << c.radix;
    mp_show_plus = c.plus;
    EXPECT_EQ(mp_radix_str(big, c.radix), c.text) << c.value << " radix " << c.radix;
    mp_show_plus = false;
    mp_uppercase = false;
  }
  mpt::set_dec(big, "-1234567890123456789012345678901234567890");
  EXPECT_EQ(mp_decimal(big), "-1234567890123456789012345678901234567890");
}

TEST(Radix, PowersOfTenGiveFullRunsOfZeros) {
  // 10^500 has 54 digits: past the chunked strategy's reach, so its zero
  // halves come out as runs of 2^L zeros.
  const struct {
    int exp;
    int add;  // added to 10^exp
  } cases[] = {{500, 0}, {500, 1}, {500, -1}, {1000, 0}, {1000, 7}, {2048, 0}, {4096, -1}};
  for (const auto& c : cases) {
    Z z;
    mpz_ui_pow_ui(z, 10, c.exp);
    if (c.add >= 0) {
      mpz_add_ui(z, z, c.add);
    } else {
      mpz_sub_ui(z, z, -c.add);
    }
    Int x;
    mpt::from_mpz(z, x);
    ASSERT_GT(x.v.used, 45);
    EXPECT_EQ(mp_decimal(x), mpt::to_dec(z)) << "10^" << c.exp << " + " << c.add;
  }
}

TEST(Radix, ExactPowersAtEveryLevelBoundary) {
  // The divide-and-conquer conversion starts at the level L whose square
  // radix^(2^(L+1)) exceeds the value. The values that decide between two
  // levels are the exact powers p = radix^(2^j), their neighbours, and the
  // smallest and largest values of p's bit length; each is checked against
  // GMP, for every j up to a few thousand digits and both signs.
  const mpt::text_flag_scope flags;
  for (const uint16_t radix : {3, 5, 7, 10, 12, 36}) {
    Z p;
    for (unsigned long j = 0;; ++j) {
      mpz_ui_pow_ui(p, radix, 1ul << j);
      const size_t bits = mpz_sizeinbase(p, 2);
      if (bits > 80000) break;
      Z values[6];
      mpz_sub_ui(values[0], p, 1);
      mpz_set(values[1], p);
      mpz_add_ui(values[2], p, 1);
      mpz_setbit(values[3], bits);
      mpz_sub_ui(values[3], values[3], 1);  // 2^bits - 1
      mpz_setbit(values[4], bits - 1);      // 2^(bits-1)
      mpz_neg(values[5], p);
      for (const Z& z : values) {
        Int x;
        mpt::from_mpz(z, x);
        try {
          EXPECT_TRUE(mp_radix_astr(x, radix, false) == mpt::gmp_text(x, radix))
              << "radix " << radix << "^(2^" << j << ") neighbour of " << bits << " bits";
        } catch (const MPXError& e) {
          ADD_FAILURE() << "radix " << radix << "^(2^" << j << ") neighbour raised " << e.what();
        }
      }
    }
  }
}

TEST(Radix, EveryRadixMatchesGmp) {
  const mpt::text_flag_scope flags;
  mpt::Rng rng(0x7ad1u);
  Int x;
  for (int iter = 0; iter < 1200; ++iter) {
    const size_t n = iter % 50 == 0 ? 100 + rng.below(400) : rng.below(30);
    rng.fill(x, n);
    for (uint16_t radix = 2; radix <= 36; ++radix) {
      const bool upper = rng.coin();
      const bool plus = rng.coin();
      mp_uppercase = upper;
      std::string expect = mpt::gmp_text(x, upper ? -radix : radix);
      if (plus && x.v.sign == 0) expect = "+" + expect;
      ASSERT_EQ(mp_radix_astr(x, radix, plus), expect)
          << "radix " << radix << " upper " << upper << " plus " << plus << " x=" << mpt::to_dec(x);
    }
    mp_uppercase = false;
  }
}

// Digits of 2^31 − 1 (the largest remainders in every division by the
// chunks' powers) and of 0 between a top and a bottom 1, odd and even counts
// (the chunks are taken off pairs of digits, an odd top digit alone), up to
// past the divide-and-conquer conversion's base case.
TEST(Radix, AllOnesAndZeroRunsMatchGmp) {
  for (const uint16_t radix : {3, 7, 10, 16, 36}) {
    for (size_t n : {1, 2, 3, 4, 5, 8, 9, 31, 32, 33, 63, 64, 127, 128, 129, 130, 257, 1000}) {
      Int ones, runs;
      mpt::set_digits(ones, std::vector<mp_digit>(n, MP_DIGIT_MASK), n % 2 == 1);
      std::vector<mp_digit> d(n, 0);
      d.front() = 1;
      d.back() = 1;
      mpt::set_digits(runs, d, false);
      EXPECT_EQ(mp_radix_astr(ones, radix, false), mpt::gmp_text(ones, radix)) << "radix " << radix << ", " << n;
      EXPECT_EQ(mp_radix_astr(runs, radix, false), mpt::gmp_text(runs, radix)) << "radix " << radix << ", " << n;
    }
  }
}

// Both strategies give the same text on the same values, around the switch
// at 5 e digits (e the chunk exponent) and for powers of two beyond the
// chunked writer's 16-bit capacity.
TEST(Radix, BothStrategiesAroundTheSwitch) {
  const mpt::text_flag_scope flags;
  mpt::Rng rng(0x5717u);
  Int x;
  for (uint16_t radix : {3, 7, 10, 11, 22, 35, 36}) {
    const int32_t e = mp_radix_exp[radix];
    for (int32_t used = 5 * e - 2; used <= 5 * e + 3; ++used) {
      for (int rep = 0; rep < 4; ++rep) {
        rng.fill(x, static_cast<size_t>(used));
        mp_uppercase = rep % 2 == 1;
        const std::string expect = mpt::gmp_text(x, mp_uppercase ? -radix : radix);
        EXPECT_EQ(mp_radix_astr(x, radix, false), expect) << "radix " << radix << " used " << used;
        EXPECT_EQ(chunked(x, radix, false), expect) << "radix " << radix << " used " << used;
        EXPECT_EQ(divide_and_conquer(x, radix), expect) << "radix " << radix << " used " << used;
      }
    }
  }
  mp_uppercase = false;
  // Power-of-two radices stay chunked up to a bound of 65000 characters.
  for (uint16_t radix : {2, 4, 8, 16, 32}) {
    for (size_t used : {2090u, 2100u, 2110u, 4000u}) {
      rng.fill(x, used);
      const int32_t n = mp_radix_size(x, radix) + 16;
      const std::string expect = mpt::gmp_text(x, radix);
      EXPECT_EQ(mp_radix_astr(x, radix, true), (x.v.sign == 0 ? "+" : "") + expect)
          << "radix " << radix << " used " << used << " bound " << n;
      if (n <= 65000) {
        EXPECT_EQ(chunked(x, radix, false), expect) << "radix " << radix;
      }
    }
  }
}

// Pieces at and around the size where the divide-and-conquer conversion stops
// splitting and converts by machine division: powers of the radix and their
// neighbours, whose texts hold long runs of zeros and nines that straddle the
// pieces, and values whose low half is small so that a whole lower piece is
// written with leading zeros. Both signs, through both strategies.
TEST(Radix, PiecesAroundTheBasecase) {
  const mpt::text_flag_scope flags;
  for (const uint16_t radix : {3, 7, 10, 36}) {
    // Radix digits in a piece of mp_radix_base_digits digits.
    const double per_digit = 31.0 / std::log2(static_cast<double>(radix));
    const auto kc = static_cast<unsigned long>(mp_radix_base_digits * per_digit);
    std::vector<unsigned long> exps;
    for (const unsigned long k : {kc / 2, kc, 2 * kc, 4 * kc}) {
      for (long dk : {-40L, -1L, 0L, 1L, 40L}) exps.push_back(static_cast<unsigned long>(k + dk));
    }
    for (const unsigned long k : exps) {
      Z p, low;
      mpz_ui_pow_ui(p, radix, k);
      mpz_ui_pow_ui(low, radix, k / 2);
      Z values[6];
      mpz_sub_ui(values[0], p, 1);
      mpz_set(values[1], p);
      mpz_add_ui(values[2], p, 1);
      mpz_add(values[3], p, low);        // 1 0...0 1 0...0
      mpz_mul(values[4], p, p);
      mpz_add_ui(values[4], values[4], 5);  // 1, 2k - 1 zeros, 5
      mpz_neg(values[5], values[3]);
      for (const Z& z : values) {
        Int x;
        mpt::from_mpz(z, x);
        const std::string expect = mpt::gmp_text(x, radix);
        EXPECT_EQ(mp_radix_astr(x, radix, false), expect) << "radix " << radix << " k " << k;
        if (x.v.sign == 0) {
          EXPECT_EQ(divide_and_conquer(x, radix), expect) << "radix " << radix << " k " << k;
          EXPECT_EQ(chunked(x, radix, false), expect) << "radix " << radix << " k " << k;
        }
      }
    }
  }
  Int zero;
  EXPECT_EQ(mp_radix_astr(zero, 7, false), "0");
}

// The chunked writer, short of room for a long value, keeps the lowest
// characters that fit, as it would writing from the least significant end.
TEST(Radix, ChunkedWriterCutsLongValuesFromTheTop) {
  mpt::Rng rng(0xc075u);
  Int x;
  for (const size_t used : {3u, 40u, 200u}) {
    rng.fill(x, used);
    mp_abs(x, x);
    for (const uint16_t radix : {10, 7}) {
      const std::string full = mpt::gmp_text(x, radix);
      for (const size_t cut : {size_t{2}, size_t{10}, size_t{11}, full.size()}) {
        std::string buf(full.size() + 16, '#');
        uint16_t left = static_cast<uint16_t>(cut + 1);
        char* cursor = buf.data();
        s_mp_toradix_n(x, radix, true, left, cursor);
        EXPECT_EQ(std::string(buf.data(), cursor), "+" + full.substr(full.size() - (cut - 1)))
            << "radix " << radix << " used " << used << " room " << cut;
        EXPECT_EQ(left, 1);
        EXPECT_EQ(*cursor, '\0');
        EXPECT_EQ(buf[cut + 1], '#');
      }
    }
  }
}

TEST(Radix, LargeValues) {
  mpt::Rng rng(0x1a79eu);
  Int x;
  for (size_t used : {1000u, 3000u, 10000u}) {
    rng.fill(x, used);
    for (uint16_t radix : {10, 3, 36, 2, 7, 16}) {
      EXPECT_EQ(mp_radix_astr(x, radix, false), mpt::gmp_text(x, radix)) << "radix " << radix << " used " << used;
    }
  }
}

TEST(Radix, SizeBound) {
  const mpt::text_flag_scope flags;
  const struct {
    const char* value;
    uint16_t radix;
    bool show_plus;
    int32_t size;
  } cases[] = {
      {"7", 8, false, 2},  // 3 times the double below 1/3 stays below 1
      {"8", 8, false, 3},
      {"1267650600228229401496703205376", 10, false, 32},  // 2^100
      {"-1", 2, false, 3},
      {"0", 10, false, 2},
      {"0", 10, true, 3},
      {"5", 10, true, 3},
      {"-5", 10, true, 3},
      {"15", 16, false, 3},
      {"255", 16, false, 4},  // 8 bits: two digits, bound one above
      {"256", 16, false, 4},
  };
  Int x;
  for (const auto& c : cases) {
    mpt::set_dec(x, c.value);
    mp_show_plus = c.show_plus;
    EXPECT_EQ(mp_radix_size(x, c.radix), c.size) << c.value << " radix " << c.radix;
  }
  mp_show_plus = false;

  // Never below the real length (sign and zero byte included), in any radix,
  // for values whose bit counts hit every multiple of the digit widths.
  mpt::Rng rng(0x512eu);
  for (int iter = 0; iter < 400; ++iter) {
    const int32_t bits = 1 + static_cast<int32_t>(rng.below(iter < 300 ? 200 : 5000));
    Int y;
    mp_2expt(y, bits - 1);
    if (rng.coin()) {  // all ones below the top bit: the largest value of that length
      mp_2expt(y, bits);
      mp_dec(y);
    }
    if (rng.coin()) y.v.sign = 1;
    for (uint16_t radix = 2; radix <= 36; ++radix) {
      for (bool sp : {false, true}) {
        mp_show_plus = sp;
        const int32_t real = static_cast<int32_t>(mp_radix_str(y, radix).size()) + 1;
        ASSERT_GE(mp_radix_size(y, radix), real) << "bits " << bits << " radix " << radix;
      }
    }
    mp_show_plus = false;
  }

  for (uint16_t radix : {0, 1, 37, 1000}) {
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { mp_radix_size(x, radix); }, [&] { mp_radix_astr(x, radix, false); },
             [&] { mp_radix_str(x, radix); }}) {
      try {
        call();
        ADD_FAILURE() << "no exception for radix " << radix;
      } catch (const MPXRange& e) {
        EXPECT_STREQ(e.what(), "mp_radix_size: radix out of range");
      }
    }
  }
}

TEST(Radix, ChunkedWriterBufferRules) {
  // A buffer with a guard area: nothing may be written past maxlen characters.
  auto write = [](int32_t value, uint16_t radix, bool plus, uint16_t maxlen) {
    Int x(value);
    std::string buf(maxlen + 8, '#');
    uint16_t left = maxlen;
    char* cursor = buf.data();
    s_mp_toradix_n(x, radix, plus, left, cursor);
    EXPECT_EQ(buf.substr(maxlen), std::string(8, '#')) << value << " maxlen " << maxlen;
    EXPECT_EQ(*cursor, '\0');
    return std::make_pair(std::string(buf.data(), cursor), left);
  };
  const struct {
    int32_t value;
    uint16_t radix;
    bool plus;
    uint16_t maxlen;
    const char* text;
    uint16_t left;
  } cases[] = {
      {123, 10, false, 2, "3", 1},  // only the lowest digit fits
      {123, 10, false, 3, "23", 1},
      {123, 10, false, 4, "123", 1},
      {123, 10, false, 10, "123", 7},
      {-123, 10, false, 3, "-3", 1},
      {123, 10, true, 3, "+3", 1},
      {0, 10, false, 2, "0", 2},  // zero leaves maxlen alone
      {0, 10, true, 3, "+0", 3},
      {1000000000, 10, false, 5, "0000", 1},
      {1000000000, 10, false, 11, "1000000000", 1},
      {1073741824, 2, false, 32, "1000000000000000000000000000000", 1},
      {1073741824, 2, false, 5, "0000", 1},
      {-2147483647, 16, false, 12, "-7fffffff", 3},
  };
  for (const auto& c : cases) {
    const auto [text, left] = write(c.value, c.radix, c.plus, c.maxlen);
    EXPECT_EQ(text, c.text) << c.value << " maxlen " << c.maxlen;
    EXPECT_EQ(left, c.left) << c.value << " maxlen " << c.maxlen;
  }

  const struct {
    int32_t value;
    uint16_t radix;
    bool plus;
    uint16_t maxlen;
  } bad[] = {{123, 10, false, 1}, {123, 10, false, 0}, {-123, 10, false, 2}, {0, 10, true, 2},
             {5, 1, false, 10},   {5, 37, false, 10}};
  for (const auto& c : bad) {
    Int x(c.value);
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    uint16_t left = c.maxlen;
    char* cursor = buf;
    try {
      s_mp_toradix_n(x, c.radix, c.plus, left, cursor);
      ADD_FAILURE() << "no exception: " << c.value << " maxlen " << c.maxlen;
    } catch (const MPXRange& e) {
      EXPECT_STREQ(e.what(), "s_mp_toradix_n: radix out of range or maxlen too small");
    }
    EXPECT_EQ(cursor, buf);
    EXPECT_EQ(left, c.maxlen);
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '#'));
  }
}

TEST(Radix, Reverse) {
  const struct {
    const char* in;
    uint16_t len;
    const char* out;
  } cases[] = {{"", 0, ""}, {"a", 1, "a"}, {"ab", 2, "ba"}, {"abc", 3, "cba"},
               {"abcd", 4, "dcba"}, {"abcdef", 3, "cbadef"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    s_mp_reverse(s.data(), c.len);
    EXPECT_EQ(s, c.out);
  }
}

TEST(Radix, ErrorStateWritesNothing) {
  Int x(12345);
  char buf[8] = "#######";
  uint16_t left = 8;
  char* cursor = buf;
  set_mp_error(1);
  const int32_t size = mp_radix_size(x, 10);
  const int32_t size_bad = mp_radix_size(x, 99);  // not even the radix is looked at
  const std::string text = mp_radix_astr(x, 10, false);
  const std::string dec = mp_decimal(x);
  s_mp_toradix_n(x, 10, false, left, cursor);
  set_mp_error(MP_OKAY);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(size_bad, 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(dec, "");
  EXPECT_EQ(cursor, buf);
  EXPECT_EQ(left, 8);
  EXPECT_STREQ(buf, "#######");
}

TEST(Radix, RecursionGuardsItsInvariant) {
  // A level-0 value that is not below radix^2 cannot come from correct
  // arithmetic; the step reports it instead of writing garbage.
  mp_radix_state st;
  st.text.assign(16, '\0');
  Int v(100), two_digits;
  mpt::set_digits(two_digits, {0, 1});
  for (const mp_int* x : {&v.v, &two_digits.v}) {
    try {
      s_mp_toradix_rec(st, *x, 0);
      ADD_FAILURE() << "no exception";
    } catch (const MPXRange& e) {
      EXPECT_STREQ(e.what(), "mp_radix_astr: internal error");
    }
  }
  Int ok(99);
  s_mp_toradix_rec(st, ok, 0);
  st.started = true;
  s_mp_put_zeros(st, 3);
  s_mp_put_zeros(st, -2);
  EXPECT_EQ(st.text.substr(0, st.pos), "99000");
}

}  // namespace

namespace {

// ---- The cached powers and the division by their reciprocals ----------------------

// x div P and x mod P through the reciprocal, for the powers P = radix^(2^j)
// that the conversion divides by, against GMP: the extremes of its range
// (x = P² − 1, the largest quotient and remainder; P² − P, remainder zero;
// P and P − 1, quotient one and zero), all-ones and run-of-bits values below
// P², and values just under multiples of P where the estimate falls short.
TEST(RadixPowers, DivisionByTheReciprocalAtTheExtremes) {
  mpt::Rng rng(0xd1f0u);
  for (const uint16_t radix : {3, 7, 10, 36}) {
    for (int32_t j = 0;; ++j) {
      const mp_int* p = s_mp_radix_power(radix, j);
      ASSERT_NE(p, nullptr);
      if (p->used > 9000) break;
      if (p->used < 8) continue;
      Z zp, pp;
      mpt::to_mpz(*p, zp);
      mpz_mul(pp, zp, zp);
      std::vector<Z> xs(6);
      mpz_sub_ui(xs[0], pp, 1);
      mpz_sub(xs[1], pp, zp);
      mpz_set(xs[2], zp);
      mpz_sub_ui(xs[3], zp, 1);
      mpz_sub_ui(xs[4], zp, 1);
      mpz_mul(xs[4], xs[4], zp);
      mpz_add(xs[4], xs[4], xs[3]);  // (P − 1)·P + P − 1 = P² − 1 by another road
      mpz_mul_ui(xs[5], zp, 12345);
      mpz_sub_ui(xs[5], xs[5], 1);
      for (int k = 0; k < 4; ++k) {
        Int r;
        rng.fill(r, 2 * p->used);
        Z z;
        mpt::to_mpz(r, z);
        mpz_abs(z, z);
        mpz_mod(z, z, pp);
        xs.emplace_back();
        mpz_set(xs.back(), z);
      }
      // Values well below P² (the top of a conversion), whose estimate takes
      // only R's top digits: quotients of k digits, all ones or random, with
      // the largest remainder and with none.
      for (const uint32_t k : {1u, 2u, 3u, 7u, p->used / 2u, p->used - 2u, p->used - 1u}) {
        Z quot;
        mpz_setbit(quot, 31 * k);
        mpz_sub_ui(quot, quot, 1);
        Int rq;
        rng.fill(rq, k);
        Z rnd;
        mpt::to_mpz(rq, rnd);
        mpz_abs(rnd, rnd);
        for (const Z* qz : {&quot, &rnd}) {
          xs.emplace_back();
          mpz_mul(xs.back(), *qz, zp);
          xs.emplace_back();
          mpz_add(xs.back(), xs[xs.size() - 2], xs[3]);  // + P − 1
        }
      }
      // The first divisions by a power may be long ones (its reciprocal is
      // made once it is used more): every value twice.
      for (int pass = 0; pass < 2; ++pass) {
        for (const Z& z : xs) {
          Int x, q(3), rem(4);
          mpt::from_mpz(z, x);
          s_mp_radix_divrem(radix, j, x, q, rem);
          Z wq, wr;
          mpz_tdiv_qr(wq, wr, z, zp);
          EXPECT_EQ(mpt::to_dec(q), mpt::to_dec(wq)) << "radix " << radix << " level " << j;
          EXPECT_EQ(mpt::to_dec(rem), mpt::to_dec(wr)) << "radix " << radix << " level " << j;
          EXPECT_MP_VALID(q.v);
          EXPECT_MP_VALID(rem.v);
        }
      }
    }
  }
}

// More radices in turn than the thread keeps: each conversion is right
// whether its powers are kept, made again or displace another radix's; then
// the cache is released and made again.
TEST(RadixPowers, RadicesTakeTurnsInTheCache) {
  const mpt::text_flag_scope flags;
  mpt::Rng rng(0xcac4eu);
  Int x;
  for (int round = 0; round < 3; ++round) {
    for (const uint16_t radix : {3, 7, 10, 36, 11, 5, 10}) {
      rng.fill(x, 300 + 500 * static_cast<size_t>(round));
      ASSERT_EQ(mp_radix_astr(x, radix, false), mpt::gmp_text(x, radix)) << "radix " << radix << " round " << round;
    }
    if (round == 1) mp_radix_release_cache();
  }
}

// Each thread converts with its own powers: values of different lengths in
// the same radices on several threads at once, against texts made before.
TEST(RadixPowers, EachThreadHasItsOwnPowers) {
  mpt::Rng rng(0x7ead5u);
  constexpr int kThreads = 4;
  std::vector<Int> values(kThreads);
  std::vector<std::string> want10(kThreads), want7(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    rng.fill(values[t], 200 + 900 * static_cast<size_t>(t));
    want10[t] = mpt::gmp_text(values[t].v, 10);
    want7[t] = mpt::gmp_text(values[t].v, 7);
  }
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 20; ++k) {
        if (mp_decimal(values[t]) != want10[t]) ++wrong[t];
        if (mp_radix_str(values[t], 7) != want7[t]) ++wrong[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
