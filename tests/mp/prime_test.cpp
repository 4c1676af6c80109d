// Exact 32-bit primality and the 210-wheel prime iterator, checked against a
// plain sieve and against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mp/mp_prime.h"
#include "prime_tables.h"
#include "test_util.h"

namespace {

constexpr uint32_t kSieveLimit = 1u << 24;

// is_composite[n] for n < 2^24, by the sieve of Eratosthenes; built once.
const std::vector<bool>& sieve() {
  static const std::vector<bool> s = [] {
    std::vector<bool> c(kSieveLimit, false);
    c[0] = c[1] = true;
    for (uint32_t p = 2; p * p < kSieveLimit; ++p)
      if (!c[p])
        for (uint32_t m = p * p; m < kSieveLimit; m += p) c[m] = true;
    return c;
  }();
  return s;
}
bool sieve_prime(uint32_t n) { return !sieve()[n]; }

// The primes in [lo, hi) for hi <= 2^32, by a segmented sieve.
std::vector<uint32_t> primes_between(uint64_t lo, uint64_t hi) {
  std::vector<bool> c(hi - lo, false);
  for (uint64_t p = 2; p * p < hi; ++p) {
    if (!sieve_prime(static_cast<uint32_t>(p))) continue;
    uint64_t m = std::max(p * p, (lo + p - 1) / p * p);
    for (; m < hi; m += p) c[m - lo] = true;
  }
  std::vector<uint32_t> r;
  for (uint64_t n = std::max<uint64_t>(lo, 2); n < hi; ++n)
    if (!c[n - lo]) r.push_back(static_cast<uint32_t>(n));
  return r;
}

// Strong probable prime test of odd N > 2 to base a, through GMP.
bool reference_spsp(uint32_t a, uint32_t N) {
  uint32_t d = N - 1;
  int s = 0;
  while ((d & 1) == 0) d >>= 1, ++s;
  mpt::Z x, n, b, e;
  mpz_set_ui(n, N);
  mpz_set_ui(b, a);
  mpz_set_ui(e, d);
  mpz_powm(x, b, e, n);
  if (mpz_cmp_ui(x.z, 1) == 0 || mpz_cmp_ui(x.z, N - 1) == 0) return true;
  for (int i = 1; i < s; ++i) {
    mpz_mul(x, x, x);
    mpz_mod(x, x, n);
    if (mpz_cmp_ui(x.z, N - 1) == 0) return true;
  }
  return false;
}

bool spsp(uint32_t a, uint32_t N) {
  const uint32_t s = static_cast<uint32_t>(__builtin_ctz(N - 1));
  return spsp32(a, N, (N - 1) >> s, static_cast<int32_t>(s));
}

TEST(PrimeTables, MatchSieve) {
  for (uint32_t n = 1; n < 65536; n += 2) {
    const bool bit = (prime_bitmap[n / 16] >> ((n % 16) / 2)) & 1;
    ASSERT_EQ(bit, sieve_prime(n)) << n;
  }
  for (uint32_t r = 0; r < 16; ++r) EXPECT_EQ(odd_bit_mask[r], r % 2 ? 1u << (r / 2) : 0u) << r;
  // wheel210_pos numbers the residues coprime to 210 in order; the steps
  // lead from each such residue to the next, around the wheel.
  std::vector<uint32_t> coprime;
  for (uint32_t i = 0; i < 105; ++i) {
    const uint32_t r = 2 * i + 1;
    if (r % 3 == 0 || r % 5 == 0 || r % 7 == 0) {
      EXPECT_EQ(wheel210_pos[i], -1) << r;
    } else {
      EXPECT_EQ(wheel210_pos[i], static_cast<int>(coprime.size())) << r;
      coprime.push_back(r);
    }
  }
  ASSERT_EQ(coprime.size(), 48u);
  int32_t sum = 0;
  for (uint32_t j = 0; j < 48; ++j) {
    const uint32_t to = j + 1 < 48 ? coprime[j + 1] : 211;
    EXPECT_EQ(static_cast<uint32_t>(wheel210_steps[j]), to - coprime[j]) << j;
    sum += wheel210_steps[j];
  }
  EXPECT_EQ(sum, 210);
  EXPECT_EQ(wheel210_index(211), 0u);
  EXPECT_EQ(wheel210_index(4294967295u), 22u);  // 2^32 - 1 = 45 mod 210
}

TEST(IsPrime32, MatchesSieveBelow2To24) {
  for (uint32_t n = 0; n < kSieveLimit; ++n) ASSERT_EQ(is_prime32(n), sieve_prime(n)) << n;
}

TEST(IsPrime32, GivenValues) {
  const struct {
    uint32_t n;
    bool prime;
  } cases[] = {{0, false},       {1, false},          {2, true},           {3, true},
               {4, false},       {65521, true},       {65535, false},      {65536, false},
               {65537, true},    {9080189, true},     {9080191, false},    {9080193, false},
               {2147483647, true}, {2147483648u, false}, {4294967291u, true}, {4294967293u, false},
               {4294967295u, false}, {4294967279u, true}};
  for (auto c : cases) EXPECT_EQ(is_prime32(c.n), c.prime) << c.n;
}

TEST(IsPrime32, MatchesGmpOnRandomValues) {
  std::mt19937 g(20240611);
  for (int i = 0; i < 1000000; ++i) {
    // Mostly odd: even values are decided at once.
    const uint32_t n = static_cast<uint32_t>(g()) | (i % 8 != 0 ? 1u : 0u);
    mpt::Z z;
    mpz_set_ui(z, n);
    ASSERT_EQ(is_prime32(n), mpz_probab_prime_p(z, 30) != 0) << n;
  }
}

// Composites that pass the strong test for every base of a weaker set: each
// must be rejected by is_prime32 all the same.
TEST(IsPrime32, RejectsPseudoprimesOfWeakerBaseSets) {
  const struct {
    uint32_t n;
    std::vector<uint32_t> fooled;
  } cases[] = {
      {2047, {2}},                      // 23 * 89
      {1373653, {2, 3}},                // 829 * 1657
      {25326001, {2, 3, 5}},            // 2251 * 11251
      {3215031751u, {2, 3, 5, 7}},      // 151 * 751 * 28351
      {9080191, {31, 73}},              // 2131 * 4261: the boundary of the small list
  };
  for (const auto& c : cases) {
    mpt::Z z;
    mpz_set_ui(z, c.n);
    ASSERT_EQ(mpz_probab_prime_p(z, 30), 0) << c.n << " is composite";
    for (uint32_t a : c.fooled) {
      EXPECT_TRUE(reference_spsp(a, c.n)) << c.n << " base " << a;
      EXPECT_TRUE(spsp(a, c.n)) << c.n << " base " << a;
    }
    EXPECT_TRUE(spsp32_bases(c.n, c.fooled, static_cast<int32_t>(c.fooled.size()) - 1)) << c.n;
    EXPECT_FALSE(is_prime32(c.n)) << c.n;
  }
  // Carmichael numbers fool the Fermat test for every coprime base.
  for (uint32_t n : {561u, 1105u, 1729u, 41041u, 75361u, 825265u, 321197185u}) {
    mpt::Z z, two, base, exp;
    mpz_set_ui(z, n);
    mpz_set_ui(two, 2);
    mpz_set_ui(exp, n - 1);
    mpz_powm(base, two, exp, z);
    ASSERT_EQ(mpz_cmp_ui(base.z, 1), 0) << n << " passes the Fermat test";
    ASSERT_EQ(mpz_probab_prime_p(z, 30), 0) << n;
    EXPECT_FALSE(is_prime32(n)) << n;
  }
  // The small list alone is not enough above its range, the large one is.
  EXPECT_TRUE(spsp32_bases(9080191, spsp_bases_small, 1));
  EXPECT_FALSE(spsp32_bases(9080191, spsp_bases_large, 2));
}

TEST(Spsp32, MatchesReference) {
  std::mt19937 g(77);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t N = (static_cast<uint32_t>(g()) >> (g() % 28)) | 1u;
    if (N < 3) continue;
    uint32_t a = static_cast<uint32_t>(g());
    if (i % 10 == 0) a = N * (1 + g() % 3);  // a multiple of N: y = 0
    if (i % 10 == 1) a = N + 2;              // reduced before use
    ASSERT_EQ(spsp(a, N), reference_spsp(a, N)) << "a=" << a << " N=" << N;
  }
  EXPECT_FALSE(spsp(61, 61));  // N divides a
  EXPECT_FALSE(spsp32(2, 0, 0, 1));
}

