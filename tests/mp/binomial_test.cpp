// Binomial coefficients against GMP: both methods, the change between them
// at k = 64, the rules for negative arguments and the extremes of the 32-bit
// range.
#include <bit>
#include <climits>
#include <utility>
#include <vector>

#include "mp/mp_numth.h"
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// C(n, k) by the identities for negative arguments, with GMP underneath.
void reference(int64_t n, int64_t k, mpz_ptr r) {
  if (k >= 0) {
    if (n >= 0) {
      mpz_bin_uiui(r, static_cast<unsigned long>(n), static_cast<unsigned long>(k));
    } else {
      mpz_bin_uiui(r, static_cast<unsigned long>(k - n - 1), static_cast<unsigned long>(k));
      if (k & 1) mpz_neg(r, r);
    }
    return;
  }
  if (n >= 0 || k > n) {
    mpz_set_ui(r, 0);
    return;
  }
  mpz_bin_uiui(r, static_cast<unsigned long>(-k - 1), static_cast<unsigned long>(n - k));
  if ((n - k) & 1) mpz_neg(r, r);
}

::testing::AssertionResult binomial_matches(int32_t n, int32_t k) {
  Int c(12345);
  mp_binomial(n, k, c);
  const std::string bad = mpt::invariant_violation(c);
  if (!bad.empty()) return ::testing::AssertionFailure() << "C(" << n << ", " << k << "): " << bad;
  Z got, want;
  mpt::to_mpz(c, got);
  reference(n, k, want);
  if (mpz_cmp(got, want) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "C(" << n << ", " << k << ") = " << mpt::to_dec(got)
                                       << ", want " << mpt::to_dec(want);
}

TEST(Binomial, EveryKOfSmallN) {
  // Both methods: the prime powers from n = 128 on, for 64 <= k <= n - 64.
  for (int32_t n = 60; n <= 140; ++n)
    for (int32_t k = -2; k <= n + 2; ++k) ASSERT_TRUE(binomial_matches(n, k));
}

TEST(Binomial, EveryKOfLargeN) {
  for (int32_t n : {1000, 5001})
    for (int32_t k = 0; k <= n; ++k) ASSERT_TRUE(binomial_matches(n, k));
}

// The prime-power method gathers its factors into a running product of up to
// 8192 bits; a longer one goes onto the product stack and the running product
// starts again at 1. A coefficient whose odd part lies just above 8192 bits
// therefore finishes with a short rest, often a single word, beside a stack
// in use, and that rest must still be multiplied in. Every k of two n whose
// odd parts fall in 8192 .. 8512 bits.
TEST(Binomial, ShortRestBesideTheProductStack) {
  int checked = 0;
  for (const int32_t n : {8300, 8311}) {
    for (int32_t k = 64; k <= n / 2; ++k) {
      Z want;
      reference(n, k, want);
      const size_t odd_bits = mpz_sizeinbase(want, 2) - mpz_scan1(want, 0);
      if (odd_bits < 8192 || odd_bits > 8512) continue;
      ASSERT_TRUE(binomial_matches(n, k));
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);  // the window is not empty
}

TEST(Binomial, RandomArguments) {
  mpt::Rng rng(4);
  for (int i = 0; i < 200; ++i) {
    // Small k on the whole range of n, and the prime powers for n below
    // 60000.
    const int32_t n = i % 2 ? static_cast<int32_t>(rng.below(INT32_MAX))
                            : static_cast<int32_t>(rng.below(60000));
    int32_t k = static_cast<int32_t>(i % 2 ? rng.below(64) : rng.below(static_cast<uint32_t>(n) + 1));
    if (i % 4 == 1) k = n - k;
    ASSERT_TRUE(binomial_matches(n, k));
  }
  // Near the size limit: about a million bits.
  ASSERT_TRUE(binomial_matches(1000000, 500000));
}

TEST(Binomial, NegativeArguments) {
  for (int32_t n = -40; n <= 40; ++n)
    for (int32_t k = -40; k <= 40; ++k) ASSERT_TRUE(binomial_matches(n, k));
  const int32_t big[] = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2, -100, -2, -1, 0, 1, 2, 100,
                         INT32_MAX - 1, INT32_MAX};
  // Pairs whose result is small, among them reflections k - n - 1 beyond
  // 2^31 - 1: C(-2, 2^31 - 1) = -C(2^31, 1).
  for (int32_t n : big)
    for (int32_t k : big) {
      const int64_t lo = std::min<int64_t>(std::abs(int64_t{k}), std::abs(int64_t{n} - k));
      const bool small = (k >= 0 && n >= 0 && lo <= 3) || (n < 0 && k >= 0 && std::min<int64_t>(k, -int64_t{n} - 1) <= 3) ||
                         (k < 0 && (n >= 0 || k > n || std::min<int64_t>(-int64_t{k} - 1, n - int64_t{k}) <= 3));
      if (small) {
        ASSERT_TRUE(binomial_matches(n, k));
      }
    }
  // Reflections beyond 2^31 - 1 with larger results.
  const struct {
    int32_t n, k;
  } wide[] = {{INT32_MIN, 100}, {INT32_MIN + 1, 1000}, {-1000, INT32_MAX - 5}, {-70, INT32_MAX - 64}};
  for (auto w : wide) ASSERT_TRUE(binomial_matches(w.n, w.k));
}

TEST(Binomial, GivenValues) {
  const struct {
    int32_t n, k;
    const char* want;
  } cases[] = {
      {0, 0, "1"},
      {-5, 0, "1"},
      {-5, -5, "1"},
      {7, 7, "1"},
      {7, 1, "7"},
      {-3, -4, "-3"},
      {5, 7, "0"},
      {5, -1, "0"},
      {-3, -2, "0"},
      {-1, 3, "-1"},
      {-4, -6, "10"},
      {127, 63, "11975573020964041433067793888190275875"},
      {128, 64, "23951146041928082866135587776380551750"},
      {200, 100, "90548514656103281165404177077484163874504589675413336841320"},
      {2147483647, 2, "2305843005992468481"},
      {2147483647, 2147483645, "2305843005992468481"},
      {INT32_MIN, 1, "-2147483648"},
      {-2, INT32_MAX, "-2147483648"},
      {-3, INT32_MAX, "-2305843010287435776"},
      {-1, INT32_MAX, "-1"},
  };
  for (auto c : cases) {
    Int r(99);
    mp_binomial(c.n, c.k, r);
    EXPECT_EQ(mpt::to_dec(r), c.want) << "C(" << c.n << ", " << c.k << ")";
    EXPECT_MP_VALID(r.v);
  }
}

// The smallest prime above x, from GMP.
int32_t prime_above(int32_t x) {
  Z z;
  mpz_set_si(z, x);
  mpz_nextprime(z, z);
  return static_cast<int32_t>(mpz_get_si(z));
}

TEST(Binomial, PrimesBeyondTheTableAtTheirBoundaries) {
  // Primes p above 2^16 come from the prime iterator, each classified by
  // where it lies: dividing C(n, k) once when p is above n - k, not at all
  // between n/2 and n - k, by the borrow test up to n/2. Each boundary is
  // met by such a prime: n - k = p, n = p, and n = 2p - 2 .. 2p + 1 (p just
  // above or at n/2), with k on both sides of the boundaries.
  std::vector<std::pair<int32_t, int32_t>> cases;
  for (const int32_t start : {65536, 99990, 140000}) {
    const int32_t p = prime_above(start);
    for (const int32_t k : {64, 65, 1001, 20000}) cases.emplace_back(p + k, k);  // n - k = p
    for (const int32_t k : {64, 999, p / 2}) cases.emplace_back(p, k);           // n = p
    for (const int32_t d : {-2, -1, 0, 1}) {
      const int32_t n = 2 * p + d;
      for (const int32_t k : {64, 3001, p - 2, p - 1, p}) cases.emplace_back(n, k);  // p near n/2
    }
  }
  for (const auto& [n, k] : cases) EXPECT_TRUE(binomial_matches(n, k));
}

TEST(Binomial, PrimeSquares) {
  // n = p^2 (and its neighbours): the exponent of p in C(n, k) is the number
  // of carries when adding k and n - k in base p, two when k mod p != 0. It
  // is counted in full only while p^2 <= n; above, the single borrow test
  // would give at most one.
  for (const int32_t p : {13, 17, 31, 61, 127, 251, 257, 509}) {
    for (const int32_t n : {p * p - 1, p * p, p * p + 1}) {
      for (const int32_t k : {64, p + 1, p * (p / 2), p * (p / 2) + 1, n / 2 - 1}) {
        if (k < 64 || k > n - 64) continue;
        EXPECT_TRUE(binomial_matches(n, k));
      }
    }
  }
}

TEST(Binomial, PrimesAtTheEndsOfTheirPieces) {
  // A prime p in (sqrt n, n/2] divides C(n, k) once exactly when
  // n mod p < k mod p, that is when (n div p - k div p) p > n - k; the primes
  // are taken by pieces on which n div p and k div p are fixed. Each case
  // puts a prime p at an end of such a piece or on the threshold itself:
  // n = j p - 1 .. j p + 1 (n div p changes at p), k = jk p - 1 .. jk p + 1
  // (k div p changes at p) and n - k = d p - 1 .. d p + 1 (p at the
  // threshold (n - k) / d).
  std::vector<std::pair<int32_t, int32_t>> cases;
  for (const int32_t p : {67, 251, 1009, 4099, 16411, 32771}) {
    for (const int32_t j : {2, 3, 5}) {
      for (int32_t n = j * p - 1; n <= j * p + 1; ++n) {
        std::vector<int32_t> ks = {64, n / 2, n / 2 - 1};
        for (int32_t t = 1; t < j; ++t)
          for (const int32_t r : {-1, 0, 1}) {
            ks.push_back(t * p + r);
            ks.push_back(n - t * p + r);
          }
        for (const int32_t k : ks)
          if (k >= 64 && k <= n - 64) cases.emplace_back(n, k);
      }
    }
  }
  // Around the end of the prime table (2^16), where the pieces stop and
  // the prime iterator takes over.
  for (const int32_t n : {65535, 65536, 65537, 131071, 131072, 131073})
    for (const int32_t k : {64, 65521, 65536, 65537, n / 2, n - 65536, n - 65521})
      if (k >= 64 && k <= n - 64) cases.emplace_back(n, k);
  for (const auto& [n, k] : cases) ASSERT_TRUE(binomial_matches(n, k));
}

TEST(Binomial, RunningProductEveryK) {
  // Every k of the running product, for n whose factors fill a word after
  // few steps (n near 2^31) or many (n small), the division's divisor
  // growing from one word to four.
  for (const int32_t n : {64, 65, 127, 2001, 5001, 65537, INT32_MAX - 1, INT32_MAX})
    for (int32_t k = 2; k <= 63; ++k) {
      ASSERT_TRUE(binomial_matches(n, k));
      ASSERT_TRUE(binomial_matches(n, n - k));
    }
}

TEST(Binomial, RunningProductDirectly) {
  const struct {
    int32_t n;
    uint16_t k;
  } cases[] = {{0, 0}, {1, 0}, {1, 1}, {5, 1}, {5, 6}, {-3, 2}, {10, 10}, {10, 7}, {300, 150},
               {5001, 2500}, {70000, 65535}, {INT32_MAX, 63}, {INT32_MAX, 2}};
  for (auto c : cases) {
    Int r(7);
    s_mp_binomial_small(c.n, c.k, r);
    EXPECT_MP_VALID(r.v);
    Z got, want;
    mpt::to_mpz(r, got);
    if (c.n >= 0) mpz_bin_uiui(want, static_cast<unsigned long>(c.n), c.k);
    EXPECT_EQ(mpz_cmp(got, want), 0) << "C(" << c.n << ", " << c.k << ")";
  }
}

TEST(Binomial, PrimeExponent) {
  for (int32_t p : {2, 3, 5, 7, 11, 13, 31, 97, 251}) {
    for (int32_t n = 0; n <= 600; n += 7) {
      for (int32_t k = 0; k <= n; k += 3) {
        Z c, prime;
        mpz_bin_uiui(c, static_cast<unsigned long>(n), static_cast<unsigned long>(k));
        mpz_set_ui(prime, static_cast<unsigned long>(p));
        const auto v = static_cast<int32_t>(mpz_remove(c, c, prime));
        ASSERT_EQ(binom_prime_exponent(p, n, k), v) << p << " " << n << " " << k;
      }
    }
  }
  EXPECT_EQ(binom_prime_exponent(2, 1 << 30, 1), 30);
  EXPECT_EQ(binom_prime_exponent(2, INT32_MAX, 1 << 30), 0);  // all ones: no borrow
  EXPECT_EQ(binom_prime_exponent(46337, INT32_MAX, 46336), 1);
  EXPECT_EQ(binom_prime_exponent(1, 10, 3), 0);
  EXPECT_EQ(binom_prime_exponent(0, 10, 3), 0);
  // Bases past the binomial's prime table, where the reciprocal division
  // must still be exact: primes above 2^16 up to 2^31 - 1, and a composite
  // base, whose count is the borrows all the same.
  for (int32_t p : {65537, 1000003}) {
    Z c, prime;
    mpz_bin_uiui(c, 3000000, 1000000);
    mpz_set_ui(prime, static_cast<unsigned long>(p));
    EXPECT_EQ(binom_prime_exponent(p, 3000000, 1000000), static_cast<int32_t>(mpz_remove(c, c, prime))) << p;
  }
  EXPECT_EQ(binom_prime_exponent(INT32_MAX, INT32_MAX, 5), 1);  // digits (1, 0) less (0, 5)
  EXPECT_EQ(binom_prime_exponent(INT32_MAX, INT32_MAX - 1, 5), 0);
  EXPECT_EQ(binom_prime_exponent(10, 1000, 1), 3);  // 1000 - 1 borrows in three places
  // Nothing to count: no digits of n, or a negative k.
  EXPECT_EQ(binom_prime_exponent(3, 0, 0), 0);
  EXPECT_EQ(binom_prime_exponent(3, -9, 2), 0);
  EXPECT_EQ(binom_prime_exponent(3, 10, -4), 0);
}

TEST(Binomial, Popcount) {
  mpt::Rng rng(9);
  for (int i = 0; i < 10000; ++i) {
    const auto x = static_cast<uint32_t>(rng.next());
    ASSERT_EQ(popcount32(x), std::popcount(x)) << x;
  }
  EXPECT_EQ(popcount32(0), 0);
  EXPECT_EQ(popcount32(0xFFFFFFFFu), 32);
}

TEST(Binomial, Failures) {
  // Too large for MP_MAXDIGITS: the exception passes, the stack's entries are
  // released (checked by the sanitizer build).
  Int c;
  EXPECT_THROW(mp_binomial(2200000, 1100000, c), MPXMaxDigits);
  // A reflection too large to fit is refused at once.
  try {
    mp_binomial(INT32_MIN, INT32_MAX, c);
    FAIL() << "no exception";
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_binomial");
  }
  // The error state leaves the result alone.
  mp_set_int(c, 5);
  set_mp_error(1);
  mp_binomial(10, 3, c);
  s_mp_binomial_small(10, 3, c);
  set_mp_error(MP_OKAY);
  EXPECT_EQ(mp_get_int(c), 5);
}

TEST(Binomial, Startup) {
  mp_gcd_use_mod = false;
  mp_numth_startup();
  EXPECT_TRUE(mp_gcd_use_mod);
}

}  // namespace