TEST(Spsp32Bases, EdgeCases) {
  EXPECT_TRUE(spsp32_bases(2, spsp_bases_large, 2));
  EXPECT_FALSE(spsp32_bases(1, spsp_bases_large, 2));
  EXPECT_FALSE(spsp32_bases(0, spsp_bases_large, 2));
  EXPECT_FALSE(spsp32_bases(4, spsp_bases_large, 2));
  EXPECT_TRUE(spsp32_bases(9, spsp_bases_large, -1));  // no bases: every odd N > 1
  EXPECT_FALSE(spsp32_bases(9, spsp_bases_large, 0));
  EXPECT_TRUE(spsp32_bases(4294967291u, spsp_bases_large, 2));
  // An index past the end of the list stops at the list's end.
  EXPECT_TRUE(spsp32_bases(9080191, spsp_bases_small, 100));
  EXPECT_FALSE(spsp32_bases(9080193, spsp_bases_small, 100));
}

std::vector<int32_t> take(prime_iter& it, size_t count) {
  std::vector<int32_t> r{it.prime};
  while (r.size() < count) {
    prime_iter_next(it);
    r.push_back(it.prime);
  }
  return r;
}

TEST(PrimeIter, WalksThePrimesBelow2To24) {
  prime_iter it;
  prime_iter_init(0, it);
  uint32_t expected = 2;
  size_t count = 0;
  while (it.prime > 0 && static_cast<uint32_t>(it.prime) < kSieveLimit) {
    ASSERT_EQ(static_cast<uint32_t>(it.prime), expected);
    ++count;
    do ++expected;
    while (expected < kSieveLimit && !sieve_prime(expected));
    prime_iter_next(it);
  }
  EXPECT_EQ(count, 1077871u);  // pi(2^24)
}

TEST(PrimeIter, StartValues) {
  // The first prime delivered from every start in -4 .. 2000.
  for (int32_t start = -4; start <= 2000; ++start) {
    prime_iter it;
    prime_iter_init(start, it);
    uint32_t p = static_cast<uint32_t>(std::max(start, 2));
    while (!sieve_prime(p)) ++p;
    if (start < 0) p = 0;
    ASSERT_EQ(static_cast<uint32_t>(it.prime), p) << start;
  }
  const struct {
    int32_t start;
    std::vector<int32_t> primes;
  } cases[] = {
      {0, {2, 3, 5, 7, 11, 13, 17}},
      {1, {2, 3, 5, 7, 11, 13}},
      {2, {2, 3, 5, 7, 11, 13}},
      {8, {11, 13, 17}},
      {12, {13, 17, 19}},
      {200, {211, 223, 227}},
      {-4, {0, 0, 0}},
      {-1, {0, 0, 0}},
      {-10, {-5, 0, 0}},                                // 4294967291, then exhausted
      {static_cast<int32_t>(4294967280u), {-5, 0, 0}},  // the same start, unsigned
      {-5, {-5, 0}},
      {-6, {-5, 0}},
  };
  for (const auto& c : cases) {
    prime_iter it;
    prime_iter_init(c.start, it);
    EXPECT_EQ(take(it, c.primes.size()), c.primes) << "start " << c.start;
  }
  prime_iter it;
  prime_iter_init(-10, it);
  prime_iter_next(it);
  EXPECT_EQ(it.prime, 0);
  EXPECT_EQ(it.next, -1);
}

TEST(PrimeIter, MatchesSegmentedSieve) {
  // Across 2^31 (where the signed record wraps) and up to the end of the
  // 32-bit range.
  const struct {
    uint64_t lo, hi;
  } ranges[] = {{2147400000u, 2147600000u}, {4294800000u, 4294967296u}, {9000000, 9200000}};
  for (auto r : ranges) {
    const std::vector<uint32_t> want = primes_between(r.lo, r.hi);
    prime_iter it;
    prime_iter_init(static_cast<int32_t>(static_cast<uint32_t>(r.lo)), it);
    std::vector<uint32_t> got;
    while (it.prime != 0 && static_cast<uint32_t>(it.prime) < r.hi) {
      got.push_back(static_cast<uint32_t>(it.prime));
      prime_iter_next(it);
    }
    EXPECT_EQ(got, want) << r.lo;
  }
}

}  // namespace
